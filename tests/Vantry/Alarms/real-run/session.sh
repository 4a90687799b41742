#!/usr/bin/env bash
# Inside run.sh's session bus: the accessibility bus, the notification server,
# the fake backend and the app; then the walk, Ctrl+Q, the wait for bedtime
# and `vantry --background`.
set -u
app=$1
backend=$2
server=$3
py=$4
here=$5
out=$6
email=demo@vantry.test
password=vantry-demo
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
}
trap cleanup EXIT
say() { echo "[$(date +%T)] $*" | tee -a "$out/steps.log"; }

. "$here/../../../support/a11y-session.sh"
. "$here/../../../support/real-run.sh"
a11y_start "$out/a11y.log" >/dev/null || { say "no accessibility bus"; exit 2; }
keyring_start_unlocked real-run "$out/keyring.log"

"$server" >"$out/notifications.log" 2>&1 &
pids+=($!)

# The bedtime: the next whole minute at least a minute away.
bed_epoch=$((($(date +%s) / 60 + 2) * 60))
bed=$(date -d "@$bed_epoch" +%H:%M)
row=$(printf '{"id":"%s","user_id":"$USER","template_name":"Sleep","icon":"moon.zzz.fill","color":"#BE8B5D",
  "config_value":"%s-07:00","verification_method_name":"Track with activity",
  "verification_method_icon":"waveform.path.ecg","verification_method_type":"activity",
  "is_completed_today":false,"streak":0,"created_at":"%s"}' \
  "$(cat /proc/sys/kernel/random/uuid)" "$bed" "$(date -u +%Y-%m-%dT%H:%M:%SZ)")
say "the Sleep habit's bedtime is $bed (local time, zone ${TZ:-$(date +%Z)})"

fake_backend_start "$backend" --user "$email" "$password" --row habits "$row" >/dev/null ||
  { say "the fake backend did not start"; exit 1; }
pids+=("$backend_pid")
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 VANTRY_BACKEND_URL=$url VANTRY_BACKEND_ANON_KEY=$key

${RUN_WRAP:-} "$app" >"$out/app.log" 2>&1 &
apid=$!
pids+=($apid)
say "started vantry ($apid); walking to the Alarms page"
"$py" "$here/walk.py" "$([ -n "${RUN_WRAP:-}" ] && echo 0 || echo "$apid")" "$email" "$password" "$out" | tee -a "$out/steps.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || { say "the walk failed; app log tail:"; tail -30 "$out/app.log"; exit 1; }

pending=$XDG_STATE_HOME/vantry/notifications.json
grep -q bedtime "$pending" 2>/dev/null || { say "no bedtime request in $pending"; exit 1; }
say "pending bedtime request written to notifications.json"

window=$(xdotool search --pid "$apid" --onlyvisible 2>/dev/null | head -1)
[ -n "$window" ] || { say "no window of the app"; exit 1; }
xdotool windowfocus --sync "$window" key --clearmodifiers ctrl+q
# Whichever ends first: the app, or the timer that only a hang outlasts.
sleep 120 &
timer=$!
wait -n -p ended "$apid" "$timer"
status=$?
kill "$timer" 2>/dev/null
[ "$ended" = "$apid" ] || { say "Ctrl+Q did not quit the app within 2 minutes"; exit 1; }
say "quit with Ctrl+Q (exit $status)"

wait_s=$((bed_epoch - $(date +%s) + 1))
[ $wait_s -gt 0 ] || { say "the bedtime passed during the walk"; exit 1; }
say "waiting ${wait_s}s for the bedtime"
sleep "$wait_s"

"$app" --background >"$out/background.log" 2>&1 &
bpid=$!
pids+=($bpid)
say "started vantry --background ($bpid) as the timer would"
real_run_await 120 "$out/notifications.log" '^Notify .*Bedtime' >/dev/null
xwd -root -silent -out "$out/6-after-background.xwd"
if grep '^Notify .*Bedtime' "$out/notifications.log" | tee -a "$out/steps.log"; then
  say "the reminder arrived"
  exit 0
fi
say "no reminder within 2 minutes; background log tail:"
tail -30 "$out/background.log"
exit 1
