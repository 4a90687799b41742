#!/usr/bin/env bash
# The stores under a hard kill, at length: a child that keeps saving the habit
# list, the entry log, the completion history and a defaults suite is killed
# with SIGKILL after a seeded random number of reported writes, ROUNDS times
# (1000). Prints the kills and how many left a file that did not read back
# whole (corrupt) or lost a write the child had reported finished (lost).
# Goal: 0 corrupt, 0 lost.
#
#   bench/kill_stores.sh [build dir]
# Settings (environment): ROUNDS (1000), SEED (random; printed, so a failing
# run can be repeated).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
test_binary="$build/tests/Vantry/Durability/test_durability"
[ -x "$test_binary" ] || { echo "build test_durability first: nice ninja -C $build test_durability" >&2; exit 2; }
export VANTRY_KILL_ROUNDS="${ROUNDS:-1000}"
[ -n "${SEED:-}" ] && export VANTRY_KILL_SEED="$SEED"
start=$(date +%s)
"$test_binary" --gtest_filter='StoresUnderKill.*' | grep -E '^kills |FAILED|Failure|round ' || true
echo "seconds $(( $(date +%s) - start ))"
