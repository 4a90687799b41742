#!/usr/bin/env bash
# The real app under Xvfb in a temporary home with its own session and
# accessibility buses, on vantry-local-backend in the test's folder: an AT-SPI
# client (one of this folder's Python scripts) writes what it needs through the
# backend's HTTP API, starts the app, and reads and drives it as a screen
# reader does. Exits 77 (skipped) when Xvfb or a bus cannot start.
#   window-test.sh <client.py> <vantry> <vantry-local-backend>
set -u
client=$1
app=$2
backend=$3
here=$(cd "$(dirname "$0")" && pwd)

. "$here/../../../support/atspi-test.sh"
atspi_test_start
command -v xdotool >/dev/null || skip "no xdotool"

dbus-run-session -- bash "$here/window-session.sh" "$app" "$backend" "$py" "$here/$client" "$work"
