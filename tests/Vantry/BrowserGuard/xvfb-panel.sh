#!/usr/bin/env bash
# The blocked-site alert on a real X server: the test program's on-screen case
# runs under its own Xvfb. Exits 77 (skipped) when Xvfb cannot start here.
#   xvfb-panel.sh <test_browser_guard>
set -u
program=$1
. "$(dirname "$0")/../../support/xvfb.sh"
xvfb_start || { echo "skipped: $xvfb_error"; exit 77; }
QT_QPA_PLATFORM=xcb "$program" --gtest_filter='AlertPanelOnScreen.*' 2>&1 | tee "$xvfb_work/out.log"
status=${PIPESTATUS[0]}
grep -q "\[  SKIPPED \]" "$xvfb_work/out.log" && { echo "skipped: no X platform in the test program"; exit 77; }
exit "$status"
