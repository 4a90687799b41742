#!/bin/sh
# A desktop session as the package check plays one inside the booted root,
# started by logind's PAM for the user: a display, the local backend from the
# build tree (the package has none), then the installed Vantry pointed at it.
#   desktop-session.sh DISPLAY_NUMBER LOG_DIR FRAMEBUFFER_DIR
set -u
n=$1
logs=$2
screen=$3
mkdir -p "$logs" "$screen"
# Xvfb writes the display's number to the file once it takes clients.
rm -f "$logs/display-ready"
Xvfb ":$n" -nolisten tcp -br -screen 0 1024x960x24 -fbdir "$screen" -displayfd 3 3>"$logs/display-ready" \
  >"$logs/xvfb.log" 2>&1 &
for _ in $(seq 100); do [ -s "$logs/display-ready" ] && break; sleep 0.1; done
running="${XDG_DATA_HOME:-$HOME/.local/share}/vantry-local-backend/running.env"
"$(dirname "$0")/vantry-local-backend" >"$logs/backend.log" 2>&1 &
backend=$!
for _ in $(seq 600); do
  grep -qx "VANTRY_LOCAL_BACKEND_PID=$backend" "$running" 2>/dev/null && break
  sleep 0.1
done
VANTRY_BACKEND_URL=$(sed -n 's/^VANTRY_BACKEND_URL=//p' "$running")
VANTRY_BACKEND_ANON_KEY=$(sed -n 's/^VANTRY_BACKEND_ANON_KEY=//p' "$running")
export VANTRY_BACKEND_URL VANTRY_BACKEND_ANON_KEY DISPLAY=":$n" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
vantry >"$logs/vantry.log" 2>&1
echo "vantry ended with $?" >>"$logs/vantry.log"
kill "$backend"
