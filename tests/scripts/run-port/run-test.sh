#!/usr/bin/env bash
# `bash scripts/run --no-setup` for a second person on a machine where another
# account's server holds port 54380: it says whose it is and starts the local
# backend on a free port; `--port N` puts it on N; and after a clean quit it
# exits 0 even when its backend already stopped. The app is a stand-in that
# notes the address it was given, ends the backend and quits cleanly; the
# backend is the real one. Exits 77 (skipped) without root (to be another
# account) or when 54380 is already taken here.
#   run-test.sh <checkout> <build folder>
set -u
checkout=$1
build=$2
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root to hold the port as another account"; exit 77; }
[ -z "$(ss -Hltn 'sport = :54380')" ] || { echo "skipped: port 54380 is taken on this machine"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vantry-run-port-XXXXXX")
holder=
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- output"; cat "$work/out" 2>/dev/null; exit 1; }

mkdir -p "$work/build/Vantry" "$work/build/tools/local-backend" "$work/home"
ln -s "$build/tools/local-backend/vantry-local-backend" "$work/build/tools/local-backend/vantry-local-backend"
cat >"$work/build/Vantry/vantry" <<'APP'
#!/usr/bin/env bash
echo "$VANTRY_BACKEND_URL" >"$APP_NOTE"
pid=$(sed -n 's/^VANTRY_LOCAL_BACKEND_PID=//p' "$XDG_DATA_HOME/vantry-local-backend/running.env")
kill -TERM "$pid"
while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
exit 0
APP
chmod +x "$work/build/Vantry/vantry"

# Other tests' connections may hold 54380 for a moment (it lies in the
# ephemeral range, and a closed one lingers in TIME_WAIT): the holder takes it
# over those, and the test is skipped only when it cannot be had at all.
runuser -u nobody -- python3 -c '
import socket, sys, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
for _ in range(100):
    try:
        s.bind(("127.0.0.1", 54380)); break
    except OSError:
        time.sleep(0.1)
else:
    sys.exit(3)
s.listen(1); time.sleep(600)' &
holder=$!
for _ in $(seq 200); do
  [ -n "$(ss -Hltn 'sport = :54380')" ] && break
  kill -0 "$holder" 2>/dev/null || { holder=; echo "skipped: port 54380 could not be held"; exit 77; }
  sleep 0.05
done

run() {
  env -u VANTRY_BACKEND_URL -u VANTRY_BACKEND_ANON_KEY -u VANTRY_LOCAL_BACKEND_PORT -u VANTRY_REALTIME_URL \
    HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" DISPLAY=:99 \
    VANTRY_BUILD_DIR="$work/build" APP_NOTE="$work/url" timeout 120 bash "$checkout/scripts/run" --no-setup "$@" \
    >"$work/out" 2>&1
}

run || fail "scripts/run ended with $? beside another account's server"
grep -q "Port 54380 is in use by another account (nobody)" "$work/out" || fail "it did not say whose the port is"
url=$(cat "$work/url")
case "$url" in http://127.0.0.1:54380 | "") fail "the app was given '$url'" ;; esac
grep -q "The local backend listens on $url." "$work/out" || fail "it did not say the port it took"

free=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
run --port "$free" || fail "scripts/run --port $free ended with $?"
[ "$(cat "$work/url")" = "http://127.0.0.1:$free" ] || fail "--port $free gave '$(cat "$work/url")'"
echo "scripts/run took a free port beside another account's server, kept --port and ended 0"
