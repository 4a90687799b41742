// Serves one function on 127.0.0.1 at a free port, as the README's start
// serves it (FUNCTION_ADDRESS), and prints the port:
// deno run … serve.ts ../../functions/<name>/handler.ts
import { serveGuarded } from "../../functions/_shared/serve.ts";

const { handle } = await import(new URL(Deno.args[0], `file://${Deno.cwd()}/`).href);
const served = serveGuarded(handle, { hostname: "127.0.0.1", port: 0 });
console.log(`listening on ${served.port}`);
