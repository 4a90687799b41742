// The shared table of what a grader's activity names (../activity-matches.tsv),
// read as the backend reads it; the app's parse runs the same table
// (tests/Vantry/AIChat/GraderVerdictTest.cpp).
import { namedCandidate } from "../../functions/_shared/grading.ts";

Deno.test("an activity names the candidate the app credits", async () => {
  const table = await Deno.readTextFile(new URL("../activity-matches.tsv", import.meta.url));
  const wrong: string[] = [];
  let cases = 0;
  for (const line of table.split("\n")) {
    if (!line || line.startsWith("#")) continue;
    const [name, names, activity, named] = line.split("\t");
    const candidates = names.split("|").map((n) => ({ name: n }));
    const got = namedCandidate(activity, candidates);
    const want = named === "-" ? null : candidates[Number(named)];
    if (got !== want) wrong.push(`${name}: ${got ? candidates.indexOf(got) : "-"} instead of ${named}`);
    ++cases;
  }
  if (cases < 10) throw new Error(`only ${cases} cases read`);
  if (wrong.length) throw new Error(wrong.join("\n"));
});
