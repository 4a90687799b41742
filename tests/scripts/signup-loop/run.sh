#!/usr/bin/env bash
# Makes N new accounts (default 50) in one run of the app under Xvfb, against
# a local backend of its own on a free port, with the sign-in video playing:
# a crash in any sign-up or sign-out shows as the app's exit status. Not part
# of the test suite (minutes); run it after changes to the gate or its backdrop.
# SIGNUP_LOOP_QUIT=1: one sign-up, then Ctrl+Q while signed in, and the app's output.
#   run.sh [rounds] [build folder]
set -u
here=$(cd "$(dirname "$0")" && pwd)
checkout=$(cd "$here/../../.." && pwd)
rounds=${1:-50}
build=$(cd "${2:-$checkout/build}" && pwd)
. "$here/../../support/atspi-test.sh"
atspi_test_start
unset VANTRY_BACKEND_URL VANTRY_BACKEND_ANON_KEY VANTRY_REALTIME_URL VANTRY_STILL_BACKDROP
"$build/tools/local-backend/vantry-local-backend" --port 0 >"$work/backend.log" 2>&1 &
backend=$!
# One trap on EXIT: it replaces atspi_test_start's, so it stops the display
# and removes the work folder (the home, its data and keyring) as well.
trap 'kill -TERM $backend 2>/dev/null; wait $backend 2>/dev/null; xvfb_stop' EXIT
env=$XDG_DATA_HOME/vantry-local-backend/running.env
for _ in $(seq 600); do grep -q "^VANTRY_LOCAL_BACKEND_PID=$backend$" "$env" 2>/dev/null && break; sleep 0.1; done
export VANTRY_BACKEND_URL=$(sed -n 's/^VANTRY_BACKEND_URL=//p' "$env")
export VANTRY_BACKEND_ANON_KEY=$(sed -n 's/^VANTRY_BACKEND_ANON_KEY=//p' "$env")
dbus-run-session -- bash -c '
  . "$1/../../support/a11y-session.sh"
  reason=$(a11y_start "$2/a11y.log") || { echo "skipped: $reason"; exit 77; }
  keyring_start_unlocked signup-loop "$2/keyring.log"
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$3" "$1/walk.py" "$4" "$2/app.log" "$5/Vantry/vantry"
  status=$?
  [ $status -eq 0 ] && [ -z "${SIGNUP_LOOP_QUIT:-}" ] || { echo "--- the app'"'"'s output"; tail -40 "$2/app.log"; }
  exit $status' _ "$here" "$work" "$py" "$rounds" "$build"
