#!/usr/bin/env bash
# The blocked-site alert on a real X server: the test program's on-screen case
# runs under its own Xvfb. Exits 77 (skipped) when Xvfb cannot start here.
#   xvfb-panel.sh <test_browser_guard>
set -u
program=$1
command -v Xvfb >/dev/null || { echo "skipped: no Xvfb"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vantry-xvfb.XXXXXX")
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# Xvfb writes the display number it took once it is ready to take clients.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
read -r -t 30 number <"$work/display" || { echo "skipped: Xvfb did not start"; exit 77; }
DISPLAY=":$number" QT_QPA_PLATFORM=xcb "$program" --gtest_filter='AlertPanelOnScreen.*' 2>&1 |
  tee "$work/out.log"
status=${PIPESTATUS[0]}
grep -q "\[  SKIPPED \]" "$work/out.log" && { echo "skipped: no X platform in the test program"; exit 77; }
exit "$status"
