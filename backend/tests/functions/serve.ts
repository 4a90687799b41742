// Serves one function on 127.0.0.1 at a free port, as the host would serve
// it, and prints the port: deno run … serve.ts ../../functions/<name>/handler.ts
const { handle } = await import(new URL(Deno.args[0], `file://${Deno.cwd()}/`).href);
Deno.serve({
  hostname: "127.0.0.1",
  port: 0,
  onListen: ({ port }) => console.log(`listening on ${port}`),
}, handle);
