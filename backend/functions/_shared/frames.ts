// A recording's frames opened as pictures before the model sees them: each
// decoded within the bounds of grading.json, none repeating another's
// picture, and a digest of each one's pixels, by which verdicts graded from
// the same frames share one credit (the database's rule).
import jpeg from "npm:jpeg-js@0.4.4";
import { limits, sizeRefusal, wholeJpegSize } from "./grading.ts";

export interface Pictures {
  digests: string[]; // one per frame, in order: SHA-256 of its size and decoded pixels, hex
}

// Lets the other requests' work run between two frames: one body's decoding
// never holds the event loop for longer than one frame's.
const yieldTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

const hex = (bytes: ArrayBuffer) => Array.from(new Uint8Array(bytes), (b) => b.toString(16).padStart(2, "0")).join("");

// The pictures of frames checkRequest took, or the sentence that refuses them (400).
export async function openFrames(frames: string[]): Promise<Pictures | string> {
  const digests: string[] = [];
  const seen = new Set<string>();
  for (const f of frames) {
    await yieldTurn();
    const bytes = (Uint8Array as unknown as { fromBase64(s: string): Uint8Array }).fromBase64(f);
    const size = wholeJpegSize(bytes);
    if (!size) return "A frame is not a JPEG.";
    const refused = sizeRefusal(size);
    if (refused) return refused;
    let picture: { width: number; height: number; data: Uint8Array };
    try {
      picture = jpeg.decode(bytes, {
        useTArray: true,
        formatAsRGBA: false,
        tolerantDecoding: false,
        maxResolutionInMP: limits.framePixels / 1e6,
        maxMemoryUsageInMB: 64,
      });
    } catch {
      return "A frame is not a JPEG.";
    }
    if (picture.width !== size.width || picture.height !== size.height) return "A frame is not a JPEG.";
    const header = new Uint8Array(8);
    new DataView(header.buffer).setUint32(0, picture.width);
    new DataView(header.buffer).setUint32(4, picture.height);
    const whole = new Uint8Array(8 + picture.data.length);
    whole.set(header);
    whole.set(picture.data, 8);
    const digest = hex(await crypto.subtle.digest("SHA-256", whole));
    if (seen.has(digest)) return "Two frames show the same picture.";
    seen.add(digest);
    digests.push(digest);
  }
  return { digests };
}
