// A grading request's JSON read without turning its frames into text: the
// frames stay where they arrived, each the bytes of its base64 within the
// body, and only the rest (mode, candidates) is parsed. A body of 48 frames
// at their limit is then held once, not as bytes, text and parsed strings.

// The parsed body, its "frames" (if an array) each the bytes of a plain JSON
// string's content, or the value as it was for anything else; null for no JSON.
export async function parseGradingBody(bytes: Uint8Array): Promise<unknown> {
  const split = await splitFrames(bytes);
  if (!split) return parsePlain(bytes);
  let parsed: unknown;
  try {
    parsed = JSON.parse(new TextDecoder().decode(split.rest));
  } catch {
    return null;
  }
  if (parsed !== null && typeof parsed === "object" && !Array.isArray(parsed) && split.frames) {
    (parsed as Record<string, unknown>).frames = split.frames;
  }
  return parsed;
}

// Any other body, parsed whole: its frames that are strings become their bytes.
function parsePlain(bytes: Uint8Array): unknown {
  let parsed: unknown;
  try {
    parsed = JSON.parse(new TextDecoder().decode(bytes));
  } catch {
    return null;
  }
  const o = parsed as Record<string, unknown> | null;
  if (o && typeof o === "object" && Array.isArray(o.frames)) {
    o.frames = o.frames.map((f) => typeof f === "string" ? new TextEncoder().encode(f) : f);
  }
  return parsed;
}

const quote = 0x22, backslash = 0x5c;
const isSpace = (c: number) => c === 0x20 || c === 0x09 || c === 0x0a || c === 0x0d;

// Past the string starting at i ('"'), and whether it holds an escape; -1
// when unended. The quotes and backslashes are found by the runtime's own
// search: a frame's megabyte is not walked a byte at a time here.
function stringEnd(b: Uint8Array, i: number): [number, boolean] {
  let escaped = false;
  for (let j = i + 1;;) {
    const q = b.indexOf(quote, j);
    if (q < 0) return [-1, escaped];
    const e = b.subarray(j, q).indexOf(backslash);
    if (e < 0) return [q + 1, escaped];
    escaped = true;
    j = j + e + 2; // past the escape and the character it escapes
  }
}

// Past the value starting at i, or -1.
function valueEnd(b: Uint8Array, i: number): number {
  if (b[i] === quote) return stringEnd(b, i)[0];
  if (b[i] === 0x7b || b[i] === 0x5b) {
    let depth = 0;
    for (let j = i; j < b.length; ++j) {
      if (b[j] === quote) {
        j = stringEnd(b, j)[0] - 1;
        if (j < 0) return -1;
      } else if (b[j] === 0x7b || b[j] === 0x5b) {
        ++depth;
      } else if (b[j] === 0x7d || b[j] === 0x5d) {
        if (--depth === 0) return j + 1;
      }
    }
    return -1;
  }
  let j = i;
  while (j < b.length && !isSpace(b[j]) && b[j] !== 0x2c && b[j] !== 0x7d && b[j] !== 0x5d) ++j;
  return j > i ? j : -1;
}

// The body with each top-level "frames" array's value put as null, and the
// last one's elements (as JSON.parse takes the last of a repeated key); none
// when the body is no object this walk can follow (JSON.parse then decides).
async function splitFrames(b: Uint8Array): Promise<{ rest: Uint8Array; frames: unknown[] | null } | null> {
  const skip = (i: number) => {
    while (i < b.length && isSpace(b[i])) ++i;
    return i;
  };
  let i = skip(0);
  if (b[i] !== 0x7b) return null;
  const cuts: [number, number][] = [];
  let frames: unknown[] | null = null;
  i = skip(i + 1);
  if (b[i] === 0x7d) return null;
  for (;;) {
    if (b[i] !== quote) return null;
    const [keyEnd] = stringEnd(b, i);
    if (keyEnd < 0) return null;
    let key: unknown;
    try {
      key = JSON.parse(new TextDecoder().decode(b.subarray(i, keyEnd)));
    } catch {
      return null;
    }
    i = skip(keyEnd);
    if (b[i] !== 0x3a) return null;
    i = skip(i + 1);
    const start = i;
    if (key === "frames" && b[i] === 0x5b) {
      const list: unknown[] = [];
      i = skip(i + 1);
      if (b[i] !== 0x5d) {
        for (;;) {
          // Other requests' work goes on between two frames.
          await new Promise<void>((resolve) => setTimeout(resolve, 0));
          if (b[i] === quote) {
            const [end, escaped] = stringEnd(b, i);
            if (end < 0) return null;
            if (!escaped) {
              list.push(b.subarray(i + 1, end - 1));
            } else {
              // Written with escapes: its text as JSON reads it.
              try {
                list.push(new TextEncoder().encode(JSON.parse(new TextDecoder().decode(b.subarray(i, end)))));
              } catch {
                return null;
              }
            }
            i = end;
          } else {
            const end = valueEnd(b, i);
            if (end < 0) return null;
            try {
              list.push(JSON.parse(new TextDecoder().decode(b.subarray(i, end))));
            } catch {
              return null;
            }
            i = end;
          }
          i = skip(i);
          if (b[i] === 0x5d) break;
          if (b[i] !== 0x2c) return null;
          i = skip(i + 1);
        }
      }
      i += 1;
      cuts.push([start, i]);
      frames = list;
    } else {
      i = valueEnd(b, i);
      if (i < 0) return null;
    }
    i = skip(i);
    if (b[i] === 0x7d) break;
    if (b[i] !== 0x2c) return null;
    i = skip(i + 1);
  }
  if (cuts.length === 0) return { rest: b, frames: null };
  const parts: Uint8Array[] = [];
  let at = 0;
  for (const [from, to] of cuts) {
    parts.push(b.subarray(at, from), new TextEncoder().encode("null"));
    at = to;
  }
  parts.push(b.subarray(at));
  const rest = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let k = 0;
  for (const p of parts) rest.set(p, k), k += p.length;
  return { rest, frames };
}
