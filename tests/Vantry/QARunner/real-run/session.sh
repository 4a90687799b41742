#!/usr/bin/env bash
# Inside run.sh's session bus: the keyring, the fake backend and the app with
# both QA switches; the mailed link opened; screenshots every 0.75 s.
set -u
app=$1
backend=$2
out=$3
email=qa@vantry.test
. "$(cd "$(dirname "$0")" && pwd)/../../../support/real-run.sh"
trap real_run_cleanup EXIT
say() { echo "[$(date +%T.%N | cut -c1-12)] $*" | tee -a "$out/steps.log"; }

real_run_keyring "$out/keyring.log"
# The test account's address is a developer setting of the app.
mkdir -p "$XDG_CONFIG_HOME/vantry"
printf '{"%s":"%s"}\n' qa_test_account_email "$email" >"$XDG_CONFIG_HOME/vantry/defaults.json"

habit() {
  printf '{"id":"%s","user_id":"$USER","template_name":"%s","icon":"%s","color":"#BE8B5D","config_value":"%s",
    "verification_method_name":"Record a video","verification_method_icon":"video.fill",
    "verification_method_type":"video","is_completed_today":false,"streak":0,"created_at":"%s"}' \
    "$(cat /proc/sys/kernel/random/uuid)" "$1" "$2" "$3" "$(date -u +%Y-%m-%dT%H:%M:%SZ)"
}
real_run_backend "$out/backend.log" "$backend" --user "$email" qa-password \
  --row habits "$(habit Reading book.fill '20 min')" --row habits "$(habit Stretching figure.walk '10 min')" ||
  { say "the fake backend did not start"; exit 1; }
export QT_QPA_PLATFORM=xcb

"$app" -qaAuthTest -qaTour >"$out/app.log" 2>&1 &
apid=$!
real_run_pids+=($apid)
say "started vantry -qaAuthTest -qaTour ($apid)"

(
  for i in $(seq -w 0 59); do
    xwd -root -silent -out "$out/shot-$i.xwd"
    sleep 0.75
  done
) &
shots=$!
real_run_pids+=($shots)

link=$(real_run_mailed_link 300 "$out/backend.log" "$email") ||
  { say "no magic-link mail within 5 minutes; app log tail:"; tail -20 "$out/app.log"; exit 1; }
say "the fake backend mailed: $(grep '^mail to' "$out/backend.log" | head -1)"

# The tester opens the link from the inbox: the system starts vantry with it,
# which hands it to the running app.
"$app" "$link" >"$out/link.log" 2>&1
say "opened the mailed link (second start exit $?)"
signed_in=no
real_run_await_signed_in && signed_in=yes
say "signed in with the link: $signed_in"

wait "$shots"
say "screenshots taken; the tour has run"
kill -0 "$apid" 2>/dev/null || { say "the app ended early; log tail:"; tail -20 "$out/app.log"; exit 1; }
[ $signed_in = yes ]
