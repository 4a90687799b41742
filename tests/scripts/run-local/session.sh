#!/usr/bin/env bash
# Inside the test's session bus: the accessibility bus and an unlocked keyring,
# as a desktop session has, then the AT-SPI client, which starts scripts/run.
set -u
checkout=$1
build=$2
py=$3
client=$4
work=$5
. "$(dirname "$0")/../../support/a11y-session.sh"
reason=$(a11y_start "$work/a11y.log") || { echo "skipped: $reason"; exit 77; }
keyring_start_unlocked run-test "$work/keyring.log"
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 VANTRY_BUILD_DIR=$build \
  "$py" "$client" "$work/run.log" bash "$checkout/scripts/run" --no-setup
status=$?
[ $status -eq 0 ] || { echo "--- scripts/run's output"; tail -40 "$work/run.log"; }
exit $status
