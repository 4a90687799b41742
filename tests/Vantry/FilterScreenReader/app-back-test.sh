#!/usr/bin/env bash
# A screen reader walks Back on the filter page, its history and Detailed
# control in the signed-in app: the real app runs under Xvfb in a temporary
# home with its own session and accessibility buses, against the fake backend
# with a filter habit, and an AT-SPI client (app-back.py) signs in and walks
# the pages from the Habits tab. Exits 77 (skipped) when Xvfb or a bus cannot
# start here.
#   app-back-test.sh <vantry> <fake-backend>
set -u
app=$1
backend=$2
here=$(cd "$(dirname "$0")" && pwd)

. "$here/../../support/atspi-test.sh"
atspi_test_start
command -v xdotool >/dev/null || skip "no xdotool"

dbus-run-session -- bash "$here/app-session.sh" "$app" "$backend" "$py" "$here/app-back.py" "$work"
