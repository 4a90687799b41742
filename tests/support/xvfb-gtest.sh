#!/usr/bin/env bash
# Runs the cases of a test program that need a real X server under their own
# Xvfb. Exits 77 (skipped) when Xvfb cannot start here.
#   xvfb-gtest.sh <test program> <gtest filter>
set -u
program=$1
filter=$2
. "$(dirname "$0")/xvfb.sh"
xvfb_start || { echo "skipped: $xvfb_error"; exit 77; }
QT_QPA_PLATFORM=xcb "$program" --gtest_filter="$filter" 2>&1 | tee "$xvfb_work/out.log"
status=${PIPESTATUS[0]}
grep -q "\[  SKIPPED \]" "$xvfb_work/out.log" && { echo "skipped: no X platform in the test program"; exit 77; }
exit "$status"
