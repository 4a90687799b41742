#!/usr/bin/env bash
# How fast the app starts: launches it RUNS times under a private Xvfb, each
# time with a fresh temporary home and no backend, and prints the median time
# from launch to the window being shown and to its first painted frame, read
# from the app's own "startup:" log lines. Cold runs drop the page cache first
# when this machine allows it (root with a writable /proc/sys/vm/drop_caches);
# otherwise they say so and run warm. Goal: first frame within 200 ms cold.
#
#   bench/start_time.sh [path/to/vantry]
# Settings (environment): RUNS (10), MODE (cold | warm, default cold).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
app="${1:-$here/build/Vantry/vantry}"
runs="${RUNS:-10}"
mode="${MODE:-cold}"

die() { echo "start_time: $*" >&2; exit 1; }
[ -x "$app" ] || die "no vantry binary at $app (give its path as the first argument)"
for tool in Xvfb awk sort date; do
  command -v "$tool" >/dev/null || die "$tool is missing (bash scripts/setup installs it)"
done

. "$here/tests/support/xvfb.sh"
xvfb_start || die "$xvfb_error"
display=$DISPLAY
work="$xvfb_work"

can_drop=0
if [ "$mode" = cold ]; then
  if [ -w /proc/sys/vm/drop_caches ] && sync && echo 3 >/proc/sys/vm/drop_caches 2>/dev/null; then
    can_drop=1
  else
    echo "start_time: cannot drop the page cache here; these are warm starts" >&2
    mode=warm
  fi
fi

shown=()
painted=()
for run in $(seq 1 "$runs"); do
  home="$work/home-$run"
  mkdir -p "$home"
  [ "$can_drop" = 1 ] && sync && echo 3 >/proc/sys/vm/drop_caches
  log="$work/run-$run.log"
  start=$(date +%s%3N)
  env -i PATH="$PATH" HOME="$home" DISPLAY="$display" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 \
    XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" \
    "$app" >"$log" 2>&1 &
  pid=$!
  # The app logs its first frame; wait for that line (or for the app to end).
  while kill -0 "$pid" 2>/dev/null && ! grep -q "startup: first frame at" "$log"; do sleep 0.01; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  s=$(awk '/startup: window shown at/ {print $NF; exit}' "$log")
  p=$(awk '/startup: first frame at/ {print $NF; exit}' "$log")
  [ -n "$s" ] && [ -n "$p" ] || die "run $run: no startup lines in the app's log: $(tail -5 "$log")"
  shown+=($((s - start)))
  painted+=($((p - start)))
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : int((a[NR/2] + a[NR/2+1]) / 2)}'; }
echo "start_time: $runs $mode starts of $app"
echo "  window shown:  median $(median "${shown[@]}") ms  (runs: ${shown[*]})"
echo "  first frame:   median $(median "${painted[@]}") ms  (runs: ${painted[*]})"
