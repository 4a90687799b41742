#!/usr/bin/env bash
# A screen reader walks Back on the filter page, its history and Detailed
# control: the filter pages run alone in a window under Xvfb with their own
# session and accessibility buses, in a temporary home, and an AT-SPI client
# (back.py) opens a page from each and presses Back. Exits 77 (skipped) when
# Xvfb or a bus cannot start here.
#   back-test.sh <filter-pages-a11y>
set -u
app=$1
here=$(cd "$(dirname "$0")" && pwd)

. "$here/../../support/atspi-test.sh"
atspi_test_start

dbus-run-session -- bash "$here/session.sh" "$app" "$py" "$here/back.py" "$work"
