#!/usr/bin/env bash
# verify-images checking the largest body it takes (48 frames of 1 MiB, each
# a different 1,024 x 768 JPEG: 64 MiB of JSON), beside small gradings one
# after another: the big request's time, the longest a small one waited
# meanwhile, and the function's peak memory growth over the body's size
# (bench/grading_body.ts; the stand-ins for the host and the model answer at
# once on 127.0.0.1). EIGHT=1 adds eight big requests at once.
#   bench/grading_body.sh [functions folder (backend/functions)]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
functions="${1:-$root/backend/functions}"
[ -d "$functions/verify-images" ] || functions="$root/backend/functions"  # scripts/bench passes its build folder
export DENO_DIR="${DENO_DIR:-/opt/vantry/deno-cache}" DENO_NO_UPDATE_CHECK=1 NO_COLOR=1
exec /opt/vantry/bin/deno run --cached-only --allow-all "$root/bench/grading_body.ts" "$functions" "${FUNCTION_START:-guarded}"
