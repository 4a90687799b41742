// Serves one of the project's functions on 127.0.0.1 at a free port, as the
// README's self-hosted start serves it (FUNCTION_ADDRESS: no client can stop
// it), and prints the port: deno run … serve-function.ts <its handler.ts>.
// The local backend runs each function so; the tests do too.
import { serveGuarded } from "../functions/_shared/serve.ts";

const { handle } = await import(new URL(Deno.args[0], `file://${Deno.cwd()}/`).href);
const served = serveGuarded(handle, { hostname: "127.0.0.1", port: 0 });
console.log(`listening on ${served.port}`);
