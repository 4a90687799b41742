# Sourced inside a private session bus by the scripts that run the real app
# for a screen reader: the accessibility bus, an unlocked keyring, the fake
# backend. Each function returns non-zero with the reason on stdout.

# Starts the accessibility bus (D-Bus activation answers once it runs) and
# turns accessibility on; its errors go to $1.
a11y_start() {
  gdbus call --session --timeout 120 --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.a11y.Bus.GetAddress >/dev/null 2>"$1" || { echo "no accessibility bus: $(cat "$1")"; return 1; }
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null
}

# An unlocked login keyring with password $1, as a desktop session has (where
# the keyring is installed); its output goes to $2.
keyring_start_unlocked() {
  command -v gnome-keyring-daemon >/dev/null || return 0
  printf '%s' "$1" | gnome-keyring-daemon --unlock --components=secrets >"$2" 2>&1
}

# Starts the fake backend with the arguments given and waits until it says
# where it listens: sets backend_pid, url and key.
fake_backend_start() {
  coproc BACKEND { exec "$@"; }
  backend_pid=$BACKEND_PID
  url=
  key=
  local line
  while read -r -t 120 line <&"${BACKEND[0]}"; do
    case $line in
      "export VANTRY_BACKEND_URL="*) url=${line#*=} ;;
      "export VANTRY_BACKEND_ANON_KEY="*) key=${line#*=}; break ;;
    esac
  done
  [ -n "$url" ] && [ -n "$key" ] || { echo "the fake backend did not start"; return 1; }
}
