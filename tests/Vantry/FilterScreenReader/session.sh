#!/usr/bin/env bash
# Inside the test's session bus: starts the accessibility bus, then runs the
# AT-SPI client, which starts the window. Exits 77 when the bus cannot start.
set -u
app=$1
py=$2
client=$3
work=$4

. "$(dirname "$0")/../../support/a11y-session.sh"
reason=$(a11y_start "$work/a11y.log") || { echo "skipped: $reason"; exit 77; }
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$py" "$client" "$work/app.log" "$app"
status=$?
[ $status -eq 0 ] || { echo "--- window log"; tail -40 "$work/app.log"; }
exit $status
