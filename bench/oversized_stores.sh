#!/usr/bin/env bash
# Peak memory of a start that finds 2 GB sparse files at five store paths
# (both settings suites, the habit list, the entry log, the pending
# notifications), against a start in an empty home. The stores are checked
# against their limits before reading, so the two should be alike (~70 MB).
#
#   bench/oversized_stores.sh [build dir]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
app="$build/Vantry/vantry"
[ -x "$app" ] || { echo "build vantry first: nice ninja -C $build vantry" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vantry-oversized.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Starts the app in a fresh home for ten seconds; prints its peak resident size in kB.
peak_of_a_start() {
  local h="$work/$1"
  mkdir -p "$h/run" && chmod 700 "$h/run"
  export HOME=$h XDG_CONFIG_HOME=$h/.config XDG_DATA_HOME=$h/.local/share XDG_STATE_HOME=$h/.local/state \
    XDG_CACHE_HOME=$h/.cache XDG_RUNTIME_DIR=$h/run
  if [ "$1" = planted ]; then
    mkdir -p "$XDG_CONFIG_HOME/vantry" "$XDG_DATA_HOME/vantry/Documents" "$XDG_STATE_HOME/vantry"
    for f in "$XDG_CONFIG_HOME/vantry/defaults.json" "$XDG_CONFIG_HOME/vantry/R7TX3MP2WQ.com.vantry.filter.json" \
             "$XDG_DATA_HOME/vantry/Documents/habits_store.json" "$XDG_DATA_HOME/vantry/Documents/habit_entries.json" \
             "$XDG_STATE_HOME/vantry/notifications.json"; do truncate -s 2G "$f"; done
  fi
  dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" env VANTRY_BACKEND_URL= "$app" >"$h/app.log" 2>&1 &
  local runner=$! pid="" peak=0 hwm
  for _ in $(seq 1 20); do
    sleep 0.5
    [ -z "$pid" ] && pid=$(pgrep -n -f "^$app" -U "$(id -u)" || true)
    [ -n "$pid" ] && hwm=$(awk '/VmHWM/{print $2}' "/proc/$pid/status" 2>/dev/null || true) && [ -n "$hwm" ] && peak=$hwm
  done
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  wait "$runner" 2>/dev/null || true
  echo "$peak"
}

empty=$(peak_of_a_start empty)
planted=$(peak_of_a_start planted)
echo "peak RSS: empty home ${empty} kB, five 2 GB stores ${planted} kB"
echo "set aside: $(grep -c 'is larger than' "$work/planted/app.log" || true)"
