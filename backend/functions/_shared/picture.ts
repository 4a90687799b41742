// One frame's picture: decoded within the bounds of grading.json and digested
// (SHA-256 of its size and pixels, hex), or the sentence refusing it.
import jpeg from "npm:jpeg-js@0.4.4";
import { limits, sizeRefusal, wholeJpegSize } from "./grading.ts";

const hex = (bytes: ArrayBuffer) => Array.from(new Uint8Array(bytes), (b) => b.toString(16).padStart(2, "0")).join("");

export async function decodePicture(bytes: Uint8Array): Promise<{ digest: string } | { refused: string }> {
  const size = wholeJpegSize(bytes);
  if (!size) return { refused: "A frame is not a JPEG." };
  const refused = sizeRefusal(size);
  if (refused) return { refused };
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
    return { refused: "A frame is not a JPEG." };
  }
  if (picture.width !== size.width || picture.height !== size.height) return { refused: "A frame is not a JPEG." };
  const whole = new Uint8Array(8 + picture.data.length);
  const view = new DataView(whole.buffer);
  view.setUint32(0, picture.width);
  view.setUint32(4, picture.height);
  whole.set(picture.data, 8);
  return { digest: hex(await crypto.subtle.digest("SHA-256", whole)) };
}
