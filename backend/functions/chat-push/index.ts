// The host serves this file: every request goes to the handler. Started by
// hand with FUNCTION_ADDRESS set, it serves that address itself (serve.ts).
import { handle } from "./handler.ts";
import { serveFunction } from "../_shared/serve.ts";

serveFunction(handle);
