// Serves one of the project's functions on 127.0.0.1 at a free port, as the
// host serves it, and prints the port: deno run … serve-function.ts <its handler.ts>.
// The local backend runs each function so; the tests do too.
const { handle } = await import(new URL(Deno.args[0], `file://${Deno.cwd()}/`).href);
Deno.serve({
  hostname: "127.0.0.1",
  port: 0,
  onListen: ({ port }) => console.log(`listening on ${port}`),
}, handle);
