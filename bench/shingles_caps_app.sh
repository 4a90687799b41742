#!/usr/bin/env bash
# The QA tool's answers at their caps in the running app: the real app under
# Xvfb in a temporary home with its own session bus, an unlocked keyring and
# the fake backend's developer account, signed in by the scripted sign-in test
# (-qaAuthTest, then the mailed link opened as the tester would), the QA tool's
# panel open, and the fake code host serving the item repository, its token in
# the key file (~/.shingles/config.json, as the config script writes it) and
# its address in VANTRY_GITHUB_API_URL. Per scenario the app signs in once; then
# a plain start, as a tester's next one, is read at rest (the sign-in page's
# video is not the QA tool's), and a start after it syncs with the token; once the host has
# answered the scenario's last request and the app is idle again, its peak
# memory (VmHWM of /proc/<pid>/status) is printed beside the one at rest and
# the machine's load. Goal: the peak under 200 MB.
#   tree     a tree answer a little under 64 MiB (kTreeAnswerMaxBytes)
#   folders  the same cap, every entry a file in an item folder of the queue
#            (shingles/queue/qNNNNNNNNN/<60 letters>), where the listing looks
#   item     an item file whose contents answer is at its cap
#   nine     nine 7 MB items listed, then the start after it (nine-restart)
#   picture  an item's picture sent without a length, opened in its sheet
#   pending  two new items at the caps a new item holds to (a description of
#            a million characters, steps up to the 8 MB item file) left
#            unpushed beside the state file a sync wrote; the start over them
#   older    two new items of 40,000,000 characters each in the pending file,
#            as an older build let them in past the item file's cap, beside the
#            state file a sync wrote: the start over them without the token
#            (older), then the start with it (older-push), which pushes neither
#
#   bench/shingles_caps_app.sh [build dir] [scenario...]
# Without scenario arguments, those in CAPS_SCENARIOS (words), else all.
# Settings (environment): SETTLE (5 seconds after signing in), SHOT (a folder:
# the screen at each peak as PNG), WRAP (a command the app runs under that
# keeps its process, as a wrapper ending in exec; heaptrack's own script does not).
set -u
here="$(cd "$(dirname "$0")/.." && pwd)"
build=$(realpath "${1:-$here/build}")
shift $(($# > 0 ? 1 : 0))
scenarios=("$@")
[ ${#scenarios[@]} -gt 0 ] || read -r -a scenarios <<<"${CAPS_SCENARIOS:-tree folders item nine picture pending older}"
app=$build/Vantry/vantry
backend=$build/tests/fakes/fake-backend
codehost=$build/tests/fakes/fake-code-host
settle=${SETTLE:-5}
support=$here/tests/support
die() { echo "shingles_caps_app: $*" >&2; exit 2; }
[ -x "$app" ] || die "no vantry binary at $app (ninja -C $build vantry)"
[ -x "$backend" ] || die "no fake backend at $backend (ninja -C $build fake-backend)"
[ -x "$codehost" ] || die "no fake code host at $codehost (ninja -C $build fake-code-host)"
command -v dbus-run-session >/dev/null || die "dbus-run-session is missing (bash scripts/setup installs it)"

. "$support/real-run.sh"
[ "${SHINGLES_CAPS_INSIDE:-}" = 1 ] || real_run_outside SHINGLES_CAPS_INSIDE "$0" "$build" "${scenarios[@]}"

# Inside the session bus: the keyring and the backend once, a code host per scenario.
trap real_run_cleanup EXIT
out=$(mktemp -d "$XDG_RUNTIME_DIR/shingles-caps.XXXXXX")
email=qa@vantry.test
token=ghp_capsbenchtoken  # of GitHub's form, as the panel expects of a token
real_run_keyring "$out/keyring.log"
real_run_backend "$out/backend.log" "$backend" --user "$email" qa-password --developer ||
  die "the fake backend did not start: $(tail -3 "$out/backend.log")"
export QT_QPA_PLATFORM=xcb
mib=$((1024 * 1024))

# An item file of about BYTES: short steps, as a long checklist would be.
item_file() { # id bytes [image]
  python3 - "$@" <<'PY'
import json, sys
id, size = sys.argv[1], int(sys.argv[2])
images = sys.argv[3:4]
item = {"id": id, "description": "Item " + id, "test_instructions": ["a"] * (size // 4), "results": [],
        "image_urls": images, "created_at": "2025-01-01T00:00:00.000Z", "updated_at": "2025-01-01T00:00:00.000Z",
        "platform": "linux"}
sys.stdout.write(json.dumps(item, separators=(",", ":")))
PY
}

# A tree answer of the service's form a little under 64 MiB; with "folders"
# every entry is a file in an item folder of the queue.
tree_answer() { # [folders]
  python3 - "$@" <<'PY'
import sys
cap = 64 * 1024 * 1024 - 512
hexid = lambda n: format(n, "x").rjust(40, "0")
folders = sys.argv[1:] == ["folders"]
parts = ['{"sha":"%s","url":"x","tree":[' % hexid(1)]
size, n = len(parts[0]), 0
while size < cap:
    path = "shingles/queue/q%09d/%s" % (n, "f" * 60) if folders else "assets/pictures/p%d.png" % n
    e = '{"path":"%s","mode":"100644","type":"blob","sha":"%s","size":123},' % (path, hexid(n + 2))
    parts.append(e); size += len(e); n += 1
parts[-1] = parts[-1][:-1]
parts.append('],"truncated":false}')
sys.stdout.write("".join(parts))
PY
}

# The pending file beside a state file: two new items at the caps, not pushed.
pending_file() { # path
  python3 - "$1" <<'PY'
import json, sys
cap = 8 * 1024 * 1024
records = {}
for id in ("pending-a", "pending-b"):
    item = {"id": id, "description": "step " * 200000, "test_instructions": [], "results": [], "image_urls": [],
            "created_at": "2025-01-01T00:00:00.000Z", "updated_at": "2025-01-01T00:00:00.000Z", "platform": "linux"}
    room = cap - len(json.dumps(item, separators=(",", ":"))) - 64
    item["test_instructions"] = ["a"] * (room // 4)
    records[id] = {"shingle": item, "folder": "agent", "deleted": False, "remoteFolders": [],
                   "dirty": {"json": True, "mediaFilenames": [], "queuedAt": "2025-01-01T00:00:00Z", "attempts": 0}}
with open(sys.argv[1], "w") as f:
    json.dump({"records": records, "version": 1}, f, separators=(",", ":"))
PY
}

# The pending file an older build wrote: two new items of 40,000,000
# characters, past the item file's cap (no check held them back then).
older_pending_file() { # path
  python3 - "$1" <<'PY'
import json, sys
records = {}
for id in ("older-a", "older-b"):
    item = {"id": id, "description": "x" * 40000000, "test_instructions": [], "results": [], "image_urls": [],
            "created_at": "2025-01-01T00:00:00.000Z", "updated_at": "2025-01-01T00:00:00.000Z", "platform": "linux"}
    records[id] = {"shingle": item, "folder": "agent", "deleted": False, "remoteFolders": [],
                   "dirty": {"json": True, "mediaFilenames": [], "queuedAt": "2025-01-01T00:00:00Z", "attempts": 0}}
with open(sys.argv[1], "w") as f:
    json.dump({"records": records, "version": 1}, f, separators=(",", ":"))
PY
}

vmhwm() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
vmrss() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
# Until the app has used no CPU time over a whole second (the sheet idles under 1 %).
await_idle() {
  local before after
  before=$(ticks "$1")
  for _ in $(seq 300); do
    sleep 1
    after=$(ticks "$1" 2>/dev/null) || return 1
    [ "$after" -le $((before + 1)) ] && return 0
    before=$after
  done
  return 1
}

# Starts the app in the scenario's home and leaves apid set; with "signin" it
# runs the scripted sign-in (which signs out first and shows the sign-in page
# with its video) and opens the mailed link. Any other start is the plain one a
# tester makes, signed in from before.
start_app() { # name [signin]
  local name=$1
  if [ "${2:-}" = signin ]; then
    # Only a mail sent after this start counts (each home signs in anew).
    local mails link
    mails=$(wc -l <"$out/backend.log")
    ${WRAP:-} "$app" -qaAuthTest >"$out/$name.app.log" 2>&1 &
    apid=$!
    real_run_pids+=($apid)
    link=$(real_run_mailed_link 300 "$out/backend.log" "$email" "$mails") ||
      die "no magic-link mail within 5 minutes; app log: $(tail -5 "$out/$name.app.log")"
    "$app" "$link" >"$out/$name.link.log" 2>&1
    real_run_await_signed_in || die "the app did not sign in; app log: $(tail -5 "$out/$name.app.log")"
  else
    ${WRAP:-} "$app" >"$out/$name.app.log" 2>&1 &
    apid=$!
    real_run_pids+=($apid)
  fi
  sleep "$settle"
  await_idle "$apid" || die "$name: the app never went idle"
  kill -0 "$apid" 2>/dev/null || die "$name: the app ended early; app log: $(tail -5 "$out/$name.app.log")"
}

stop_app() {
  kill "$apid" 2>/dev/null
  wait "$apid" 2>/dev/null
}

# Starts the fake code host over a seed folder with extra arguments; sets hostlog.
start_host() { # name seed-folder [args...]
  local name=$1 seed=$2
  shift 2
  hostlog=$out/$name.host.log
  "$codehost" --token "$token" --seed "$seed" "$@" >"$hostlog" 2>&1 &
  real_run_pids+=($!)
  real_run_await 120 "$hostlog" '^export VANTRY_GITHUB_API_URL=' >/dev/null || die "$name: the code host did not start: $(tail -3 "$hostlog")"
  export VANTRY_GITHUB_API_URL=$(sed -n 's/^export VANTRY_GITHUB_API_URL=//p' "$hostlog")
}

# A fresh home for the scenario (signed out, no token, no caches); the
# keyring's folder stays, or the running keyring asks for a new one's password.
fresh_home() {
  find "$HOME" -mindepth 1 -maxdepth 1 ! -name .local -exec rm -rf {} +
  find "$HOME/.local" -mindepth 1 -maxdepth 1 ! -name share -exec rm -rf {} + 2>/dev/null
  find "$XDG_DATA_HOME" -mindepth 1 -maxdepth 1 ! -name keyrings -exec rm -rf {} + 2>/dev/null
  mkdir -p "$XDG_CONFIG_HOME/vantry" "$HOME/.shingles"
  printf '{"qa_test_account_email":"%s","shingles.panelOpen":true}\n' "$email" >"$XDG_CONFIG_HOME/vantry/defaults.json"
}

# The tester's token, as the config script leaves it; the sheet's sync is then started by a new start.
give_token() {
  printf '{"github_pat":"%s"}\n' "$token" >"$HOME/.shingles/config.json"
  chmod 600 "$HOME/.shingles/config.json"
}

# The peak since the start beside the figures at rest: its high-water mark then and
# what it held then (the start's own peak is most of the first).
report() { # name rest-peak-kib rest-resident-kib peak-kib
  local load verdict now
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  now=$(vmrss "$apid")
  verdict=$(awk -v p="$4" 'BEGIN { print (p * 1024 < 200 * 1000 * 1000) ? "under 200 MB" : "OVER 200 MB" }')
  awk -v n="$1" -v r="$2" -v rr="$3" -v p="$4" -v now="$now" -v v="$verdict" -v load="$load" 'BEGIN {
    printf "%-13s at rest: peak %6.1f MiB, resident %6.1f MiB; with the answer: peak %6.1f MiB (%.1f MB, %+.1f MiB over resident at rest), resident after %6.1f MiB  %s  (load %s)\n",
      n, r / 1024, rr / 1024, p / 1024, p * 1.024 / 1000, (p - rr) / 1024, now / 1024, v, load
  }'
  if [ -n "${SHOT:-}" ] && command -v xwd >/dev/null; then
    mkdir -p "$SHOT"
    xwd -root -silent -out "$out/screen.xwd" && python3 "$here/tests/Vantry/Alarms/real-run/xwd2png.py" "$out/screen.xwd" "$SHOT/$1.png"
  fi
}

# The app's figure at rest (a plain start signed in, panel open, no token) in this home, then
# a start with the token whose sync ends with the host's line PATTERN.
# Leaves the figures at rest in rest and resident.
measure_sync() { # name pattern
  local name=$1 pattern=$2 peak
  start_app "$name-signin" signin
  stop_app
  start_app "$name-rest"
  rest=$(vmhwm "$apid")
  resident=$(vmrss "$apid")
  stop_app
  give_token
  start_app "$name"
  real_run_await 600 "$hostlog" "$pattern" >/dev/null || die "$name: no '$pattern' from the code host; app log: $(tail -5 "$out/$name.app.log")"
  await_idle "$apid" || die "$name: the app never went idle after the sync"
  kill -0 "$apid" 2>/dev/null || die "$name: the app ended during the sync; app log: $(tail -5 "$out/$name.app.log")"
  peak=$(vmhwm "$apid")
  report "$name" "$rest" "$resident" "$peak"
}

for scenario in "${scenarios[@]}"; do
  seed=$out/$scenario.seed
  mkdir -p "$seed/shingles/agent/small"
  item_file small 16 >"$seed/shingles/agent/small/shingle.json"
  fresh_home
  case $scenario in
    tree)
      tree_answer >"$out/tree.json"
      start_host tree "$seed" --answer "git/trees/=$out/tree.json"
      measure_sync tree ' GET /repos/[^ ]*/git/trees/[^ ]* -> 200$'
      ;;
    folders)
      tree_answer folders >"$out/folders.json"
      start_host folders "$seed" --answer "git/trees/=$out/folders.json"
      measure_sync folders ' GET /repos/[^ ]*/git/trees/[^ ]* -> 200$'
      ;;
    item)
      # The largest item file whose contents answer stays under the cap.
      mkdir -p "$seed/shingles/agent/big"
      item_file big $((8 * mib * 60 / 61 * 98 / 100)) >"$seed/shingles/agent/big/shingle.json"
      start_host item "$seed" --contents-limit $((16 * mib))
      measure_sync item ' GET /repos/[^ ]*/contents/shingles/agent/big/shingle.json[^ ]* -> 200$'
      ;;
    nine)
      for i in $(seq 0 8); do
        mkdir -p "$seed/shingles/human/large$i"
        item_file "large$i" 7000000 >"$seed/shingles/human/large$i/shingle.json"
      done
      start_host nine "$seed" --contents-limit $((16 * mib))
      measure_sync nine ' GET /repos/[^ ]*/contents/shingles/human/large8/shingle.json[^ ]* -> 200$'
      stop_app
      # The start after it, over the state file that sync wrote.
      start_app nine-restart
      report nine-restart "$rest" "$resident" "$(vmhwm "$apid")"
      ;;
    picture)
      mkdir -p "$seed/shingles/agent/pic"
      item_file pic 16 shot.png >"$seed/shingles/agent/pic/shingle.json"
      printf '\x89PNG' >"$seed/shingles/agent/pic/shot.png"
      start_host picture "$seed" --no-length "git/blobs/=$((1024 * mib))"
      measure_sync picture ' GET /repos/[^ ]*/git/trees/[^ ]* -> 200$'
      # The item's sheet fetches its picture: the Agent tab, then its only row
      # (where the panel draws them in the 1280x1024 screen).
      command -v xdotool >/dev/null || die "picture: xdotool is missing"
      xdotool mousemove 326 233 click 1 && await_idle "$apid"
      xdotool mousemove 100 271 click 1
      real_run_await 120 "$hostlog" ' GET /repos/[^ ]*/git/blobs/' >/dev/null || die "picture: the sheet did not ask for the picture"
      await_idle "$apid" || die "picture: the app never went idle after the picture"
      report picture-sheet "$rest" "$resident" "$(vmhwm "$apid")"
      ;;
    pending)
      # A sync writes the state file; beside it the two unpushed items, and
      # without the token nothing is pushed at the start over them.
      start_host pending "$seed"
      measure_sync pending-sync ' GET /repos/[^ ]*/git/trees/[^ ]* -> 200$'
      stop_app
      state=$(find "$HOME" "${XDG_DATA_HOME:-$HOME/.local/share}" -name 'shingles-state-*.json' ! -name '*.pending.json' 2>/dev/null | head -1)
      [ -n "$state" ] || die "pending: the sync wrote no state file"
      pending_file "${state%.json}.pending.json"
      rm -f "$HOME/.shingles/config.json"
      start_app pending
      [ "$(find "$(dirname "$state")" -name 'shingles-state-*.pending.json' | wc -l)" -ge 1 ] || die "pending: the start dropped the pending file"
      report pending "$rest" "$resident" "$(vmhwm "$apid")"
      ;;
    older)
      start_host older "$seed"
      measure_sync older-sync ' GET /repos/[^ ]*/git/trees/[^ ]* -> 200$'
      stop_app
      state=$(find "$HOME" "${XDG_DATA_HOME:-$HOME/.local/share}" -name 'shingles-state-*.json' ! -name '*.pending.json' 2>/dev/null | head -1)
      [ -n "$state" ] || die "older: the sync wrote no state file"
      older_pending_file "${state%.json}.pending.json"
      rm -f "$HOME/.shingles/config.json"
      start_app older
      report older "$rest" "$resident" "$(vmhwm "$apid")"
      stop_app
      for id in older-a older-b; do
        [ "$(stat -c %s "${state%.json}.too-large/$id.json" 2>/dev/null || echo 0)" -gt 40000000 ] ||
          die "older: the text of $id is not in ${state%.json}.too-large/$id.json"
      done
      give_token
      # Its listing (a 304 for the tree it keeps, or a 200), then its push pass.
      listing=' GET /repos/[^ ]*/git/trees/[^ ]* -> [0-9]*$'
      pulls=$(grep -c "$listing" "$hostlog")
      start_app older-push
      for _ in $(seq 600); do
        [ "$(grep -c "$listing" "$hostlog")" -gt "$pulls" ] && break
        sleep 0.5
      done
      [ "$(grep -c "$listing" "$hostlog")" -gt "$pulls" ] || die "older-push: the start with the token listed nothing"
      await_idle "$apid" || die "older-push: the app never went idle after the sync"
      ! grep -q 'PUT /repos/[^ ]*/contents/[^ ]*older-' "$hostlog" || die "older-push: an item past the cap was pushed"
      report older-push "$rest" "$resident" "$(vmhwm "$apid")"
      ;;
    *) die "no scenario $scenario (tree, folders, item, nine, picture, pending, older)" ;;
  esac
  stop_app
done
exit 0
