// A recording's frames opened as pictures before the model sees them: each
// decoded within the bounds of grading.json, none repeating another's
// picture, and a digest of each one's pixels, by which verdicts graded from
// the same frames share one credit (the database's rule).
import { decodedBytes, wholeJpegSize } from "./grading.ts";
import { decodePicture } from "./picture.ts";

export interface Pictures {
  digests: string[]; // one per frame, in order
}

// Pictures this large are decoded by a worker, when the runtime has one:
// smaller ones take a few milliseconds here.
const inlinePixels = 250_000;

type Decoded = { digest: string } | { refused: string };
let worker: Worker | null | undefined;
// The frames a worker decodes: each handed over whole (not copied), and
// refused to be sent again should the worker fail.
const waiting = new Map<number, (d: Decoded) => void>();
let nextId = 0;

function decoder(): Worker | null {
  if (worker !== undefined) return worker;
  worker = null;
  try {
    const file = new URL("./decode_worker.ts", import.meta.url);
    // A worker's module is read at its start: without that right (the host's
    // runtime, or a start without --allow-read), the frames are decoded here.
    if (Deno.permissions.querySync({ name: "read", path: file }).state !== "granted") return null;
    const w = new Worker(file.href, { type: "module" });
    w.onmessage = (e: MessageEvent<{ id: number; result: Decoded }>) => {
      waiting.get(e.data.id)?.(e.data.result);
      waiting.delete(e.data.id);
    };
    // A worker that fails: the frames it held are refused (the app sends them
    // again), those after it are decoded here.
    w.onerror = (e) => {
      e.preventDefault();
      worker = null;
      for (const done of waiting.values()) done({ refused: "A frame could not be checked; send the recording again." });
      waiting.clear();
    };
    worker = w;
  } catch {
    worker = null;
  }
  return worker;
}

function decode(bytes: Uint8Array): Promise<Decoded> {
  const size = wholeJpegSize(bytes);
  const w = size && size.width * size.height > inlinePixels ? decoder() : null;
  if (!w) return decodePicture(bytes);
  const id = nextId++;
  const done = new Promise<Decoded>((resolve) => waiting.set(id, resolve));
  w.postMessage({ id, bytes }, [bytes.buffer as ArrayBuffer]);
  return done;
}

// Lets the other requests' work run between two frames.
const yieldTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

// The pictures of frames checkRequest took, or the sentence that refuses them (400).
export async function openFrames(frames: Uint8Array[]): Promise<Pictures | string> {
  const digests: string[] = [];
  const seen = new Set<string>();
  for (const f of frames) {
    await yieldTurn();
    const bytes = decodedBytes(f);
    if (!bytes) return "A frame is not a JPEG.";
    const decoded = await decode(bytes);
    if ("refused" in decoded) return decoded.refused;
    if (seen.has(decoded.digest)) return "Two frames show the same picture.";
    seen.add(decoded.digest);
    digests.push(decoded.digest);
  }
  return { digests };
}
