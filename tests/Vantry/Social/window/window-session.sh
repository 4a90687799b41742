#!/usr/bin/env bash
# Inside the test's session bus: the accessibility bus, an unlocked keyring and
# vantry-local-backend; then the client, given the backend's address and key and
# the demo account's password.
set -u
app=$1
backend=$2
py=$3
client=$4
work=$5
support=$(dirname "$0")/../../../support
. "$support/a11y-session.sh"
. "$support/real-run.sh"
trap real_run_cleanup EXIT

reason=$(a11y_start "$work/a11y.log") || { echo "skipped: $reason"; exit 77; }
keyring_start_unlocked window-test "$work/keyring.log"
fake_backend_start "$backend" --port 0 --data "$work/backend" || exit 1
real_run_pids+=("$backend_pid")
password=$(cat "$work/backend/demo-password")

QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 VANTRY_BACKEND_URL=$url VANTRY_BACKEND_ANON_KEY=$key \
  "$py" "$client" "$work" "$url" "$key" demo@vantry.test "$password" "$app"
status=$?
[ $status -eq 0 ] || { echo "--- app log"; tail -n 40 "$work"/app-*.log; }
exit $status
