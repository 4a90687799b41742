# Sourced by the tests that run the real app under Xvfb for a screen reader,
# before they start their session bus. atspi_test_start checks what such a test
# needs (dbus-run-session, gdbus, pyatspi) and starts a private X server, or
# exits 77 (skipped) with the reason; then it points HOME and the XDG folders
# into the server's work folder, with no inherited bus. It sets
#   $py    the Python that has pyatspi
#   $work  the temporary folder, removed on exit
atspi_support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$atspi_support/xvfb.sh"
. "$atspi_support/real-run.sh"
py=/usr/bin/python3

skip() {
  echo "skipped: $*"
  exit 77
}

atspi_test_start() {
  command -v dbus-run-session >/dev/null || skip "no dbus-run-session"
  command -v gdbus >/dev/null || skip "no gdbus"
  "$py" -c 'import pyatspi' 2>/dev/null || skip "no pyatspi"
  xvfb_start || skip "$xvfb_error"
  work=$xvfb_work
  real_run_home "$work"
}
