// Grading a recording: what the request must hold, what the vision model is
// asked, and what its reply means. The instructions and the limits live in
// grading.json, which the local backend compiles in too, so both ask alike.
import settings from "./grading.json" with { type: "json" };
import type { Json } from "./host.ts";

export const limits = settings.limits;

export interface Candidate {
  habitId: string;
  name: string;
  description: string;
  kind?: string | null; // the stored habit's kind of evidence, once the backend has taken it
}

export interface GradingRequest {
  mode: "video_session" | "reanalyze";
  frames: string[];
  candidates: Candidate[];
}

export function failure(error: string, stage: string, retryable: boolean, upstreamStatus = 0) {
  const o: Record<string, Json> = { error, stage, retryable };
  if (upstreamStatus > 0) o.upstreamStatus = upstreamStatus;
  return o;
}

const base64Pattern = /^[A-Za-z0-9+/]*={0,2}$/;

function decodedBytes(frame: string): Uint8Array | null {
  if (!base64Pattern.test(frame)) return null;
  try {
    return Uint8Array.from(atob(frame), (c) => c.charCodeAt(0));
  } catch {
    return null;
  }
}

const uuidPattern = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

// Whether the bytes are a whole JPEG as its markers lay it out: a frame header
// with a size, a scan, and the end of the image after it. The same walk as
// the local backend's (GradingSettings.cpp).
export function isWholeJpeg(b: Uint8Array): boolean {
  const n = b.length;
  if (n < 4 || b[0] !== 0xff || b[1] !== 0xd8) return false;
  let i = 2;
  let frame = false;
  while (i + 4 <= n) {
    if (b[i] !== 0xff) return false;
    const m = b[i + 1];
    if (m === 0xff) {
      ++i;
      continue;
    }
    if (m === 0x01 || (m >= 0xd0 && m <= 0xd7)) {
      i += 2;
      continue;
    }
    if (m === 0xd8 || m === 0xd9) return false;
    const length = (b[i + 2] << 8) | b[i + 3];
    if (length < 2 || i + 2 + length > n) return false;
    if (m >= 0xc0 && m <= 0xcf && m !== 0xc4 && m !== 0xc8 && m !== 0xcc) {
      if (length < 8) return false;
      const height = (b[i + 5] << 8) | b[i + 6], width = (b[i + 7] << 8) | b[i + 8], components = b[i + 9];
      if (height === 0 || width === 0 || components === 0 || components > 4 || length !== 8 + 3 * components) {
        return false;
      }
      frame = true;
    }
    i += 2 + length;
    if (m !== 0xda) continue;
    if (!frame) return false;
    while (i + 1 < n && !(b[i] === 0xff && b[i + 1] !== 0x00 && !(b[i + 1] >= 0xd0 && b[i + 1] <= 0xd7))) ++i;
    if (i + 1 >= n) return false;
    if (b[i + 1] === 0xd9) return true;
  }
  return false;
}

// The request, or the sentence that refuses it (400, stage "input").
export function checkRequest(body: unknown): GradingRequest | string {
  const o = body !== null && typeof body === "object" && !Array.isArray(body)
    ? body as Record<string, unknown>
    : {};
  const mode = o.mode;
  if (mode !== "video_session" && mode !== "reanalyze") return "Unknown mode.";
  const cap = mode === "reanalyze" ? limits.framesReanalyze : limits.framesVideoSession;
  const frames = o.frames;
  // No grade without evidence: at least one frame.
  if (!Array.isArray(frames) || frames.length === 0) return "No frames.";
  if (frames.length > cap) return "Too many frames.";
  for (const f of frames) {
    // Checked before decoding: a frame past the limit is refused unread.
    if (typeof f === "string" && f.length > Math.ceil(limits.frameBytes / 3) * 4) return "A frame is too large.";
    const jpeg = typeof f === "string" ? decodedBytes(f) : null;
    // The text's bound lets up to two bytes more through than the limit.
    if (jpeg && jpeg.length > limits.frameBytes) return "A frame is too large.";
    if (!jpeg || !isWholeJpeg(jpeg)) return "A frame is not a JPEG.";
  }
  const candidates = o.candidates;
  if (!Array.isArray(candidates)) return "No candidates.";
  if (candidates.length > limits.candidates) return "Too many candidates.";
  for (const c of candidates) {
    const r = c !== null && typeof c === "object" ? c as Record<string, unknown> : {};
    if (typeof r.habitId !== "string" || typeof r.name !== "string" || typeof r.description !== "string") {
      return "A candidate is incomplete.";
    }
    if (!uuidPattern.test(r.habitId)) return "A candidate's habit id is no habit id.";
    if (r.description.length > limits.candidateText) return "A candidate's description is too long.";
  }
  return {
    mode,
    frames: frames as string[],
    candidates: (candidates as Candidate[]).map(({ habitId, name, description }) => ({
      habitId,
      name,
      description,
    })),
  };
}

