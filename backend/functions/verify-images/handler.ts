// verify-images: grades one recording's frames against the caller's habits
// with a vision model, keeps the verdict where only the backend writes
// (grading_verdicts), and answers what the app's grading client reads.
//
// Secrets, from the function's environment: GRADING_API_KEY (the
// chat-completions service's key), GRADING_BASE_URL (its address, without
// "/api/v1/…"), GRADING_MODEL, and optionally GRADING_REFERER and
// GRADING_TIMEOUT_MS. The host sets SUPABASE_URL, SUPABASE_ANON_KEY and
// SUPABASE_SERVICE_ROLE_KEY.
import { answer, asBackend, caller, type Json, missingProjectSettings, project, readAsBackend, readLimited } from "../_shared/host.ts";
import {
  type Candidate,
  checkRequest,
  failure,
  limits,
  matchedHabit,
  modelRequestBody,
  notSynced,
  promptRefusal,
  verdictOf,
} from "../_shared/grading.ts";
import { openFrames } from "../_shared/frames.ts";
import { parseGradingBody } from "../_shared/body.ts";

// Every frame at its limit, base64, with room for the candidates.
const bodyLimit = (limits.framesReanalyze * Math.ceil(limits.frameBytes / 3) * 4) + (1 << 20);

interface Model {
  key: string;
  baseUrl: string;
  model: string;
  referer: string;
  timeoutMs: number;
}

function model(): Model {
  const timeout = Number(Deno.env.get("GRADING_TIMEOUT_MS") ?? "");
  return {
    key: (Deno.env.get("GRADING_API_KEY") ?? "").trim(),
    baseUrl: (Deno.env.get("GRADING_BASE_URL") ?? "https://openrouter.ai").replace(/\/+$/, ""),
    model: Deno.env.get("GRADING_MODEL") ?? "google/gemini-3.5-flash",
    referer: Deno.env.get("GRADING_REFERER") ?? "",
    timeoutMs: Number.isFinite(timeout) && timeout > 0 ? timeout : limits.timeoutMs,
  };
}

// The candidates as the backend takes them: each one's name and kind of
// evidence from the caller's own stored habit with its id, the description
// as sent; or the answer that refuses them.
async function takeCandidates(
  p: NonNullable<ReturnType<typeof project>>,
  userId: string,
  sent: Candidate[],
): Promise<Candidate[] | Response> {
  if (sent.length === 0) return [];
  const ids = [...new Set(sent.map((c) => c.habitId.toLowerCase()))];
  let rows: unknown = null;
  try {
    const reply = await readAsBackend(
      p,
      `habits?select=id,template_name,verification_method_type&user_id=eq.${userId}&id=in.(${ids.join(",")})`,
    );
    rows = reply.ok ? await reply.json() : null;
    if (!reply.ok) await reply.body?.cancel();
  } catch {
    rows = null;
  }
  if (!Array.isArray(rows)) {
    return answer(502, failure("The habits to grade against could not be read.", "candidates", true));
  }
  const stored = new Map<string, Record<string, Json>>();
  for (const r of rows as Record<string, Json>[]) stored.set(String(r.id).toLowerCase(), r);
  const taken: Candidate[] = [];
  for (const c of sent) {
    const habit = stored.get(c.habitId.toLowerCase());
    if (!habit) return answer(409, failure(notSynced, "candidates", true));
    taken.push({
      habitId: String(habit.id).toLowerCase(),
      name: typeof habit.template_name === "string" ? habit.template_name : "",
      kind: typeof habit.verification_method_type === "string" ? habit.verification_method_type : null,
      description: c.description,
    });
  }
  return taken;
}

function notSetUp(what: string): Response {
  return answer(503, failure(`Grading is not set up on this backend: ${what}`, "setup", false));
}

// One grading of the caller's day's budget taken, kept in the database, or
// the answer that refuses it: 429 with the database's sentence saying when
// to try again.
async function takeBudget(p: NonNullable<ReturnType<typeof project>>, userId: string): Promise<Response | null> {
  const taken = await asBackend(p, "POST", "grading_calls", { user_id: userId }, "return=minimal").catch((e) =>
    e as Error
  );
  if (taken instanceof Error) {
    return answer(502, failure(`The day's gradings could not be counted: ${taken.message}`, "budget", true));
  }
  if (taken.ok) {
    await taken.body?.cancel();
    return null;
  }
  const refusal = await taken.json().catch(() => null) as Record<string, Json> | null;
  if (refusal && refusal.code === "53400" && typeof refusal.message === "string") {
    return answer(429, failure(refusal.message, "budget", true));
  }
  return answer(502, failure(`The day's gradings could not be counted: HTTP ${taken.status}`, "budget", true));
}

// What grading needs once the frames are in the model's request.
interface Grading {
  candidates: Candidate[];
  frameCount: number;
  modelBody: Blob;
}

