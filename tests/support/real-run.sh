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
#   real_run_mailed_link <seconds> <backend-log> <email> [lines]
#                                prints the link of the first magic-link mail to <email>
#                                (past the log's first [lines] lines); false when none comes
#   real_run_await_signed_in     true once the app's settings say it is signed in (two minutes at most)
#   real_run_outside <flag> <script> [args...]
#                                Xvfb and a temporary home, then <script> again inside a session
#                                bus of its own with <flag>=1; exits with its status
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

real_run_mailed_link() {
  local mail
  mail=$(timeout "$1" tail -n +$((${4:-0} + 1)) -F "$2" 2>/dev/null |
    grep -m1 -E -- "^mail to $3 \(magiclink\): code [0-9]*, link ") || return 1
  sed -n "s/^mail to $3 (magiclink): code [0-9]*, link //p" <<<"$mail"
}

real_run_await_signed_in() {
  # The settings file is rewritten whole, as one line without an end, which a
  # line reader never finishes: it is read again until it says so.
  for _ in $(seq 1200); do
    grep -q '"is_logged_in": *true' "$XDG_CONFIG_HOME/vantry/defaults.json" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

real_run_outside() {
  local flag=$1
  shift
  . "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
  xvfb_start || { echo "$xvfb_error" >&2; exit 2; }
  real_run_home "$xvfb_work"
  env "$flag=1" dbus-run-session -- bash "$@"
  exit $?
}
