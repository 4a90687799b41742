#!/usr/bin/env bash
# The QA tool's sync under a hard kill, at length: a child that files, moves
# and deletes items and syncs them with the fake code host is killed with
# SIGKILL at a seeded point (an upload, an item write, the move's commit or
# ref update, a deletion, a change being stored), then a new child on the same
# home finishes, ROUNDS times (1000). Prints the kills, each kill point
# reached, and the rounds that lost a change (lost) or left an item in two
# folders or a deleted one behind (doubled). Goal: 0 lost, 0 doubled.
#
#   bench/kill_shingles_sync.sh [build dir]
# Settings (environment): ROUNDS (1000), SEED (random; printed, so a failing
# run can be repeated).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
test_binary="$build/tests/ShinglesKit/SyncKill/test_shingles_sync_kill"
[ -x "$test_binary" ] || { echo "build test_shingles_sync_kill first: nice ninja -C $build test_shingles_sync_kill" >&2; exit 2; }
export VANTRY_KILL_ROUNDS="${ROUNDS:-1000}"
[ -n "${SEED:-}" ] && export VANTRY_KILL_SEED="$SEED"
start=$(date +%s)
"$test_binary" --gtest_filter='ShinglesSyncUnderKill.*' 2>/dev/null | grep -E '^kills |^reached |FAILED|Failure|round |SEED' || true
echo "seconds $(( $(date +%s) - start ))"
