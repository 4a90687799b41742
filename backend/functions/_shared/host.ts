// What both functions need from the host: JSON answers, the caller's user
// from the auth API, and writes through the REST layer with the service key.
// The host gives each function its project's address and keys in the
// environment; the service key never leaves the function.

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

export function answer(status: number, body: Json): Response {
  return new Response(JSON.stringify(body), {
    status,
    headers: { "Content-Type": "application/json" },
  });
}

export interface Project {
  url: string;
  anonKey: string;
  serviceKey: string;
}

// The settings project() needs that the environment lacks, named for the 503
// of a function started without them.
export function missingProjectSettings(): string {
  const missing = ["SUPABASE_URL", "SUPABASE_ANON_KEY", "SUPABASE_SERVICE_ROLE_KEY"]
    .filter((name) => !(Deno.env.get(name) ?? ""));
  return `${missing.join(", ")} ${missing.length === 1 ? "is" : "are"} missing from the function's environment.`;
}

export function project(): Project | null {
  const url = (Deno.env.get("SUPABASE_URL") ?? "").replace(/\/+$/, "");
  const anonKey = Deno.env.get("SUPABASE_ANON_KEY") ?? "";
  const serviceKey = Deno.env.get("SUPABASE_SERVICE_ROLE_KEY") ?? "";
  if (!url || !anonKey || !serviceKey) return null;
  return { url, anonKey, serviceKey };
}

export function bearer(request: Request): string {
  const header = request.headers.get("Authorization") ?? "";
  const match = /^Bearer\s+(\S+)$/i.exec(header);
  return match ? match[1] : "";
}

const uuidPattern = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export function isUuid(value: unknown): value is string {
  return typeof value === "string" && uuidPattern.test(value);
}

export type Caller = { id: string } | { refused: Response };

// The auth API itself decides whether the token is a live user's: it checks
// the signature and expiry and that the user still exists. The anonymous key
// is a valid token too, but of no user, so it is refused here.
export async function caller(
  p: Project,
  request: Request,
  refusal: Record<string, Json>,
): Promise<Caller> {
  const token = bearer(request);
  const refused = { refused: answer(401, refusal) };
  if (!token || token === p.anonKey) return refused;
  let reply: Response;
  try {
    reply = await fetch(`${p.url}/auth/v1/user`, {
      headers: { apikey: p.anonKey, Authorization: `Bearer ${token}` },
      signal: AbortSignal.timeout(10000),
    });
  } catch (e) {
    return {
      refused: answer(502, {
        error: `The sign-in could not be checked: ${String(e)}`,
        stage: "auth",
        retryable: true,
      }),
    };
  }
  const user = await reply.json().catch(() => null);
  if (reply.status === 200 && user && isUuid(user.id)) return { id: user.id.toLowerCase() };
  if (reply.status >= 500) {
    return {
      refused: answer(502, {
        error: `The sign-in could not be checked: HTTP ${reply.status}`,
        stage: "auth",
        retryable: true,
      }),
    };
  }
  return refused;
}

// One request to the REST layer as the backend itself (the service role,
// past row security); the caller's rights are the function's to check.
export function asBackend(
  p: Project,
  method: string,
  pathAndQuery: string,
  body: Json,
  prefer = "return=representation",
): Promise<Response> {
  return fetch(`${p.url}/rest/v1/${pathAndQuery}`, {
    method,
    headers: {
      apikey: p.serviceKey,
      Authorization: `Bearer ${p.serviceKey}`,
      "Content-Type": "application/json",
      Prefer: prefer,
    },
    body: JSON.stringify(body),
    signal: AbortSignal.timeout(20000),
  });
}

// Rows read through the REST layer as the backend itself.
export function readAsBackend(p: Project, pathAndQuery: string): Promise<Response> {
  return fetch(`${p.url}/rest/v1/${pathAndQuery}`, {
    headers: { apikey: p.serviceKey, Authorization: `Bearer ${p.serviceKey}` },
    signal: AbortSignal.timeout(20000),
  });
}

// A request's or reply's body, or null past `limit` bytes; the rest is not
// read. With the length it announces, read into one buffer of that size.
export async function readLimited(
  body: ReadableStream<Uint8Array> | null,
  limit: number,
  announced = -1,
): Promise<Uint8Array | null> {
  if (!body) return new Uint8Array();
  if (announced > limit) {
    await body.cancel();
    return null;
  }
  if (announced >= 0) {
    const out = new Uint8Array(announced);
    let at = 0;
    for await (const part of body) {
      if (at + part.byteLength > announced) return null;
      out.set(part, at);
      at += part.byteLength;
    }
    return at === announced ? out : null;
  }
  const parts: Uint8Array[] = [];
  let size = 0;
  for await (const part of body) {
    size += part.byteLength;
    // Leaving the loop cancels the stream.
    if (size > limit) return null;
    parts.push(part);
  }
  const out = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.byteLength;
  }
  return out;
}
