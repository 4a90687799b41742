#!/usr/bin/env bash
# How fast the app starts: launches it RUNS times under a private Xvfb, each
# time with a fresh temporary home and no backend, and prints the median time
# from launch to the window being shown and to its first painted frame, read
# from the app's own "startup:" log lines, and the shared libraries it had
# mapped by its first frame. A first run, not counted, learns which files the
# app maps (from /proc/PID/maps); before each cold run those files, and only
# those, leave the page cache (written back first, then posix_fadvise
# DONTNEED), so the rest of a shared machine keeps its cache. No eviction drops
# a page another running program maps, and on a shared machine other Qt
# programs keep most of QtCore and QtGui cached: so that a cold run is as cold
# whatever else runs, cold runs load private copies of the system libraries
# the app maps (and of the Qt plugin folders it loads from), which nothing else
# maps; the report says how much of the evicted files was still cached when a
# run began. The runs share a session bus and an unlocked login
# keyring, started before the first run, as a desktop session has them: no run
# launches a bus of its own or meets the keyring's question for a new
# keyring's password. Each run also starts a bare Qt window
# (bench/start_bare_window.cpp: one QRasterWindow, the same Qt and fonts)
# the same way, right after the app, as the yardstick of this machine and
# this moment. Goals: first frame within 200 ms cold, at most 1.5 times the
# bare window's.
#
#   bench/start_time.sh [build dir | path/to/vantry]
# Settings (environment): RUNS (10), MODE (cold | warm, default cold).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
app="${1:-$here/build}"
[ -d "$app" ] && app="$app/Vantry/vantry"
bare="$(dirname "$app")/../bench/start_bare_window"
runs="${RUNS:-10}"
mode="${MODE:-cold}"

die() { echo "start_time: $*" >&2; exit 1; }
[ -x "$app" ] || die "no vantry binary at $app (give the build folder or the app's path as the first argument)"
[ -x "$bare" ] || die "no bare window at $bare (ninja start_bare_window)"
for tool in Xvfb dbus-daemon dbus-send gnome-keyring-daemon taskset awk sort date readelf; do
  command -v "$tool" >/dev/null || die "$tool is missing (bash scripts/setup installs it)"
done

# The app starts on the cores this script was given (scripts/bench gives it
# one). The session (X server, bus, keyring) runs on every core, as a
# desktop's own does, and so does this script's waiting and evicting: the
# app alone is measured on its core, and none of that takes its time.
app_cores=$(taskset -pc $$ | awk -F': ' '{print $2}')
every_core="0-$(($(getconf _NPROCESSORS_ONLN) - 1))"  # nproc counts only the given cores
taskset -pc "$every_core" $$ >/dev/null 2>&1 || true  # a narrower cpuset keeps all on the given cores

. "$here/tests/support/xvfb.sh"
xvfb_start || die "$xvfb_error"
display=$DISPLAY
work="$xvfb_work"

bus_pid=
keyring_pid=
copies=  # the private copies of the system libraries (cold runs)
session_stop() {
  for pid in $keyring_pid $bus_pid; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  case $copies in "" | "$work"/*) ;; *) rm -rf "$copies";; esac
  xvfb_stop
}
trap session_stop EXIT
mkdir -p "$work/session"
dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/session/bus" \
  --print-address=1 >"$work/session/address" 2>"$work/session/bus.log" &
bus_pid=$!
for _ in $(seq 1 500); do [ -s "$work/session/address" ] && break; sleep 0.01; done
bus=$(head -1 "$work/session/address")
[ -n "$bus" ] || die "the session bus did not start: $(tail -3 "$work/session/bus.log")"
printf 'start-time' | env -i PATH="$PATH" HOME="$work/session" \
  XDG_DATA_HOME="$work/session" XDG_RUNTIME_DIR="$work/session" DBUS_SESSION_BUS_ADDRESS="$bus" \
  gnome-keyring-daemon --foreground --unlock --components=secrets >"$work/session/keyring.log" 2>&1 &
keyring_pid=$!
secrets_served() {
  dbus-send --bus="$bus" --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.secrets 2>/dev/null | grep -q true
}
for _ in $(seq 1 500); do secrets_served && break; sleep 0.01; done
secrets_served || die "the keyring did not start: $(tail -3 "$work/session/keyring.log")"

[ "$mode" = cold ] || [ "$mode" = warm ] || die "MODE is cold or warm, not $mode"
command -v python3 >/dev/null || die "python3 is missing"

mapped="$work/mapped-files"
: >"$mapped"
plugin_dirs="$work/plugin-dirs"
: >"$plugin_dirs"
launch_env=()
# The files a cold run must find out of the cache: what the app was seen to
# map, the copies, and every plugin of a folder Qt loaded one from (Qt reads
# each one's metadata).
cold_files() {
  { cat "$mapped"; echo "$app"; echo "$bare"; [ -z "$copies" ] || find "$copies" -type f
    { sed -n 's|^\(/.*/plugins/[^/]*\)/[^/]*\.so$|\1|p' "$mapped"; cat "$plugin_dirs"; } | sort -u | while read -r dir; do
      find "$dir" -maxdepth 1 -type f -name '*.so'; done; } | sort -u
}
# Drops the page cache of the cold files and prints how many bytes of them
# were still cached afterwards (pages another program maps stay).
evict() {
  cold_files | python3 -c '
import ctypes, mmap, os, sys
libc = ctypes.CDLL(None, use_errno=True)
libc.mmap.restype = ctypes.c_void_p
libc.mmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_long]
libc.munmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
libc.mincore.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_char_p]
page = os.sysconf("SC_PAGE_SIZE")
cached = 0
for path in sys.stdin.read().split("\n"):
    try:
        fd = os.open(path, os.O_RDONLY)
    except OSError:
        continue
    try:
        os.fsync(fd)  # dirty pages (a fresh build, a fresh copy) are never dropped
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        size = os.fstat(fd).st_size
        if size:
            addr = libc.mmap(None, size, mmap.PROT_READ, mmap.MAP_SHARED, fd, 0)
            if addr not in (None, ctypes.c_void_p(-1).value):
                pages = (size + page - 1) // page
                vec = ctypes.create_string_buffer(pages)
                if libc.mincore(addr, size, vec) == 0:
                    cached += sum(b & 1 for b in vec.raw) * page
                libc.munmap(addr, size)
    except OSError:
        pass
    finally:
        os.close(fd)
