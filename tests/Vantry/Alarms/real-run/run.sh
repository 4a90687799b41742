#!/usr/bin/env bash
# The bedtime reminder, run for real by hand: the real app under Xvfb in a
# temporary home with its own session bus, the fake backend (a user with a
# Sleep habit whose bedtime is the next minute at least a minute away) and a
# printing notification server. Over AT-SPI it signs in, opens the habit's
# Alarms page and switches the schedule on, quits with Ctrl+Q, waits for the
# bedtime, then starts `vantry --background` as the user timer would, and
# waits for the reminder's Notify. Takes two to three minutes.
#   run.sh <vantry> <fake-backend> <notification-server> [out folder]
# Logs, screenshots (PNG) and the received Notify lines land in the out
# folder (default ./alarms-real-run). Exits 0 when the reminder arrived.
set -u
app=$(realpath "$1")
backend=$(realpath "$2")
server=$(realpath "$3")
out=$(realpath -m "${4:-alarms-real-run}")
here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3

for tool in dbus-run-session gdbus xwd xdotool; do
  command -v $tool >/dev/null || { echo "needs $tool"; exit 2; }
done
"$py" -c 'import pyatspi' 2>/dev/null || { echo "needs pyatspi"; exit 2; }
rm -rf "$out"
mkdir -p "$out"

. "$here/../../../support/xvfb.sh"
xvfb_start || { echo "$xvfb_error"; exit 2; }
work=$xvfb_work

mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache" XDG_STATE_HOME="$work/home/.local/state"
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS

dbus-run-session -- bash "$here/session.sh" "$app" "$backend" "$server" "$py" "$here" "$out"
status=$?
for f in "$out"/*.xwd; do
  [ -e "$f" ] && "$py" "$here/xwd2png.py" "$f" "${f%.xwd}.png" && rm "$f"
done
cp -r "$XDG_STATE_HOME/vantry" "$out/state" 2>/dev/null
echo "evidence in $out"
exit $status
