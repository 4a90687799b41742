#!/usr/bin/env bash
# The scripted sign-in test and tab tour, run for real by hand: the real app
# under Xvfb in a temporary home with its own session bus, an unlocked keyring
# and the fake backend (the test account with two habits), started with
# `-qaAuthTest -qaTour`. The sign-in test types the test address into the gate
# and sends the magic link; the fake backend prints the mail; the script opens
# the mailed link as the tester would (a second `vantry <link>` hands it to the
# running app), and the tour then walks the tabs of the signed-in window.
# Screenshots are taken throughout. Takes about three minutes, most of it
# turning the screenshots into PNGs.
#   run.sh <vantry> <fake-backend> [out folder]
# Logs and screenshots (PNG) land in the out folder (default ./qa-real-run).
# Exits 0 when the link was mailed and the app signed in with it.
set -u
app=$(realpath "$1")
backend=$(realpath "$2")
out=$(realpath -m "${3:-qa-real-run}")
here=$(cd "$(dirname "$0")" && pwd)
support=$here/../../../support
py=/usr/bin/python3

for tool in dbus-run-session xwd; do
  command -v $tool >/dev/null || { echo "needs $tool"; exit 2; }
done
rm -rf "$out"
mkdir -p "$out"

. "$support/xvfb.sh"
xvfb_start || { echo "$xvfb_error"; exit 2; }
. "$support/real-run.sh"
real_run_home "$xvfb_work"

dbus-run-session -- bash "$here/session.sh" "$app" "$backend" "$out"
status=$?
# The alarm run's converter: xwd to PNG without Qt.
for f in "$out"/*.xwd; do
  [ -e "$f" ] && "$py" "$here/../../Alarms/real-run/xwd2png.py" "$f" "${f%.xwd}.png" && rm "$f"
done
echo "evidence in $out"
exit $status
