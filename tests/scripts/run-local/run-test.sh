#!/usr/bin/env bash
# `bash scripts/run --no-setup` as a new user starts it, with no backend set up:
# under Xvfb in a temporary home with its own session and accessibility buses,
# an AT-SPI client (walk.py) signs in with the local backend's demo account,
# waits for the Habits tab, quits the app and checks that the backend it
# started is gone. Exits 77 (skipped) when Xvfb or a bus cannot start here.
#   run-test.sh <checkout> <build folder>
set -u
checkout=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)

. "$here/../../support/atspi-test.sh"
atspi_test_start
unset VANTRY_BACKEND_URL VANTRY_BACKEND_ANON_KEY VANTRY_REALTIME_URL VANTRY_LOCAL_DEVELOPER

dbus-run-session -- bash "$here/session.sh" "$checkout" "$build" "$py" "$here/walk.py" "$work"
