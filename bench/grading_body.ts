// verify-images checking the largest body it takes, against stand-ins on
// 127.0.0.1 for the host's auth API, its REST layer and the model (this
// process), with the function in a process of its own as the README's start
// runs it: 48 frames, each a different 640 × 640 JPEG of about 1 MiB.
// Prints: the big request's time; the longest another caller's small grading
// waited meanwhile (small gradings one after another while it runs); and the
// function's peak memory before and after (VmHWM), over the body's size.
// With EIGHT=1, eight big requests at once as well.
//
//   deno run --allow-all bench/grading_body.ts FUNCTIONS_FOLDER [FUNCTION_START]
// FUNCTION_START "guarded" (the default): FUNCTION_ADDRESS, as the README
// starts it; "plain": DENO_SERVE_ADDRESS under Deno.serve (an older tree).
import jpeg from "npm:jpeg-js@0.4.4";

const [functions, start = "guarded"] = Deno.args;
const userId = "00000000-0000-4000-8000-00000000000a";
const habitId = "00000000-0000-4000-8000-0000000000b1";

function picture(width: number, height: number, seed: number, noise: number): Uint8Array {
  const data = new Uint8Array(width * height * 4);
  let x = seed * 2654435761 >>> 0;
  for (let i = 0; i < data.length; i += 4) {
    x = (x * 1103515245 + 12345) >>> 0;
    const p = i / 4, px = p % width, py = Math.floor(p / width);
    const r = (x >>> 24) & noise;
    data[i] = (px + seed * 7 + r) & 255;
    data[i + 1] = (py + seed * 13 + r) & 255;
    data[i + 2] = (px ^ py) & 255;
    data[i + 3] = 255;
  }
  return jpeg.encode({ data, width, height }, 92).data;
}

// The JPEG with comment segments after its start, to exactly `size` bytes.
function padded(jpegBytes: Uint8Array, size: number): Uint8Array {
  const segments: Uint8Array[] = [];
  for (let left = size - jpegBytes.length; left >= 4;) {
    const n = Math.min(left, 65535 + 2);
    const s = new Uint8Array(n).fill(0x20);
    s.set([0xff, 0xfe, (n - 2) >> 8, (n - 2) & 255]);
    segments.push(s);
    left -= n;
  }
  const out = new Uint8Array(jpegBytes.length + segments.reduce((a, s) => a + s.length, 0));
  out.set(jpegBytes.subarray(0, 2));
  let at = 2;
  for (const s of segments) out.set(s, at), at += s.length;
  out.set(jpegBytes.subarray(2), at);
  return out;
}

// Frames as large as the limit lets them be, each a picture of its own.
function bigFrames(): string[] {
  const out: string[] = [];
  for (let seed = 0; out.length < 48; ++seed) {
    let noise = 255;
    let bytes = picture(640, 640, seed, noise);
    while (bytes.length > 1048576 && noise > 1) bytes = picture(1024, 768, seed, noise >>= 1);
    bytes = padded(bytes, 1048576);
    out.push((bytes as unknown as { toBase64(): string }).toBase64());
  }
  return out;
}

const small = JSON.stringify({
  mode: "video_session",
  frames: [(picture(64, 48, 1, 15) as unknown as { toBase64(): string }).toBase64()],
  candidates: [{ habitId, name: "Reading", description: "reads a paper book" }],
});
const bigBody = new TextEncoder().encode(JSON.stringify({
  mode: "reanalyze",
  frames: bigFrames(),
  candidates: [{ habitId, name: "Reading", description: "reads a paper book" }],
}));

