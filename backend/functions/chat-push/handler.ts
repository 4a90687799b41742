// chat-push: a poke's sender asks for it to be delivered. The app has no
// remote notifications: the recipient hears of a new poke on their realtime
// channel when it is inserted, so what is left here is to stamp pushed_at,
// and only on a poke the caller sent.
import { answer, asBackend, caller, isUuid, missingProjectSettings, project, readLimited } from "../_shared/host.ts";

export async function handle(request: Request): Promise<Response> {
  if (request.method !== "POST") return answer(405, { error: "Use POST.", stage: "input", retryable: false });
  const p = project();
  if (!p) {
    return answer(503, {
      error: `chat-push is not set up on this backend: ${missingProjectSettings()}`,
      stage: "setup",
      retryable: false,
    });
  }
  const who = await caller(p, request, { error: "Invalid or expired user token" });
  if ("refused" in who) return who.refused;
  const bytes = await readLimited(request.body, 64 * 1024).catch(() => null);
  let pokeId: unknown = null;
  try {
    if (bytes) pokeId = JSON.parse(new TextDecoder().decode(bytes))?.poke_id;
  } catch {
    // refused below
  }
  if (!isUuid(pokeId)) return answer(400, { error: "No poke id.", stage: "input", retryable: false });
  // The caller's own poke, not yet stamped: a repeated request stamps nothing.
  const query = `pokes?id=eq.${pokeId}&from_user_id=eq.${who.id}&pushed_at=is.null&select=id`;
  const stamped = await asBackend(p, "PATCH", query, { pushed_at: new Date().toISOString() }).catch((e) => e as Error);
  if (stamped instanceof Error || !stamped.ok) {
    const why = stamped instanceof Error ? stamped.message : `HTTP ${stamped.status}`;
    if (!(stamped instanceof Error)) await stamped.body?.cancel();
    return answer(502, { error: `The poke could not be marked: ${why}`, stage: "store", retryable: true });
  }
  const rows = await stamped.json().catch(() => []);
  return answer(200, { sent: Array.isArray(rows) ? rows.length : 0 });
}