print(cached)
'
}

# Copies the system libraries the app mapped into $copies/lib, under the
# names the loader looks for, and the Qt plugin folders into $copies/plugins;
# the cold runs load them from there.
make_copies() {
  copies="$work/libraries"
  # Page-cache eviction needs a real file system: tmpfs pages stay in memory.
  case $(stat -f -c %T "$work") in tmpfs | ramfs) copies=$(mktemp -d "$(dirname "$app")/.start-time-libraries.XXXXXX");; esac
  mkdir -p "$copies/lib" "$copies/plugins"
  local build_tree path dir name
  build_tree=$(cd "$(dirname "$app")/.." && pwd)
  sort -u "$mapped" | while read -r path; do
    case $path in "$build_tree"/* | */ld-linux*) continue;; esac
    if [[ $path =~ ^(/.*/plugins/[^/]*)/[^/]*\.so$ ]]; then
      dir=${BASH_REMATCH[1]}
      echo "$dir" >>"$plugin_dirs"  # Qt still reads the metadata of the system's own
      [ -d "$copies/plugins/${dir##*/}" ] || cp -r "$dir" "$copies/plugins/"
    elif [[ $path =~ \.so(\.[0-9]+)*$ ]] && [ -f "$path" ]; then
      cp "$path" "$copies/lib/"
      name=$(readelf -d "$path" 2>/dev/null | sed -n 's/.*(SONAME).*\[\(.*\)\]$/\1/p' || true)
      [ -z "$name" ] || [ -e "$copies/lib/$name" ] || ln -s "${path##*/}" "$copies/lib/$name"
    fi
  done
  launch_env=(LD_LIBRARY_PATH="$copies/lib" QT_PLUGIN_PATH="$copies/plugins")
  : >"$mapped"  # the system's libraries are out of the cold runs
}

# One start of the app (or of the program given second); prints "<shown ms>
# <first frame ms> <libraries>" and adds the files it maps to $mapped.
start_once() {
  local home="$work/home-$1" log="$work/run-$1.log" program="${2:-$app}" pid start s p libs
  mkdir -p "$home"
  : >"$log"  # there before the app's own redirection, for the wait below
  start=$(date +%s%3N)
  taskset -c "$app_cores" env -i "${launch_env[@]}" PATH="$PATH" HOME="$home" DISPLAY="$display" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 DBUS_SESSION_BUS_ADDRESS="$bus" \
    XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" \
    "$program" >"$log" 2>&1 &
  pid=$!
  # The app logs its first frame; wait for that line (or for the app to end).
  while kill -0 "$pid" 2>/dev/null && ! grep -q "startup: libraries mapped at the first frame" "$log"; do sleep 0.01; done
  awk '$6 ~ /^\// {print $6}' "/proc/$pid/maps" >>"$mapped" 2>/dev/null || true
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  s=$(awk '/startup: window shown at/ {print $NF; exit}' "$log")
  p=$(awk '/startup: first frame at/ {print $NF; exit}' "$log")
  libs=$(awk '/startup: libraries mapped at the first frame/ {print $NF; exit}' "$log")
  [ -n "$s" ] && [ -n "$p" ] && [ -n "$libs" ] || die "run $1: no startup lines in the app's log: $(tail -5 "$log")"
  echo "$((s - start)) $((p - start)) $libs"
}

start_once 0 >/dev/null  # learns the mapped files; not counted
start_once bare-0 "$bare" >/dev/null
if [ "$mode" = cold ]; then
  make_copies
  start_once 0 >/dev/null  # with the copies: what they map in turn
  start_once bare-0 "$bare" >/dev/null
fi
shown=()
painted=()
libraries=()
cached=()
bare_painted=()
for run in $(seq 1 "$runs"); do
  [ "$mode" = cold ] && cached+=("$(evict)")
  read -r s p libs < <(start_once "$run")
  [ -n "${libs:-}" ] || exit 1  # start_once said why
  shown+=("$s")
  painted+=("$p")
  libraries+=("$libs")
  [ "$mode" = cold ] && evict >/dev/null
  read -r s p libs < <(start_once "bare-$run" "$bare")
  [ -n "${libs:-}" ] || exit 1
  bare_painted+=("$p")
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : int((a[NR/2] + a[NR/2+1]) / 2)}'; }
echo "start_time: $runs $mode starts of $app"
echo "  window shown:  median $(median "${shown[@]}") ms  (runs: ${shown[*]})"
echo "  first frame:   median $(median "${painted[@]}") ms  (runs: ${painted[*]})"
echo "  libraries:     median $(median "${libraries[@]}") at the first frame  (runs: ${libraries[*]})"
app_median=$(median "${painted[@]}")
bare_median=$(median "${bare_painted[@]}")
echo "  bare Qt window, its first frame at median $bare_median ms  (runs: ${bare_painted[*]})"
echo "  first frame over the bare window's: $(awk -v a="$app_median" -v b="$bare_median" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}')"
[ "$mode" = warm ] || echo "  still cached:  median $(($(median "${cached[@]}") / 1024)) kB of the evicted files when a run began"
