#!/usr/bin/env bash
# A chat longer than the window in a freshly started app: the real app runs
# under Xvfb in a temporary home with its own session and accessibility buses,
# against vantry-local-backend holding a friend and a long thread of long and
# two-line messages, nudges and a 4,000-character last one. An AT-SPI client
# (chat-scroll.py) signs in, quits with Ctrl+Q, starts the app again and opens
# the chat, then ends that app with kill -9 and opens the chat in a third start.
# Each opening must show the newest message above the composer, and the wheel
# must scroll the thread. Exits 77 (skipped) when Xvfb or a bus cannot start.
#   chat-scroll-test.sh <vantry> <vantry-local-backend>
set -u
app=$1
backend=$2
here=$(cd "$(dirname "$0")" && pwd)

. "$here/../../../support/atspi-test.sh"
atspi_test_start
command -v xdotool >/dev/null || skip "no xdotool"

dbus-run-session -- bash "$here/chat-scroll-session.sh" "$app" "$backend" "$py" "$here/chat-scroll.py" "$work"
