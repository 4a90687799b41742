// Serving a function on an address of its own (the README's self-hosted
// start), so that no client can stop it: at most `connections` open at once
// (one more is closed as soon as it is accepted), a request's head within
// `headMs`, its body at no less than `bodyBytesPerSecond` after that, its
// answer taken within `answerMs`, one request a connection. A failed accept
// (no file descriptor left) waits and tries again; it never ends the process.
// On the host, Deno.serve is the host's own and none of this is used.

export interface ServeLimits {
  connections: number;
  headMs: number;
  headBytes: number;
  bodyBytesPerSecond: number;
  answerMs: number;
}

export const defaultLimits: ServeLimits = {
  connections: 256,
  headMs: 10_000,
  headBytes: 16 * 1024,
  bodyBytesPerSecond: 16 * 1024,
  answerMs: 30_000,
};

// The limits, with the environment's FUNCTION_* settings over the defaults.
export function limitsFromEnvironment(): ServeLimits {
  const n = (name: string, fallback: number) => {
    const v = Number(Deno.env.get(name) ?? "");
    return Number.isFinite(v) && v > 0 ? v : fallback;
  };
  return {
    connections: n("FUNCTION_MAX_CONNECTIONS", defaultLimits.connections),
    headMs: n("FUNCTION_HEAD_TIMEOUT_MS", defaultLimits.headMs),
    headBytes: defaultLimits.headBytes,
    bodyBytesPerSecond: n("FUNCTION_BODY_BYTES_PER_SECOND", defaultLimits.bodyBytesPerSecond),
    answerMs: n("FUNCTION_ANSWER_TIMEOUT_MS", defaultLimits.answerMs),
  };
}

type Handler = (request: Request) => Response | Promise<Response>;

const encoder = new TextEncoder();
const reasons: Record<number, string> = {
  200: "OK", 201: "Created", 400: "Bad Request", 401: "Unauthorized", 404: "Not Found", 405: "Method Not Allowed",
  408: "Request Timeout", 409: "Conflict", 411: "Length Required", 413: "Content Too Large",
  429: "Too Many Requests", 431: "Request Header Fields Too Large", 500: "Internal Server Error",
  502: "Bad Gateway", 503: "Service Unavailable",
};

// Ends the connection when the deadline passes first; cleared once done.
class Deadline {
  #timer: ReturnType<typeof setTimeout> | undefined;
  constructor(private conn: Deno.Conn) {}
  set(ms: number) {
    this.clear();
    this.#timer = setTimeout(() => {
      try {
        this.conn.close();
      } catch {
        // closed already
      }
    }, ms);
  }
  clear() {
    clearTimeout(this.#timer);
  }
}

async function writeAll(conn: Deno.Conn, bytes: Uint8Array) {
  for (let at = 0; at < bytes.length;) at += await conn.write(bytes.subarray(at));
}

async function answerPlain(conn: Deno.Conn, status: number, text: string) {
  const body = encoder.encode(JSON.stringify({ error: text, stage: "input", retryable: false }));
  await writeAll(
    conn,
    encoder.encode(
      `HTTP/1.1 ${status} ${reasons[status] ?? ""}\r\nContent-Type: application/json\r\n` +
        `Content-Length: ${body.length}\r\nConnection: close\r\n\r\n`,
    ),
  );
  await writeAll(conn, body);
}

interface Head {
  method: string;
  target: string;
  headers: Headers;
  rest: Uint8Array; // the bytes read past the head: the body's start
}

// The request's head, read until its blank line; null when the client ends
// first, a status when it is too long or malformed.
async function readHead(conn: Deno.Conn, limit: number): Promise<Head | number | null> {
  const buffer = new Uint8Array(limit + 4096);
  let size = 0;
  let searched = 0;
  for (;;) {
    const n = await conn.read(buffer.subarray(size));
    if (n === null) return null;
    size += n;
    for (let i = Math.max(0, searched - 3); i + 3 < size; ++i) {
      if (buffer[i] === 13 && buffer[i + 1] === 10 && buffer[i + 2] === 13 && buffer[i + 3] === 10) {
        const lines = new TextDecoder("latin1").decode(buffer.subarray(0, i)).split("\r\n");
        const [method, target, version] = lines[0].split(" ");
        if (!method || !target?.startsWith("/") || !/^HTTP\/1\.[01]$/.test(version ?? "")) return 400;
        const headers = new Headers();
        for (const line of lines.slice(1)) {
          const colon = line.indexOf(":");
          if (colon <= 0) return 400;
          try {
            headers.append(line.slice(0, colon).trim(), line.slice(colon + 1).trim());
          } catch {
            return 400;
          }
        }
        return { method, target, headers, rest: buffer.slice(i + 4, size) };
      }
    }
    searched = size;
    if (size > limit) return 431;
  }
}

