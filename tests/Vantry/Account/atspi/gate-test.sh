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
py=/usr/bin/python3

skip() {
  echo "skipped: $*"
  exit 77
}

command -v dbus-run-session >/dev/null || skip "no dbus-run-session"
command -v gdbus >/dev/null || skip "no gdbus"
"$py" -c 'import pyatspi' 2>/dev/null || skip "no pyatspi"

. "$here/../../../support/xvfb.sh"
xvfb_start || skip "$xvfb_error"
work=$xvfb_work

mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS

dbus-run-session -- bash "$here/gate-session.sh" "$app" "$backend" "$py" "$here/gate.py" "$work"