async function grade(
  m: Model,
  userId: string,
  request: Grading,
  p: NonNullable<ReturnType<typeof project>>,
  digests: string[],
) {
  const started = performance.now();
  const headers: Record<string, string> = {
    "Content-Type": "application/json",
    Authorization: `Bearer ${m.key}`,
  };
  if (m.referer) headers["HTTP-Referer"] = m.referer;
  let status = 0;
  let text: Uint8Array | null = null;
  let problem = "";
  try {
    const reply = await fetch(`${m.baseUrl}/api/v1/chat/completions`, {
      method: "POST",
      headers,
      body: request.modelBody,
      signal: AbortSignal.timeout(m.timeoutMs),
    });
    status = reply.status;
    text = await readLimited(reply.body, limits.replyBytes);
  } catch (e) {
    problem = e instanceof DOMException && e.name === "TimeoutError"
      ? "The grading model did not answer in time."
      : `The grading model could not be reached: ${e instanceof Error ? e.message : String(e)}`;
  }
  const ms = Math.round(performance.now() - started);
  const trace = [{ stage: "grader", ms, detail: status ? `HTTP ${status}` : problem, ok: status === 200 }];
  if (problem) return answer(502, failure(problem, "grader", true));
  if (text === null) {
    return answer(502, { ...failure("The grading model's reply was too large.", "grader", true), trace });
  }
  let root: Record<string, Json> = {};
  try {
    const parsed = JSON.parse(new TextDecoder().decode(text));
    if (parsed !== null && typeof parsed === "object" && !Array.isArray(parsed)) root = parsed;
  } catch {
    // no JSON: read as an empty answer below
  }
  if (status !== 200) {
    const error = root.error as Record<string, Json> | undefined;
    const message = error && typeof error === "object" && typeof error.message === "string" ? error.message : "";
    // A refused key or request stays refused; a busy service may answer later.
    const retryable = status === 429 || status >= 500;
    return answer(502, {
      ...failure(`The grading model's service refused: ${message || "no reason given"}`, "grader", retryable, status),
      trace,
    });
  }
  const choices = Array.isArray(root.choices) ? root.choices : [];
  const first = choices[0] as Record<string, Json> | undefined;
  const message = first && typeof first === "object" ? first.message as Record<string, Json> | undefined : undefined;
  const content = message && typeof message === "object" && typeof message.content === "string"
    ? message.content.trim()
    : "";
  if (!content) return answer(502, failure("The grading model sent back no verdict.", "grader", true));

  const verdict = verdictOf(content);
  if (verdict && new TextEncoder().encode(JSON.stringify(verdict)).length > limits.verdictBytes) {
    return answer(502, { ...failure("The grading model's verdict was too large.", "grader", true), trace });
  }
  if (verdict) {
    // Kept before the answer goes: a verdict the app is told of is one the
    // database holds, or the app hears that it could not be kept.
    const stored = await asBackend(p, "POST", "grading_verdicts", {
      user_id: userId,
      candidates: request.candidates.map((c) => ({
        habitId: c.habitId,
        name: c.name,
        kind: c.kind ?? null,
        description: c.description,
      })),
      verdict,
      matched_habit_id: matchedHabit(verdict, request.candidates, request.frameCount),
      frame_digests: digests,
    }, "return=minimal").catch((e) => e as Error);
    if (stored instanceof Error || !stored.ok) {
      const why = stored instanceof Error ? stored.message : `HTTP ${stored.status}`;
      if (!(stored instanceof Error)) await stored.body?.cancel();
      return answer(502, { ...failure(`The verdict could not be kept: ${why}`, "store", true), trace });
    }
  }
  const usage = root.usage !== null && typeof root.usage === "object" ? root.usage as Record<string, Json> : {};
  const out: Record<string, Json> = {
    reply: content,
    model: typeof root.model === "string" ? root.model : m.model,
    frameCount: request.frameCount,
    usage: Object.fromEntries(
      ["prompt_tokens", "completion_tokens"].filter((k) => usage[k] !== undefined).map((k) => [k, usage[k]]),
    ),
    serverMs: Math.round(performance.now() - started),
    trace,
  };
  if (typeof usage.cost === "number") out.cost = usage.cost;
  return answer(200, out);
}

const tooLarge = Symbol("too large");

// The request's JSON, null for none; its bytes and text are let go on return.
async function readBody(request: Request): Promise<unknown> {
  const length = request.headers.get("content-length");
  const announced = length !== null && /^[0-9]+$/.test(length) ? Number(length) : -1;
  const bytes = await readLimited(request.body, bodyLimit, announced).catch(() => null);
  if (bytes === null) return tooLarge;
  return await parseGradingBody(bytes); // null, for no JSON, is checked as an empty request
}

export async function handle(request: Request): Promise<Response> {
  if (request.method !== "POST") return answer(405, failure("Use POST.", "input", false));
  const p = project();
  if (!p) return notSetUp(missingProjectSettings());
  const who = await caller(p, request, { error: "Invalid or expired user token", stage: "auth" });
  if ("refused" in who) return who.refused;
  const body = await readBody(request);
  if (body === tooLarge) return answer(413, failure("The request is too large.", "input", false));
  const checked = await checkRequest(body);
  if (typeof checked === "string") return answer(400, failure(checked, "input", false));
  const pictures = await openFrames(checked.frames);
  if (typeof pictures === "string") return answer(400, failure(pictures, "input", false));
  const candidates = await takeCandidates(p, who.id, checked.candidates);
  if (candidates instanceof Response) return candidates;
  const tooLong = promptRefusal(candidates);
  if (tooLong) return answer(400, failure(tooLong, "input", false));
  const m = model();
  if (!m.key) return notSetUp("it needs the chat service's key (the function's secret GRADING_API_KEY).");
  const refused = await takeBudget(p, who.id);
  if (refused) return refused;
  const grading = {
    candidates,
    frameCount: checked.frames.length,
    modelBody: modelRequestBody(m.model, { ...checked, candidates }),
  };
  // The model's request holds the frames now: the body they were read from is let go.
  checked.frames.length = 0;
  return grade(m, who.id, grading, p, pictures.digests);
}