// The stand-ins: a token is a user's, the habit is theirs, every write is kept.
const verdict = JSON.stringify({
  activity: "Reading", confidence: "high", evidence: "a book", frames_with_evidence: 5, reasoning: "A book.",
});
const standIn = Deno.serve({ hostname: "127.0.0.1", port: 0, onListen: () => {} }, async (r) => {
  const path = new URL(r.url).pathname;
  if (r.body) for await (const _ of r.body) { /* read through */ }
  if (path === "/auth/v1/user") return Response.json({ id: userId });
  if (path === "/rest/v1/habits") {
    return Response.json([{ id: habitId, template_name: "Reading", verification_method_type: "video" }]);
  }
  if (path.startsWith("/rest/v1/")) return new Response(null, { status: 201 });
  if (path === "/api/v1/chat/completions") {
    return Response.json({ model: "m", choices: [{ message: { content: verdict } }], usage: {} });
  }
  return new Response("no", { status: 404 });
});
const base = `http://127.0.0.1:${standIn.addr.port}`;

const env: Record<string, string> = {
  SUPABASE_URL: base, SUPABASE_ANON_KEY: "anon", SUPABASE_SERVICE_ROLE_KEY: "service",
  GRADING_API_KEY: "key", GRADING_BASE_URL: base, GRADING_MODEL: "m", NO_COLOR: "1",
};
if (start === "plain") env.DENO_SERVE_ADDRESS = "tcp:127.0.0.1:0";
else env.FUNCTION_ADDRESS = "127.0.0.1:0";
const child = new Deno.Command(Deno.execPath(), {
  args: ["run", "--allow-net", "--allow-env", `--allow-read=${functions}`, `${functions}/verify-images/index.ts`],
  env, stdout: "piped", stderr: "piped",
}).spawn();
let url = "";
{
  const decoder = new TextDecoder();
  let seen = "";
  for (const stream of [child.stdout, child.stderr]) {
    (async () => {
      for await (const chunk of stream) seen += decoder.decode(chunk);
    })();
  }
  while (!url) {
    await new Promise((r) => setTimeout(r, 20));
    const m = /(?:listening on|Listening on http:\/\/)[^0-9]*(127\.0\.0\.1:)?([0-9]+)/i.exec(seen);
    if (m) url = `http://127.0.0.1:${m[2]}/`;
  }
}

const peakMiB = async () => {
  const status = await Deno.readTextFile(`/proc/${child.pid}/status`);
  return Number(/VmHWM:\s+(\d+)/.exec(status)![1]) / 1024;
};
const grade = async (body: BodyInit) => {
  const r = await fetch(url, { method: "POST", body, headers: { Authorization: "Bearer user-token" } });
  const text = await r.text();
  if (r.status !== 200) throw new Error(`HTTP ${r.status}: ${text.slice(0, 200)}`);
};

for (let i = 0; i < 20; ++i) await grade(small);
const before = await peakMiB();

// One big request, small gradings one after another while it runs.
const run = async (bigOnes: number) => {
  let done = false;
  const t0 = performance.now();
  const big = Promise.all(Array.from({ length: bigOnes }, () => grade(bigBody.slice())))
    .then(() => performance.now() - t0).finally(() => done = true);
  let longest = 0;
  let smallOnes = 0;
  while (!done) {
    const s = performance.now();
    await grade(small);
    longest = Math.max(longest, performance.now() - s);
    ++smallOnes;
  }
  return { ms: await big, longest, smallOnes };
};
const one = await run(1);
const after = await peakMiB();
const mb = bigBody.length / 1048576;
console.log(`body: ${mb.toFixed(1)} MiB, 48 frames`);
console.log(`big request: ${one.ms.toFixed(0)} ms`);
console.log(`small grading's longest wait meanwhile: ${one.longest.toFixed(0)} ms (${one.smallOnes} answered)`);
console.log(`peak memory: ${before.toFixed(0)} MiB before, ${after.toFixed(0)} MiB after one big request`);
console.log(`growth over body: ${((after - before) / mb).toFixed(2)}`);
if (Deno.env.get("EIGHT")) {
  const eight = await run(8);
  console.log(`eight big requests: ${eight.ms.toFixed(0)} ms, small grading's longest wait ${eight.longest.toFixed(0)} ms`);
  console.log(`peak memory after eight: ${(await peakMiB()).toFixed(0)} MiB`);
}
child.kill();
await child.status;
await standIn.shutdown();
