// The host serves this file: every request goes to the handler.
import { handle } from "./handler.ts";

Deno.serve(handle);
