#!/usr/bin/env bash
# Inside the test's session bus: starts the accessibility bus and the fake
# backend, then runs the AT-SPI client, which starts the app. Exits 77 when the
# bus cannot start.
set -u
app=$1
backend=$2
py=$3
client=$4
work=$5
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
}
trap cleanup EXIT

. "$(dirname "$0")/../../../support/a11y-session.sh"
reason=$(a11y_start "$work/a11y.log") || { echo "skipped: $reason"; exit 77; }
keyring_start_unlocked gate-test "$work/keyring.log"
fake_backend_start "$backend" || exit 1
pids+=("$backend_pid")

# The client starts the app once it listens.
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 VANTRY_BACKEND_URL=$url VANTRY_BACKEND_ANON_KEY=$key \
  "$py" "$client" "$work/app.log" "$app"
status=$?
[ $status -eq 0 ] || { echo "--- app log"; tail -40 "$work/app.log"; }
exit $status
