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
  frames: Uint8Array[]; // each frame's base64, as its bytes in the body (body.ts)
  candidates: Candidate[];
}

export function failure(error: string, stage: string, retryable: boolean, upstreamStatus = 0) {
  const o: Record<string, Json> = { error, stage, retryable };
  if (upstreamStatus > 0) o.upstreamStatus = upstreamStatus;
  return o;
}

const base64Pattern = /^[A-Za-z0-9+/]*={0,2}$/;

const latin1 = new TextDecoder("latin1");

interface Base64Arrays {
  fromBase64?(s: string): Uint8Array;
}
interface Base64Into {
  setFromBase64?(s: string): { read: number; written: number };
}

// Base64 decoded natively where the runtime can (a host's may be older),
// else through atob.
function fromBase64(text: string): Uint8Array {
  const native = (Uint8Array as unknown as Base64Arrays).fromBase64;
  if (native) return native.call(Uint8Array, text);
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) out[i] = binary.charCodeAt(i);
  return out;
}

// A frame's JPEG bytes from its base64, or null when it is none.
export function decodedBytes(frame: Uint8Array): Uint8Array | null {
  const text = latin1.decode(frame);
  if (!base64Pattern.test(text)) return null;
  try {
    return fromBase64(text);
  } catch {
    return null;
  }
}

// One buffer the cheap checks decode each frame into, within one turn: the
// frames are decoded to be kept only once they have passed (frames.ts).
const scratch = new Uint8Array(limits.frameBytes + 3);
const tooLargeFrame = new Uint8Array(limits.frameBytes + 1);

function scratchBytes(frame: Uint8Array): Uint8Array | null {
  const text = latin1.decode(frame);
  if (!base64Pattern.test(text)) return null;
  const into = (scratch as unknown as Base64Into).setFromBase64;
  try {
    if (!into) return fromBase64(text);
    const { read, written } = into.call(scratch, text);
    // Past the scratch's room: more than any frame may hold.
    return read === text.length ? scratch.subarray(0, written) : tooLargeFrame;
  } catch {
    return null;
  }
}

const uuidPattern = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export interface JpegSize {
  width: number;
  height: number;
}

// The picture's size when the bytes are a whole JPEG as its markers lay it
// out: a frame header with a size, a scan, and the end of the image after it.
// The same walk as the local backend's (GradingSettings.cpp).
export function wholeJpegSize(b: Uint8Array): JpegSize | null {
  const n = b.length;
  if (n < 4 || b[0] !== 0xff || b[1] !== 0xd8) return null;
  let i = 2;
  let size: JpegSize | null = null;
  while (i + 4 <= n) {
    if (b[i] !== 0xff) return null;
    const m = b[i + 1];
    if (m === 0xff) {
      ++i;
      continue;
    }
    if (m === 0x01 || (m >= 0xd0 && m <= 0xd7)) {
      i += 2;
      continue;
    }
    if (m === 0xd8 || m === 0xd9) return null;
    const length = (b[i + 2] << 8) | b[i + 3];
    if (length < 2 || i + 2 + length > n) return null;
    if (m >= 0xc0 && m <= 0xcf && m !== 0xc4 && m !== 0xc8 && m !== 0xcc) {
      if (length < 8) return null;
      const height = (b[i + 5] << 8) | b[i + 6], width = (b[i + 7] << 8) | b[i + 8], components = b[i + 9];
      if (height === 0 || width === 0 || components === 0 || components > 4 || length !== 8 + 3 * components) {
        return null;
      }
      size = { width, height };
    }
    i += 2 + length;
    if (m !== 0xda) continue;
    if (!size) return null;
    while (i + 1 < n && !(b[i] === 0xff && b[i + 1] !== 0x00 && !(b[i + 1] >= 0xd0 && b[i + 1] <= 0xd7))) ++i;
    if (i + 1 >= n) return null;
    if (b[i + 1] === 0xd9) return size;
  }
  return null;
}

export function isWholeJpeg(b: Uint8Array): boolean {
  return wholeJpegSize(b) !== null;
}

// The sentence that refuses a picture of this size, if any: too small to show
// anything, or larger than any frame the app sends (384 px, 640 px for a
// re-analysis) by far, which no decoder is asked to open.
export function sizeRefusal(s: JpegSize): string | null {
  if (Math.min(s.width, s.height) < limits.frameMinSide) {
    return `A frame is too small to show anything (at least ${limits.frameMinSide} pixels a side).`;
  }
  if (Math.max(s.width, s.height) > limits.frameMaxSide || s.width * s.height > limits.framePixels) {
    return `A frame's picture is too large (at most ${limits.frameMaxSide} pixels a side).`;
  }
  return null;
}

// Text PostgreSQL can keep: no U+0000, no half of a surrogate pair.
export function storable(text: string): boolean {
  if (text.includes("\0")) return false;
  const wellFormed = (text as { isWellFormed?: () => boolean }).isWellFormed;
  return wellFormed ? wellFormed.call(text) : !/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/.test(text);
}

// Lets the other requests' work run between two frames.
const yieldTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

