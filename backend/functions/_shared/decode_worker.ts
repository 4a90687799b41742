/// <reference no-default-lib="true" />
/// <reference lib="deno.worker" />
// Decodes one frame's picture off the serving thread (frames.ts sends it the
// large ones): a big body's pictures never hold up another caller's request.
import { decodePicture } from "./picture.ts";

self.onmessage = async (event: MessageEvent<{ id: number; bytes: Uint8Array }>) => {
  const { id, bytes } = event.data;
  self.postMessage({ id, result: await decodePicture(bytes) });
  // A decoding's buffers let go at once, where the start allows it
  // (--v8-flags=--expose-gc): this thread serves no request meanwhile.
  (globalThis as { gc?: () => void }).gc?.();
};
