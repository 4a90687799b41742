#!/usr/bin/env bash
# Inside the test's session bus: the accessibility bus, an unlocked keyring and
# vantry-local-backend in the test's folder, where the demo account and Bea are
# friends with a long thread between them (written through its HTTP API by
# chat-seed.py); then the AT-SPI client, which starts the app three times.
set -u
app=$1
backend=$2
py=$3
client=$4
work=$5
here=$(dirname "$0")
support=$here/../../../support
. "$support/a11y-session.sh"
. "$support/real-run.sh"
trap real_run_cleanup EXIT

reason=$(a11y_start "$work/a11y.log") || { echo "skipped: $reason"; exit 77; }
keyring_start_unlocked chat-scroll "$work/keyring.log"
fake_backend_start "$backend" --port 0 --data "$work/backend" || exit 1
real_run_pids+=("$backend_pid")
password=$(cat "$work/backend/demo-password")
"$py" "$here/chat-seed.py" "$url" "$key" demo@vantry.test "$password" || { echo "the thread could not be written"; exit 1; }

QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 VANTRY_BACKEND_URL=$url VANTRY_BACKEND_ANON_KEY=$key \
  "$py" "$client" "$work" demo@vantry.test "$password" "$app"
status=$?
[ $status -eq 0 ] || { echo "--- app log"; tail -n 40 "$work"/app-*.log; }
exit $status
