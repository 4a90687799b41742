#!/usr/bin/env bash
# The real app started on a real X server while a program of the same user
# holds its instance lock and never answers: a window says another Vantry
# seems to be running and names the process to end; Return closes it and the
# start ends with status 1. Exits 77 (skipped) when Xvfb cannot start here.
#   busy-start-window.sh <vantry>
set -u
app=$1
command -v xdotool >/dev/null || { echo "skipped: no xdotool"; exit 77; }
command -v flock >/dev/null || { echo "skipped: no flock"; exit 77; }
. "$(dirname "$0")/../../support/xvfb.sh"
xvfb_start || { echo "skipped: $xvfb_error"; exit 77; }
work=$xvfb_work
mkdir -p "$work/home" "$work/run/vantry"
chmod 700 "$work/run" "$work/run/vantry"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
unset DBUS_SESSION_BUS_ADDRESS

# The silent holder: takes the lock itself (no fork) and never listens.
flock --no-fork "$work/run/vantry/instance.sock.lock" sleep 600 &
holder=$!
held=
for _ in $(seq 1 100); do
  grep -q "FLOCK.* $holder " /proc/locks && { held=1; break; }
  sleep 0.1
done
[ -n "$held" ] || { echo "the holder never took the lock"; kill "$holder"; exit 1; }

QT_QPA_PLATFORM=xcb "$app" >"$work/app.log" 2>&1 &
pid=$!
status=1
wid=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -1)
if [ -z "$wid" ]; then
  echo "no window from the start"
elif ! grep -q "kill $holder\." "$work/app.log"; then
  echo "the log does not name the holder"
else
  xdotool windowfocus --sync "$wid" key Return
  wait "$pid"
  code=$?
  if [ "$code" -eq 1 ]; then status=0; else echo "the start ended with status $code"; fi
fi
kill "$pid" "$holder" 2>/dev/null
[ $status -eq 0 ] || { echo "--- app log"; cat "$work/app.log"; }
exit $status
