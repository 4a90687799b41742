# Sourced by the by-hand scripts that run the real app under Xvfb: a temporary
# home, an unlocked keyring and the fake backend, and the processes they start
# ended on exit.
#   real_run_home <folder>       HOME and the XDG folders inside <folder>, no inherited bus
#   real_run_keyring <log>       an unlocked login keyring, as a desktop session has
#                                (without one the keyring asks for a new keyring's password)
#   real_run_backend <log> <fake-backend> [args...]
#                                starts it, exports VANTRY_BACKEND_URL and _ANON_KEY once
#                                it listens; its mails keep arriving in <log>
#   real_run_pids+=($pid)        ended by real_run_cleanup (trap it on EXIT)
#   real_run_await <seconds> <file> <pattern>
#                                prints the first whole line of <file> matching <pattern>
#                                (grep -E) as soon as it is written; false when <seconds>
#                                pass first, which only a hang should reach
real_run_pids=()

real_run_await() {
  # tail follows the file's changes as they happen (and a file replaced by a
  # new one); it ends once grep has its line.
  timeout "$1" tail -n +1 -F "$2" 2>/dev/null | grep -m1 -E -- "$3"
}

real_run_home() {
  mkdir -p "$1/home" "$1/run"
  chmod 700 "$1/run"
  export HOME="$1/home" XDG_RUNTIME_DIR="$1/run" XDG_CONFIG_HOME="$1/home/.config" \
    XDG_DATA_HOME="$1/home/.local/share" XDG_CACHE_HOME="$1/home/.cache" XDG_STATE_HOME="$1/home/.local/state"
  unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
}

real_run_keyring() {
  command -v gnome-keyring-daemon >/dev/null || return 0
  printf 'real-run' | gnome-keyring-daemon --unlock --components=secrets >"$1" 2>&1
}

real_run_backend() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  real_run_pids+=($!)
  # The key is printed after the address.
  real_run_await 120 "$log" '^export VANTRY_BACKEND_ANON_KEY=' >/dev/null || return 1
  local url key
  url=$(sed -n 's/^export VANTRY_BACKEND_URL=//p' "$log")
  key=$(sed -n 's/^export VANTRY_BACKEND_ANON_KEY=//p' "$log")
  [ -n "$url" ] && [ -n "$key" ] || return 1
  export VANTRY_BACKEND_URL=$url VANTRY_BACKEND_ANON_KEY=$key
}

real_run_cleanup() {
  for p in "${real_run_pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${real_run_pids[@]}"; do wait "$p" 2>/dev/null; done
}