// The body as a stream of exactly `length` bytes from the connection; `done` once all came.
function bodyStream(conn: Deno.Conn, first: Uint8Array, length: number, done: () => void): ReadableStream<Uint8Array> {
  let left = length;
  const buffer = new Uint8Array(Math.min(length, 64 * 1024));
  let pending: Uint8Array | null = first.length ? first.subarray(0, Math.min(first.length, length)) : null;
  return new ReadableStream<Uint8Array>({
    async pull(controller) {
      if (pending) {
        left -= pending.length;
        controller.enqueue(pending);
        pending = null;
      } else if (left > 0) {
        const n = await conn.read(buffer.subarray(0, Math.min(left, buffer.length)));
        if (n === null) {
          controller.error(new Error("the client ended the body early"));
          return;
        }
        left -= n;
        // A copy of what came, not of the whole buffer: a read gives what the socket holds.
        controller.enqueue(buffer.slice(0, n));
      }
      if (left <= 0) {
        done();
        controller.close();
      }
    },
  }, { highWaterMark: 0 });
}

async function serveOne(conn: Deno.Conn, handler: Handler, limits: ServeLimits, origin: string) {
  const deadline = new Deadline(conn);
  try {
    deadline.set(limits.headMs);
    const head = await readHead(conn, limits.headBytes);
    if (head === null) return;
    if (typeof head === "number") {
      await answerPlain(conn, head, head === 431 ? "The request's head is too large." : "The request is malformed.");
      return;
    }
    if (head.headers.has("transfer-encoding")) {
      await answerPlain(conn, 411, "The request needs a Content-Length.");
      return;
    }
    const lengthText = head.headers.get("content-length") ?? "0";
    if (!/^[0-9]{1,12}$/.test(lengthText)) {
      await answerPlain(conn, 400, "The request's Content-Length is no length.");
      return;
    }
    const length = Number(lengthText);
    const hasBody = length > 0 && head.method !== "GET" && head.method !== "HEAD";
    // The body at no less than the least rate: a trickle is dropped. The
    // handler's own waits (the model's answer) have their own time limits.
    if (hasBody) deadline.set(limits.headMs + (length / limits.bodyBytesPerSecond) * 1000);
    else deadline.clear();
    if (hasBody && /100-continue/i.test(head.headers.get("expect") ?? "")) {
      await writeAll(conn, encoder.encode("HTTP/1.1 100 Continue\r\n\r\n"));
    }
    const request = new Request(origin + head.target, {
      method: head.method,
      headers: head.headers,
      body: hasBody ? bodyStream(conn, head.rest, length, () => deadline.clear()) : undefined,
    });
    const response = await handler(request);
    const body = new Uint8Array(await response.arrayBuffer());
    let text = `HTTP/1.1 ${response.status} ${reasons[response.status] ?? ""}\r\n`;
    response.headers.forEach((value, name) => {
      if (name !== "content-length" && name !== "connection" && name !== "transfer-encoding") {
        text += `${name}: ${value}\r\n`;
      }
    });
    text += `Content-Length: ${body.length}\r\nConnection: close\r\n\r\n`;
    // The answer taken within its time, or the connection goes.
    deadline.set(limits.answerMs);
    await writeAll(conn, encoder.encode(text));
    await writeAll(conn, body);
  } catch {
    // a client gone, cut off by its deadline, or a handler that threw: nothing to answer
  } finally {
    deadline.clear();
    try {
      conn.close();
    } catch {
      // closed by its deadline
    }
  }
}

export interface Served {
  port: number;
  finished: Promise<void>;
}

// Serves `handler` on hostname:port (0: a free port) until the process ends.
export function serveGuarded(
  handler: Handler,
  options: { hostname: string; port: number; limits?: ServeLimits },
): Served {
  const limits = options.limits ?? limitsFromEnvironment();
  const listener = Deno.listen({ hostname: options.hostname, port: options.port, transport: "tcp" });
  const port = (listener.addr as Deno.NetAddr).port;
  const origin = `http://${options.hostname}:${port}`;
  let open = 0;
  const finished = (async () => {
    for (;;) {
      let conn: Deno.Conn;
      try {
        conn = await listener.accept();
      } catch (e) {
        if (e instanceof Deno.errors.BadResource) return;
        // Out of file descriptors, or a connection reset before it was taken: wait and go on.
        await new Promise((resolve) => setTimeout(resolve, 50));
        continue;
      }
      if (open >= limits.connections) {
        try {
          conn.close();
        } catch {
          // gone already
        }
        continue;
      }
      ++open;
      serveOne(conn, handler, limits, origin).finally(() => --open);
    }
  })();
  return { port, finished };
}

// The function's start: on an address of its own when FUNCTION_ADDRESS
// ("127.0.0.1:8001") is set, else under the host's Deno.serve.
export function serveFunction(handler: Handler) {
  const address = Deno.env.get("FUNCTION_ADDRESS") ?? "";
  const match = /^(.+):([0-9]+)$/.exec(address);
  if (!match) {
    Deno.serve(handler);
    return;
  }
  const served = serveGuarded(handler, { hostname: match[1], port: Number(match[2]) });
  console.log(`listening on ${match[1]}:${served.port}`);
}