// The request, or the sentence that refuses it (400, stage "input"). Only
// what is cheap is checked here, a frame at a time: the frames' pictures are
// decoded afterwards (frames.ts).
export async function checkRequest(body: unknown): Promise<GradingRequest | string> {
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
    await yieldTurn();
    // Checked before decoding: a frame past the limit is refused unread.
    if (f instanceof Uint8Array && f.length > Math.ceil(limits.frameBytes / 3) * 4) return "A frame is too large.";
    const jpeg = f instanceof Uint8Array ? scratchBytes(f) : null;
    // The text's bound lets up to two bytes more through than the limit.
    if (jpeg && jpeg.length > limits.frameBytes) return "A frame is too large.";
    const size = jpeg ? wholeJpegSize(jpeg) : null;
    if (!size) return "A frame is not a JPEG.";
    const refused = sizeRefusal(size);
    if (refused) return refused;
  }
  const candidates = o.candidates;
  // Nothing to grade against: the model is not asked.
  if (!Array.isArray(candidates) || candidates.length === 0) return "No candidates.";
  if (candidates.length > limits.candidates) return "Too many candidates.";
  const ids = new Set<string>();
  for (const c of candidates) {
    const r = c !== null && typeof c === "object" ? c as Record<string, unknown> : {};
    if (typeof r.habitId !== "string" || typeof r.name !== "string" || typeof r.description !== "string") {
      return "A candidate is incomplete.";
    }
    if (!uuidPattern.test(r.habitId)) return "A candidate's habit id is no habit id.";
    if (r.description.length > limits.candidateText) return "A candidate's description is too long.";
    if (!storable(r.description)) return "A candidate's description holds characters that cannot be kept.";
    const id = r.habitId.toLowerCase();
    if (ids.has(id)) return "A habit is listed twice.";
    ids.add(id);
  }
  return {
    mode,
    frames: frames as Uint8Array[],
    candidates: (candidates as Candidate[]).map(({ habitId, name, description }) => ({
      habitId,
      name,
      description,
    })),
  };
}

// The refusal of a candidate whose habit the backend does not hold yet (409).
export const notSynced = settings.notSynced;

// The instructions with the habits as quoted data: a JSON array the caller's
// text cannot close, in the local backend's encoding too (keys in order).
export function instructions(candidates: Candidate[]): string {
  const list = JSON.stringify(candidates.map((c) => ({ description: c.description, name: c.name })));
  return settings.instructions.replace("{habits}", () => list);
}

// The sentence that refuses a prompt over its bound, if it is.
export function promptRefusal(candidates: Candidate[]): string | null {
  return new TextEncoder().encode(instructions(candidates)).length > limits.promptBytes
    ? "The habits' names and descriptions are too long to grade against."
    : null;
}

// The same request as a body of its own, built a frame at a time: the frames
// are not copied into one more text as large as all of them.
export function modelRequestBody(model: string, request: GradingRequest): Blob {
  const first = JSON.stringify({
    model,
    messages: [{ role: "user", content: [{ type: "text", text: instructions(request.candidates) }] }],
  });
  const end = "]}]}";
  if (!first.endsWith(end)) throw new Error("unexpected request layout");
  const parts: (string | Uint8Array)[] = [first.slice(0, -end.length)];
  // Base64 holds nothing JSON escapes.
  for (const f of request.frames) parts.push(',{"type":"image_url","image_url":{"url":"data:image/jpeg;base64,', f, '"}}');
  parts.push(end);
  return new Blob(parts as BlobPart[], { type: "application/json" });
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

// Where the needle's words stand in a row in the haystack, or -1.
function tokenRunAt(haystack: string[], needle: string[]): number {
  if (needle.length === 0 || needle.length > haystack.length) return -1;
  for (let i = 0; i + needle.length <= haystack.length; ++i) {
    if (needle.every((n, j) => tokensMatch(n, haystack[i + j]))) return i;
  }
  return -1;
}

function containsTokenRun(haystack: string[], needle: string[]): boolean {
  return tokenRunAt(haystack, needle) >= 0;
}

// Words that turn an activity into its opposite ("Not reading", "no book").
const negations = new Set([
  "not", "no", "non", "never", "without", "nor", "neither", "nothing", "nobody", "cannot",
  "isn", "aren", "wasn", "weren", "doesn", "don", "didn", "hasn", "haven",
]);

// The candidate an activity names, as the app reads it: the one whose name it
// holds (or that holds it) — a name it equals first, and a shorter name inside
// another's not counted. An activity naming two habits, or with a negation
// beside the name, names none.
export function namedCandidate<C extends { name: string }>(activityText: string, candidates: C[]): C | null {
  const activity = tokens(activityText);
  if (activity.length === 0 || activity[0] === "none") return null;
  const found: { c: C; name: string[]; at: number }[] = [];
  for (const c of candidates) {
    const name = tokens(c.name);
    const at = tokenRunAt(activity, name);
    if (at >= 0) found.push({ c, name, at });
    else if (containsTokenRun(name, activity)) found.push({ c, name, at: -1 });
  }
  const exact = found.find((f) => f.at === 0 && f.name.length === activity.length);
  if (exact) return exact.c;
  // A name inside a longer one found too is that one's, and a name found twice is its first habit's.
  const same = (a: string[], b: string[]) => a.length === b.length && a.every((t, k) => t === b[k]);
  const kept = found.filter((f, i) =>
    !found.some((g, j) =>
      (g.name.length > f.name.length && containsTokenRun(g.name, f.name)) || (j < i && same(g.name, f.name))
    )
  );
  if (kept.length !== 1) return null;
  const { c, name, at } = kept[0];
  const outside = at < 0 ? [] : [...activity.slice(0, at), ...activity.slice(at + name.length)];
  return outside.some((t) => negations.has(t)) ? null : c;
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
  const match = namedCandidate(typeof verdict.activity === "string" ? verdict.activity : "", candidates);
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
