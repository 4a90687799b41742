#!/usr/bin/env bash
# Inside the test's session bus: starts the accessibility bus, the fake backend
# and the app, then runs the AT-SPI client. Exits 77 when the bus cannot start.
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

# Asking for the bus's address starts it (D-Bus activation) and answers once it runs.
gdbus call --session --timeout 20 --dest org.a11y.Bus --object-path /org/a11y/bus \
  --method org.a11y.Bus.GetAddress >"$work/a11y-address" 2>"$work/a11y.log" ||
  { echo "skipped: no accessibility bus: $(cat "$work/a11y.log")"; exit 77; }
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
  --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null

# An unlocked login keyring, as a desktop session has: where the keyring is
# installed, without one it would ask for a new keyring's password and the
# app would wait on that prompt.
if command -v gnome-keyring-daemon >/dev/null; then
  printf 'gate-test' | gnome-keyring-daemon --unlock --components=secrets >"$work/keyring.log" 2>&1
fi

# The fake backend says where it listens once it does.
coproc BACKEND { exec "$backend"; }
pids+=("$BACKEND_PID")
url=
key=
while read -r -t 30 line <&"${BACKEND[0]}"; do
  case $line in
    "export VANTRY_BACKEND_URL="*) url=${line#*=} ;;
    "export VANTRY_BACKEND_ANON_KEY="*) key=${line#*=}; break ;;
  esac
done
[ -n "$url" ] && [ -n "$key" ] || { echo "the fake backend did not start"; exit 1; }

QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 VANTRY_BACKEND_URL=$url VANTRY_BACKEND_ANON_KEY=$key \
  "$app" >"$work/app.log" 2>&1 &
pids+=($!)

"$py" "$client" "${pids[-1]}"
status=$?
[ $status -eq 0 ] || { echo "--- app log"; tail -40 "$work/app.log"; }
exit $status
