#!/usr/bin/env bash
# Inside the test's session bus: the accessibility bus, an unlocked keyring and
# the fake backend with the account's friend Bea and forty messages between
# them; then the AT-SPI client, which starts the app three times.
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
keyring_start_unlocked chat-scroll "$work/keyring.log"
bea=$(cat /proc/sys/kernel/random/uuid)
rows=(--row friends "$(printf '{"id":"%s","user_id":"$USER","friend_id":"%s","user_username":"demo@vantry.test","friend_username":"bea@mail.test"}' \
  "$(cat /proc/sys/kernel/random/uuid)" "$bea")")
for i in $(seq 0 39); do
  if [ $((i % 2)) -eq 0 ]; then from='$USER' to=$bea; else from=$bea to='$USER'; fi
  at=$(date -u -d "-$((120 - i)) minutes" +%Y-%m-%dT%H:%M:%SZ)
  rows+=(--row pokes "$(printf '{"id":"%s","from_user_id":"%s","to_user_id":"%s","message":"Message number %d","created_at":"%s","seen_at":"%s"}' \
    "$(cat /proc/sys/kernel/random/uuid)" "$from" "$to" "$i" "$at" "$at")")
done
# The fake backend's own account (demo@vantry.test, vantry-demo).
fake_backend_start "$backend" "${rows[@]}" || exit 1
real_run_pids+=("$backend_pid")

QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 VANTRY_BACKEND_URL=$url VANTRY_BACKEND_ANON_KEY=$key \
  "$py" "$client" "$work" demo@vantry.test vantry-demo "$app"
status=$?
[ $status -eq 0 ] || { echo "--- app log"; tail -n 40 "$work"/app-*.log; }
exit $status
