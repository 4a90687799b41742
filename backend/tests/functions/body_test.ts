// A grading body read with its frames left as bytes means what JSON.parse
// reads in it: the same mode, candidates and frames, or no JSON.
import { parseGradingBody } from "../../functions/_shared/body.ts";

const asJsonReads = (text: string): unknown => {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
};
// Frames back as text, to compare with what JSON.parse gives.
const asText = (v: unknown): unknown => {
  if (v === null || typeof v !== "object" || Array.isArray(v)) return v;
  const o = { ...(v as Record<string, unknown>) };
  if (Array.isArray(o.frames)) {
    o.frames = o.frames.map((f) => f instanceof Uint8Array ? new TextDecoder().decode(f) : f);
  }
  return o;
};

Deno.test("a body means what JSON.parse reads in it", async () => {
  const bodies = [
    `{"mode":"video_session","frames":["/9j/4AAQ","abc="],"candidates":[]}`,
    ` { "frames" : [ "AAAA" , 5 , null, {"x": "]"} ] , "mode" : "reanalyze" } `,
    `{"frames":["AAAA"],"frames":["BBBB","CCCC"]}`,
    `{"frames":["\\/9j\\/4AAQ","a\\"b"],"mode":"video_session"}`,
    `{"candidates":[{"frames":["not these"],"name":"a \\"}\\" b"}],"frames":[]}`,
    `{"mode":"x","frames":"not a list"}`,
    `{"frames":["AAAA"]} trailing`,
    `{"frames":["AAAA"]`,
    `["frames"]`,
    `{}`,
    `frames, please`,
    `{"frames":["AAAA",]}`,
  ];
  const wrong: string[] = [];
  for (const body of bodies) {
    const got = JSON.stringify(asText(await parseGradingBody(new TextEncoder().encode(body))));
    const want = JSON.stringify(asJsonReads(body));
    if (got !== want) wrong.push(`${body}: ${got} instead of ${want}`);
  }
  if (wrong.length) throw new Error(wrong.join("\n"));
});
