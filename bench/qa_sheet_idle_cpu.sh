#!/usr/bin/env bash
# The QA sheet's idle CPU in the running app: the real app under Xvfb in a
# temporary home with its own session bus, an unlocked keyring and the fake
# backend's developer account, signed in by the scripted sign-in test
# (-qaAuthTest, then the mailed link opened as the tester would), the QA tool's
# panel open (its kept setting) and no token, so nothing is fetched. Once the
# window has settled, the app process's CPU time over SECONDS (60) of idling is
# read from /proc and printed as a share of one core, with the machine's load
# beside it. Goal: under 1 %.
#
#   bench/qa_sheet_idle_cpu.sh [build dir]
# Settings (environment): SECONDS_IDLE (60), SETTLE (10 seconds before the count),
# SHOT (a PNG path: the screen as the count ends, to see that the sheet was open).
set -u
here="$(cd "$(dirname "$0")/.." && pwd)"
build=$(realpath "${1:-$here/build}")
app=$build/Vantry/vantry
backend=$build/tests/fakes/fake-backend
idle=${SECONDS_IDLE:-60}
settle=${SETTLE:-10}
support=$here/tests/support
die() { echo "qa_sheet_idle_cpu: $*" >&2; exit 2; }
[ -x "$app" ] || die "no vantry binary at $app (ninja -C $build vantry)"
[ -x "$backend" ] || die "no fake backend at $backend (ninja -C $build fake-backend)"
command -v dbus-run-session >/dev/null || die "dbus-run-session is missing (bash scripts/setup installs it)"

. "$support/real-run.sh"
[ "${QA_SHEET_IDLE_INSIDE:-}" = 1 ] || real_run_outside QA_SHEET_IDLE_INSIDE "$0" "$build"

# Inside the session bus: the keyring, the backend and the app.
trap real_run_cleanup EXIT
out=$(mktemp -d "$XDG_RUNTIME_DIR/qa-sheet.XXXXXX")
email=qa@vantry.test
real_run_keyring "$out/keyring.log"
mkdir -p "$XDG_CONFIG_HOME/vantry"
printf '{"qa_test_account_email":"%s","shingles.panelOpen":true}\n' "$email" >"$XDG_CONFIG_HOME/vantry/defaults.json"
real_run_backend "$out/backend.log" "$backend" --user "$email" qa-password --developer ||
  die "the fake backend did not start: $(tail -3 "$out/backend.log")"
export QT_QPA_PLATFORM=xcb
"$app" -qaAuthTest >"$out/app.log" 2>&1 &
apid=$!
real_run_pids+=($apid)
link=$(real_run_mailed_link 300 "$out/backend.log" "$email") ||
  die "no magic-link mail within 5 minutes; app log: $(tail -5 "$out/app.log")"
"$app" "$link" >"$out/link.log" 2>&1
real_run_await_signed_in || die "the app did not sign in; app log: $(tail -5 "$out/app.log")"
sleep "$settle"
kill -0 "$apid" 2>/dev/null || die "the app ended early; app log: $(tail -5 "$out/app.log")"

# utime and stime, fields 14 and 15 of /proc/PID/stat (after the name in brackets), in clock ticks.
ticks() { sed 's/^.*) //' "/proc/$apid/stat" | awk '{ print $12 + $13 }'; }
hz=$(getconf CLK_TCK)
before=$(ticks)
start=$(date +%s.%N)
sleep "$idle"
after=$(ticks)
end=$(date +%s.%N)
load=$(cut -d' ' -f1-3 /proc/loadavg)
if [ -n "${SHOT:-}" ] && command -v xwd >/dev/null; then
  xwd -root -silent -out "$out/screen.xwd" && python3 "$here/tests/Vantry/Alarms/real-run/xwd2png.py" "$out/screen.xwd" "$SHOT"
fi
awk -v t=$((after - before)) -v hz="$hz" -v s="$start" -v e="$end" -v load="$load" 'BEGIN {
  wall = e - s
  printf "QA sheet idle: %.3f %% of one core (%.0f ms CPU over %.1f s; load %s)\n", 100 * t / hz / wall, 1000 * t / hz, wall, load
}'