// Fills {name} placeholders in one pass: a habit named "{description}" stays as written.
function fill(template: string, values: Record<string, string>): string {
  return template.replace(/\{(\w+)\}/g, (whole, key: string) => key in values ? values[key] : whole);
}

// The refusal of a candidate whose habit the backend does not hold yet (409).
export const notSynced = settings.notSynced;

export function instructions(candidates: Candidate[]): string {
  const list = candidates.map((c) => fill(settings.habit, { name: c.name, description: c.description })).join("");
  return fill(settings.instructions, { habits: list || settings.noHabits });
}

export function modelRequest(model: string, request: GradingRequest): Json {
  const content: Json[] = [{ type: "text", text: instructions(request.candidates) }];
  for (const f of request.frames) {
    content.push({ type: "image_url", image_url: { url: `data:image/jpeg;base64,${f}` } });
  }
  return { model, messages: [{ role: "user", content }] };
}

// The verdict object inside the model's text (it may wrap it in prose or a
// code fence), or null when there is none.
export function verdictOf(reply: string): Record<string, Json> | null {
  const t = reply.trim();
  const open = t.indexOf("{");
  const close = t.lastIndexOf("}");
  if (open < 0 || close <= open) return null;
  try {
    const v = JSON.parse(t.slice(open, close + 1));
    return v !== null && typeof v === "object" && !Array.isArray(v) ? v : null;
  } catch {
    return null;
  }
}

// Words as the app splits them: runs of letters and digits, lower-cased.
export function tokens(text: string): string[] {
  return text.toLowerCase().match(/[\p{L}\p{N}]+/gu) ?? [];
}

function tokensMatch(a: string, b: string): boolean {
  if (a === b) return true;
  const [s, l] = a.length <= b.length ? [a, b] : [b, a];
  return s.length >= 4 && l.length - s.length <= 3 && l.startsWith(s);
}

function containsTokenRun(haystack: string[], needle: string[]): boolean {
  if (needle.length === 0 || needle.length > haystack.length) return false;
  for (let i = 0; i + needle.length <= haystack.length; ++i) {
    if (needle.every((n, j) => tokensMatch(n, haystack[i + j]))) return true;
  }
  return false;
}

// "frames_with_evidence" as the app reads it: a whole number, or digits in a string.
function evidenceFrames(v: Json | undefined): number | null {
  if (typeof v === "number") return Number.isFinite(v) && Math.abs(v) < 9.2e18 ? Math.trunc(v) : null;
  if (typeof v === "string") {
    const t = v.replace(/^[ \t]+|[ \t]+$/g, "");
    return /^[+-]?[0-9]+$/.test(t) ? Number(t) : null;
  }
  return null;
}

// The candidate the app credits from this verdict: the one its activity names,
// matched as the app matches it, unless the app would refuse the verdict (a
// low confidence, no evidence named, too few frames showing it).
export function matchedHabit(verdict: Record<string, Json>, candidates: Candidate[], frameCount: number): string | null {
  const activity = tokens(typeof verdict.activity === "string" ? verdict.activity : "");
  if (activity.length === 0 || activity[0] === "none") return null;
  const match = candidates.find((c) => {
    const name = tokens(c.name);
    return containsTokenRun(activity, name) || containsTokenRun(name, activity);
  });
  if (!match) return null;
  if (typeof verdict.confidence === "string" && verdict.confidence.toLowerCase().startsWith("low")) return null;
  if (typeof verdict.evidence === "string") {
    const v = verdict.evidence.trim().toLowerCase();
    const vt = tokens(v);
    if (v === "" || vt[0] === "none" || v === "n/a") return null;
  }
  const withEvidence = evidenceFrames(verdict.frames_with_evidence);
  if (frameCount > 0 && withEvidence !== null && withEvidence < Math.min(frameCount, 5)) return null;
  return match.habitId;
}
