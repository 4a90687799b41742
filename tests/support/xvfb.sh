# Sourced by scripts that need a private X server. xvfb_start makes a work
# folder ($xvfb_work), starts Xvfb on a display nobody uses and exports
# DISPLAY once the server takes clients; on exit the server is stopped and the
# folder removed. When it cannot start it returns 1 with the reason in
# $xvfb_error.
xvfb_work=
xvfb_pid=
xvfb_error=

xvfb_stop() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [ -n "$xvfb_work" ] && rm -rf "$xvfb_work"
  return 0
}

xvfb_start() {
  command -v Xvfb >/dev/null || { xvfb_error="no Xvfb"; return 1; }
  xvfb_work=$(mktemp -d "${TMPDIR:-/tmp}/vantry-xvfb.XXXXXX")
  trap xvfb_stop EXIT
  # Xvfb writes the display number it took once it is ready to take clients.
  # -noreset: a server that resets when its last client leaves refuses the
  # client that connects during the reset (seen under load).
  mkfifo "$xvfb_work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$xvfb_work/display" 2>"$xvfb_work/xvfb.log" &
  xvfb_pid=$!
  local number
  read -r -t 120 number <"$xvfb_work/display" ||
    { xvfb_error="Xvfb did not start: $(tail -3 "$xvfb_work/xvfb.log")"; return 1; }
  export DISPLAY=":$number"
}
