#!/usr/bin/env bash
# A screen reader's view of the sign-in gate: the real app runs under Xvfb in a
# temporary home with its own session bus and accessibility bus, pointed at the
# fake backend, and an AT-SPI client (gate.py) reads the gate and presses its
# buttons. Exits 77 (skipped) when Xvfb or either bus cannot start here.
#   gate-test.sh <vantry> <fake-backend>
set -u
app=$1
backend=$2
here=$(cd "$(dirname "$0")" && pwd)

. "$here/../../../support/atspi-test.sh"
atspi_test_start

dbus-run-session -- bash "$here/gate-session.sh" "$app" "$backend" "$py" "$here/gate.py" "$work"
