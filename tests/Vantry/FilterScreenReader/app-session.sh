#!/usr/bin/env bash
# Inside the test's session bus: the accessibility bus, an unlocked keyring and
# the fake backend with one account holding the filter habit; then the AT-SPI
# client, which starts the app. Exits 77 when the bus cannot start.
set -u
app=$1
backend=$2
py=$3
client=$4
work=$5
support=$(dirname "$0")/../../support
. "$support/a11y-session.sh"
. "$support/real-run.sh"
trap real_run_cleanup EXIT

reason=$(a11y_start "$work/a11y.log") || { echo "skipped: $reason"; exit 77; }
keyring_start_unlocked app-back "$work/keyring.log"
habit=$(printf '{"id":"%s","user_id":"$USER","template_name":"Vadezav Urer Ide","icon":"iphone","color":"#879C73",
  "config_value":"Keep the filter on","verification_method_name":"Record a video",
  "verification_method_icon":"video.fill","verification_method_type":"video","is_completed_today":false,"streak":0,
  "created_at":"%s"}' "$(cat /proc/sys/kernel/random/uuid)" "$(date -u +%Y-%m-%dT%H:%M:%SZ)")
# The fake backend's own account (demo@vantry.test, vantry-demo).
fake_backend_start "$backend" --row habits "$habit" || exit 1
real_run_pids+=("$backend_pid")

QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 VANTRY_BACKEND_URL=$url VANTRY_BACKEND_ANON_KEY=$key \
  "$py" "$client" "$work/app.log" demo@vantry.test vantry-demo "$app"
status=$?
[ $status -eq 0 ] || { echo "--- app log"; tail -40 "$work/app.log"; }
exit $status
