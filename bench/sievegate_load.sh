#!/usr/bin/env bash
# Sievegate when its own core is the limit, on a real TUN device in a network
# namespace made here (nothing touches this machine's DNS), the daemon pinned
# to one core under the unit's descriptor limit, with 1,000,000 blocked names:
#
# 1. Good names during a random-subdomain flood over many slow zones: 20,000
#    q/s, each flood name in a zone of its own, whose servers answer after
#    1.5 s. Good names in known domains and, apart, each in a new domain, at
#    100 q/s for 10 s each. Goal: >= 99 % NOERROR, p99 <= 60 ms, both.
# 2. A list saved over the control socket (a million names and one new one,
#    as the app saves it) while 40,000 q/s of listed names and 40,000 q/s of
#    forwarded ones keep the core busy: when its reply comes, and when the new
#    name first gets NXDOMAIN; then a save of two names sent 0.2 s after
#    another million-name one. Goals: a reply within 2 s, in force by then,
#    and the small save's reply within 2 s too.
#
# 3. Good names during floods from many ports of one other program (uid
#    nobody): 1k, 2k, 10k and 20k q/s from a fixed set of 8, 64, 256 and
#    1,024 ports, and from a fresh socket for each datagram, closed right
#    after it is sent (an owner the kernel can no longer tell), of names in
#    recently answered slow zones, of never-answered names each in a domain
#    and top-level zone of its own, and of both. Good names in known and in
#    new domains at 100 q/s for 5 s each row. Goal: >= 99 % NOERROR, p99 <=
#    60 ms, in every row (the worst row is printed last).
# 4. Good names during floods of never-answered names spread over 1 (another
#    uid), 4, 16 and 64 uids (16 ports each, 20,000 q/s in all), each an
#    account, and from one socket of the good names' own uid. Goal: >= 99 %
#    NOERROR in every row.
# 6. Good names during floods from 1,000 subordinate uids of one account
#    (nobody, under unshare --user --map-auto; one process, a socket made as
#    each uid) at 2,000 and 20,000 q/s: one account is one sender. Goal:
#    >= 99 % NOERROR in every row. Where no account holds 1,001 subordinate
#    uids, the script runs in a mount namespace of its own whose /etc/subuid
#    and /etc/subgid give nobody a range (this machine's files are untouched).
# 7. Good names while a lookup of their own uid that nobody answers waits all
#    along (the next asked once the last got its SERVFAIL), during floods of
#    never-answered names spread over 128, 200, 240, 280 and 300 accounts (4
#    ports each, 20,000 q/s in all), and over 64 accounts with 4 of them at
#    50 times the others' rate and 300 with 10 at 30 times. Goal: >= 99 %
#    NOERROR in every row.
# The floods of 3, 4, 6 and 7 come from the namespace tests' flood program
# (sievegate-local-flood, built with the tests): unlike dnsperf, it can send
# each datagram from a socket of its own, and it forks a process per uid.
# 5. Ordinary TCP queries (20 a second, each on a connection of its own)
#    while two clients (bench/sievegate_tcp_churn, uid nobody) open and reset
#    connections as fast as they can for 20 s, and during a burst of 2,000
#    connects a second held idle for a second each. Goal: >= 99 % answered.
#
#   sudo bench/sievegate_load.sh [path/to/vantry or path/to/sievegate]
# (scripts/bench gives the app's path: the daemon is built beside it.)
# The list goes in over the control socket, as the app saves it, first on a
# quiet core.
# Settings (environment): NAMES (1000000), DAEMON_CPU (the core this script
# is pinned to, else 2), UPSTREAM_CPUS (the next two cores), DNSPERF_CPUS
# (the four after them), FLOOD_RATE (20000), FORWARDED_RATE (40000),
# SLOW_DELAY seconds (1.5), PORT_RATES ("1000 2000 10000 20000"), PORT_COUNTS
# ("fresh 8 64 256 1024": fresh, a socket a datagram), UID_SPREADS ("1 4 16 64"), SPREAD_RATE (20000),
# WAITING_SPREADS (section 7's rows, "128 200 240 280 300 64:4:50 300:10:30": accounts[:quick ones:their
# rate's multiple]), CHURN_RATE (each churning client's connects a second;
# 0, the default: as fast as the daemon takes them), SECTIONS (the numbered parts to run: "flood save ports
# spread tcp accounts waiting"), CHURN (the connect churn client; else bench/sievegate_tcp_churn of
# the daemon's build), FLOOD (the flood program; else
# tests/extension/sievegate-local-flood of the daemon's build).
set -euo pipefail

# The spread floods' uids (61001 on) are accounts of their own, and for
# section 6 an account holds 1,001 subordinate uids and gids: where this
# machine's files do not say so, the script runs in a mount namespace of its
# own whose /etc is an overlay of this machine's with a password file that
# adds those accounts and subuid and subgid files that give nobody a range
# (this machine's files are untouched). An overlay over the whole folder,
# not a file bound over each: another program's useradd writes a new file
# and renames it in, which would leave such a bind behind.
if [ -z "${SIEVEGATE_LOAD_ETC:-}" ]; then
  etc="$(mktemp -d)"
  chmod 755 "$etc"
  mkdir "$etc/upper" "$etc/work"
  chmod 755 "$etc/upper"
  changed=""
  if ! getent passwd 61001 >/dev/null; then
    { cat /etc/passwd; for u in $(seq 61001 61300); do echo "spread$u:x:$u:$u::/nonexistent:/usr/sbin/nologin"; done; } > "$etc/upper/passwd"
    changed=1
  fi
  owner="$(awk -F: '$3 >= 1001 && $1 != "root" { print $1; exit }' /etc/subuid 2>/dev/null || true)"
  if [ -z "$owner" ] || ! awk -F: -v o="$owner" '$1 == o && $3 >= 1001 { found = 1 } END { exit !found }' /etc/subgid; then
    owner=nobody
    echo "nobody:300000:65536" > "$etc/upper/subuid"
    cp "$etc/upper/subuid" "$etc/upper/subgid"
    changed=1
  fi
  if [ -n "$changed" ]; then
    chmod 644 "$etc/upper"/*
    # Overlay options are split at commas and colons: the folder's escaped.
    escaped="$(printf '%s' "$etc" | sed 's/[\\,:]/\\&/g')"
    exec env SIEVEGATE_LOAD_ETC=1 SIEVEGATE_LOAD_RANGE="$owner" unshare --mount --propagation private sh -c \
      'mount -t overlay overlay -o "lowerdir=/etc,upperdir=$0/upper,workdir=$0/work" /etc && exec "$@"' \
      "$escaped" "$0" "$@"
  fi
  export SIEVEGATE_LOAD_RANGE="$owner"
fi

here="$(cd "$(dirname "$0")/.." && pwd)"
bench_name=sievegate_load
. "$here/bench/sievegate_bench_setup.sh"
bench_daemon_path "${1:-$here/build-release/extension/sievegate}"
names="${NAMES:-1000000}"
daemon_cpu="${DAEMON_CPU:-$(bench_pinned_cpu)}"
ncpu="$(nproc --all)"
upstream_cpus="${UPSTREAM_CPUS:-$(( (daemon_cpu + 1) % ncpu )),$(( (daemon_cpu + 2) % ncpu ))}"
dnsperf_cpus="${DNSPERF_CPUS:-$(( (daemon_cpu + 3) % ncpu )),$(( (daemon_cpu + 4) % ncpu )),$(( (daemon_cpu + 5) % ncpu )),$(( (daemon_cpu + 6) % ncpu ))}"
flood_rate="${FLOOD_RATE:-20000}"
forwarded_rate="${FORWARDED_RATE:-40000}"
slow_delay="${SLOW_DELAY:-1.5}"
churn_rate="${CHURN_RATE:-0}"

bench_require "a network namespace, a TUN device" ip dnsperf dnsmasq dig taskset awk python3 setpriv
[ -x "$sievegate" ] || die "no sievegate binary at $sievegate"
# The connect churn of the TCP rows, built with the benchmarks beside the daemon.
churn="${CHURN:-$(dirname "$(dirname "$sievegate")")/bench/sievegate_tcp_churn}"
[ -x "$churn" ] || die "no connect churn client at $churn (ninja sievegate_tcp_churn)"
flood="${FLOOD:-$(dirname "$(dirname "$sievegate")")/tests/extension/sievegate-local-flood}"
[ -x "$flood" ] || die "no flood program at $flood (ninja sievegate-local-flood)"

bench_work sievegate-load
ns="sgload-$$"
# Everything but the daemon runs off its core.
taskset -pc "$upstream_cpus,$dnsperf_cpus" $$ >/dev/null

echo "== $names blocked names in $work; daemon on core $daemon_cpu, upstream on $upstream_cpus, clients on $dnsperf_cpus"
awk -v count="$names" -v work="$work" "$bench_names_awk"'
  BEGIN {
    names_init()
    json = work "/blockset.json"; list = work "/blocked.list"
    printf "{\"adultFilterEnabled\":false,\"vpnFilterEnabled\":false,\"enabledBundleIds\":[],\"customDomains\":[" > json
    kept = 0
    while (kept < count) {
      n = bare_name("")
      if (n in seen) continue
      seen[n] = 1
      printf "%s\"%s\"", (kept ? "," : ""), n > json
      print n > list
      if (kept < 100000) print n " A" > (work "/blocked.queries")
      kept++
    }
    print "],\"monasteryAllowlist\":[],\"lockDelaySeconds\":0,\"pendingEdits\":[]}" > json
    for (i = 0; i < 100000; i++) print word() i ".open.example A" > (work "/forwarded.queries")
    # Each flood name in a zone of its own, never asked twice in a run.
    for (i = 0; i < 800000; i++) print word() ".z" i ".test A" > (work "/flood.queries")
    # The many-ports floods: names in 4,000 slow zones answered beforehand,
    # never-answered names each in a domain and top-level zone of its own, both.
    for (i = 0; i < 4000; i++) print "warm.zz" i ".test A" > (work "/warm.queries")
    for (i = 0; i < 200000; i++) {
      slow = word() i ".zz" int(rand() * 4000) ".test A"; silent = "w.d" i ".t" i " A"
      print slow > (work "/flood-slow.queries"); print silent > (work "/flood-silent.queries")
      print (i % 2 ? slow : silent) > (work "/flood-both.queries")
    }
  }'

bench_namespace "$ns"
# The upstream: answers at once, except the flood's zones (.test), sent on to
# servers that answer after $slow_delay s.
ip netns exec "$ns" taskset -c "$upstream_cpus" python3 "$here/bench/dns_probe.py" slow-upstream 5301 "$slow_delay" &
pids+=($!)
# Names of other zones go to servers that never answer; the good names' zone answers at once.
ip netns exec "$ns" taskset -c "$upstream_cpus" python3 "$here/bench/dns_probe.py" silent-upstream 5303 &
pids+=($!)
bench_catchall=--server=/#/127.0.0.1#5303
bench_upstream "$ns" "$upstream_cpus" --address=/example/192.0.2.7 --server=/test/127.0.0.1#5301 \
  --dns-forward-max=100000 --query-port=5302

bench_sievegate "$ns" "$daemon_cpu" sgload0
bench_wait_for "$ns" 10.13.37.1 probe.example
# The list goes in as the app saves it, the machine quiet.
quiet_save="$(ip netns exec "$ns" python3 "$here/bench/dns_probe.py" save "$work/control.sock" 10.13.37.1 \
  "$work/blocked.list" first-blocked-name.example)"
ip netns exec "$ns" dig @10.13.37.1 "$(head -n 1 "$work/blocked.list")" +time=2 +tries=1 | grep -q "status: NXDOMAIN" ||
  die "the first blocked name is not blocked"
ip netns exec "$ns" dig @10.13.37.1 check.z0.test +time=4 +tries=1 | grep -q "status: NOERROR" ||
  die "the slow zones do not answer"

probe() { ip netns exec "$ns" python3 "$here/bench/dns_probe.py" latency 10.13.37.1 "$@"; }
# The floods and the connect churn come from another program (uid nobody).
chmod 755 "$work"
as_other() { ip netns exec "$ns" setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
# The flood program where every uid may run it. It stops at its --seconds:
# its standard input (which it also stops on closing) is a pipe held open.
install -m 755 "$flood" "$work/local-flood"
mkfifo "$work/hold"
exec 9<>"$work/hold"
flood_for() {  # seconds, flood program arguments...
  local seconds="$1"
  shift
  "$@" --seconds "$seconds" <&9
}
# A flood's rate from its "sent N" over SECONDS, for its log.
flood_sent() { awk -v s="$1" '/^sent / { sent += $2 } END { printf "%d", sent / s }' "$2"; }
# The same said of an 8 s flood, which must have sent.
flood_report() {
  local sent
  sent="$(flood_sent 8 "$1")"
  [ "$sent" -gt 0 ] || die "the flood did not send: $(head -c 500 "$1")"
  echo "  (the flood sent $sent q/s)"
}
section() { [[ " ${SECTIONS:-flood save ports spread tcp accounts waiting} " == *" $1 "* ]]; }
cpu_seconds() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$sg_pid/stat"; }
# "p50 p99 max unanswered servfail" of RATE a second for SECONDS: the share NOERROR, the p99.
judged() {  # label, seconds, rate, probe output[, what counts: NOERROR]
  local what="${5:-NOERROR}"
  set -- "$1" "$2" "$3" $4
  awk -v label="$1" -v total="$(( $2 * $3 ))" -v p99="$5" -v lost="$7" -v servfail="$8" -v what="$what" 'BEGIN {
    printf "%s: %.1f %% %s, p99 %s ms (%d unanswered, %d SERVFAIL of %d)\n", label,
      100 * (total - lost - servfail) / total, what, p99, lost, servfail, total }'
}

if section flood; then
  echo "== good names during $flood_rate q/s of names in slow zones of their own"
  quiet="$(probe 5 100)"
  ip netns exec "$ns" dnsperf -s 10.13.37.1 -d "$work/flood.queries" -l 26 -Q "$flood_rate" -c 64 -T 2 \
    -q 40000 -t 2 > "$work/flood.log" 2>&1 &
  flood_pid=$!
  sleep 3
  before="$(cpu_seconds)"
  known="$(probe 10 100)"
  new="$(probe 10 100 new-domains)"
  flood_cpu="$(awk -v b="$before" -v a="$(cpu_seconds)" 'BEGIN { printf "%.0f", (a - b) * 5 }')"
  wait "$flood_pid" || true
  sent="$(awk '/Queries sent:/ { print int($3 / 26) }' "$work/flood.log")"
  echo "good names alone (p50 p99 max unanswered servfail): $quiet"
  judged "slow-zone flood at $sent q/s: known domains" 10 100 "$known"
  judged "slow-zone flood at $sent q/s: new domains" 10 100 "$new"
  echo "  (daemon CPU $flood_cpu % of its core; flood $(grep -o 'Response codes:.*' "$work/flood.log" || echo 'no answers'))"
fi

if section save; then
  echo "== a list saved while $((40000 + forwarded_rate)) q/s keep the core busy"
  sleep 3  # the flood's last answers
  ip netns exec "$ns" dnsperf -s 10.13.37.1 -d "$work/blocked.queries" -l 40 -Q 40000 -c 16 -T 2 -q 2000 -t 1 \
    > "$work/listed.log" 2>&1 &
  listed_pid=$!
  ip netns exec "$ns" dnsperf -s 10.13.37.1 -d "$work/forwarded.queries" -l 40 -Q "$forwarded_rate" -c 16 -T 2 -q 2000 -t 1 \
    > "$work/forwarded.log" 2>&1 &
  forwarded_pid=$!
  sleep 3
  before="$(cpu_seconds)"
  save_started="$(date +%s.%N)"
  saved="$(ip netns exec "$ns" python3 "$here/bench/dns_probe.py" save "$work/control.sock" 10.13.37.1 \
    "$work/blocked.list" newly-blocked-name.example "$sg_pid")"
  save_cpu="$(awk -v b="$before" -v a="$(cpu_seconds)" -v s="$save_started" -v e="$(date +%s.%N)" 'BEGIN {
    printf "%.0f", 100 * (a - b) / (e - s) }')"
  # A small save sent on a connection of its own while a large one is on its way.
  behind="$(ip netns exec "$ns" python3 "$here/bench/dns_probe.py" small-after-large "$work/control.sock" 10.13.37.1 \
    "$work/blocked.list" small-save-name.example)"
  kill -INT "$listed_pid" "$forwarded_pid" 2>/dev/null || true
  wait "$listed_pid" "$forwarded_pid" 2>/dev/null || true
  answered() { awk '/Queries per second:/ { printf "%d", $4 }' "$1"; }
  set -- $saved
  reply_ms="$2"; in_force_ms="$4"; save_work_ms="$6"
  [ "$in_force_ms" != - ] || die "the saved name never got NXDOMAIN ($saved)"
  echo "save on a quiet core (ms from the send): $quiet_save"
  awk -v r="$reply_ms" -v f="$in_force_ms" -v cpu="$save_cpu" 'BEGIN {
    after = f - r; if (after < 0) after = 0
    printf "save under load: reply after %d ms, NXDOMAIN after %d ms, in force %d ms after its reply (daemon CPU %s %% of its core meanwhile)\n", r, f, after, cpu }'
  awk -v w="$save_work_ms" -v r="$reply_ms" 'BEGIN {
    printf "save under load: its own work %d ms of CPU (the control and utility threads from the send to the reply), %.0f %% of the time to its reply\n", w, (r > 0 ? 100 * w / r : 0) }'
  set -- $behind
  echo "small save 0.2 s behind a large one: reply after $(awk -v s="$4" 'BEGIN { printf "%d", s - 200 }') ms, NXDOMAIN after $(awk -v f="$6" 'BEGIN { if (f == "-") print "never"; else printf "%d ms", f - 200 }'), the large one's reply after $2 ms"
  echo "  (load answered meanwhile: listed $(answered "$work/listed.log") q/s, forwarded $(answered "$work/forwarded.log") q/s; the daemon may run on $(awk '/Cpus_allowed_list/ { print $2 }' "/proc/$sg_pid/status"))"
  grep -q "FAIL-OPEN" "$work/sievegate.log" && die "the daemon failed open"
  kill -0 "$sg_pid" 2>/dev/null || die "the daemon ended"
fi

# Good names, known and new domains side by side, while the flood runs (its
# processes given): one row each in $rows under the label.
probe_during() {
  local label="$1"
  shift
  sleep 2
  probe 5 100 > "$work/known.out" &
  local known_pid=$!
  probe 5 100 new-domains > "$work/new.out"
  wait "$known_pid"
  wait "$@" || true
  judged "$label: known domains" 5 100 "$(cat "$work/known.out")" | tee -a "$rows"
  judged "$label: new domains" 5 100 "$(cat "$work/new.out")" | tee -a "$rows"
}

# The worst share and the slowest p99 over a section's rows, for known and new domains.
worst_rows() {
  for which in known new; do
    awk -v which="$which" -v title="$1" '$0 ~ (": " which " domains: ") {
        split($0, a, ": " which " domains: "); split(a[2], f, " ")
        share = f[1] + 0; p99 = (f[5] == "-" ? 1e9 : f[5] + 0)
        if (!seen || share < worst) worst = share
        if (!seen || p99 > slowest) slowest = p99
        seen = 1 }
      END { printf "%s, worst row: %s domains: %.1f %% NOERROR, p99 %s ms\n", title, which, worst,
        (slowest >= 1e9 ? "-" : slowest) }' "$2"
  done
}

if section ports; then
  echo "== good names during floods from many ports of one other program"
  sleep 3  # the last section's load ends
  chmod 644 "$work"/flood-*.queries
  # The slow zones answered once, so their domains count as answered (slowly).
  ip netns exec "$ns" dnsperf -s 10.13.37.1 -d "$work/warm.queries" -n 1 -Q 2000 -c 8 -q 4000 -t 5 > "$work/warm.log" 2>&1
  rows="$work/many-ports.rows"
  : > "$rows"
  for kind in slow silent both; do
    for ports in ${PORT_COUNTS:-fresh 8 64 256 1024}; do
      for rate in ${PORT_RATES:-1000 2000 10000 20000}; do
        if [ "$ports" = fresh ]; then
          how=(fresh); what="a fresh socket a datagram"
        else
          how=(ports --ports "$ports"); what="$ports ports"
        fi
        flood_for 8 as_other "$work/local-flood" "${how[@]}" --rate "$rate" --names "$work/flood-$kind.queries" \
          > "$work/many.log" 2>&1 &
        flood_pid=$!
        probe_during "many ports ($kind flood, $what, $rate q/s)" "$flood_pid"
        echo "  (flood sent $(flood_sent 8 "$work/many.log") q/s as nobody)"
      done
    done
  done
  worst_rows "many ports" "$rows"
fi

if section spread; then
  echo "== good names during floods spread over many uids, and from a program of the same uid"
  sleep 3  # the last section's load ends
  chmod 644 "$work"/flood-*.queries
  rows="$work/spread.rows"
  : > "$rows"
  spread_rate="${SPREAD_RATE:-20000}"
  for uids in ${UID_SPREADS:-1 4 16 64} same; do
    if [ "$uids" = same ]; then
      # The probes' own uid (root), one socket flooding.
      how=(ports --ports 1)
      label="same uid as the good names (one socket, $spread_rate q/s)"
    else
      # A process for each uid, 16 ports each.
      how=(ports --ports 16 --uids "$uids" --first-uid 61001)
      label="uid spread ($uids uids x 16 ports, $spread_rate q/s)"
    fi
    flood_for 8 ip netns exec "$ns" "$work/local-flood" "${how[@]}" --rate "$spread_rate" > "$work/spread.log" 2>&1 &
    flood_pid=$!
    probe_during "$label" "$flood_pid"
    echo "  (the flood sent $(flood_sent 8 "$work/spread.log") q/s)"
  done
  worst_rows "uid spreads" "$rows"
fi

if section tcp; then
  echo "== ordinary TCP queries during connect churn and bursts"
  tcp_probe() { ip netns exec "$ns" python3 "$here/bench/dns_probe.py" tcp-latency 10.13.37.1 "$@"; }
  as_other "$churn" 10.13.37.1 20 "$churn_rate" > "$work/churn1.out" 2>> "$work/churn.log" &
  churn1=$!
  as_other "$churn" 10.13.37.1 20 "$churn_rate" > "$work/churn2.out" 2>> "$work/churn.log" &
  churn2=$!
  sleep 1
  churned="$(tcp_probe 18 20)"
  wait "$churn1" "$churn2"
  judged "tcp churn ($(( ($(cat "$work/churn1.out") + $(cat "$work/churn2.out")) / 20 )) connects/s by two clients): ordinary TCP queries" \
    18 20 "$churned" answered
  as_other "$churn" 10.13.37.1 12 2000 1 > "$work/burst.out" 2>> "$work/churn.log" &
  burst=$!
  sleep 1
  bursted="$(tcp_probe 10 20)"
  wait "$burst"
  judged "tcp burst ($(( $(cat "$work/burst.out") / 12 )) connects/s held 1 s): ordinary TCP queries" 10 20 "$bursted" answered
  grep -q "FAIL-OPEN" "$work/sievegate.log" && die "the daemon failed open"
  kill -0 "$sg_pid" 2>/dev/null || die "the daemon ended"
fi

if section accounts; then
  echo "== good names during floods from 1,000 subordinate uids of one account ($SIEVEGATE_LOAD_RANGE)"
  sleep 3  # the last section's load ends
  rows="$work/accounts.rows"
  : > "$rows"
  account_uid="$(id -u "$SIEVEGATE_LOAD_RANGE")"
  account_gid="$(id -g "$SIEVEGATE_LOAD_RANGE")"
  for rate in 2000 20000; do
    # Root inside the account's namespace is its first subordinate uid; the sockets take the next 1,000.
    flood_for 8 ip netns exec "$ns" setpriv --reuid="$account_uid" --regid="$account_gid" --clear-groups \
      unshare --user --map-auto --setuid 0 --setgid 0 -- "$work/local-flood" ports --ports 1 --socket-uids 1000 \
      --first-uid 1 --rate "$rate" > "$work/accounts.log" 2>&1 &
    flood_pid=$!
    probe_during "subordinate uids (1000 uids of one account, $rate q/s)" "$flood_pid"
    flood_report "$work/accounts.log"
  done
  worst_rows "subordinate uids" "$rows"
fi

if section waiting; then
  echo "== good names while one lookup of theirs nobody answers waits, during floods over hundreds of accounts"
  sleep 3  # the last section's load ends
  rows="$work/waiting.rows"
  : > "$rows"
  spread_rate="${SPREAD_RATE:-20000}"
  for spread in ${WAITING_SPREADS:-128 200 240 280 300 64:4:50 300:10:30}; do
    IFS=: read -r uids quick multiple <<< "$spread"
    how=(ports --ports 4 --uids "$uids" --first-uid 61001)
    label="one lookup waiting ($uids accounts x 4 ports"
    if [ -n "$quick" ]; then
      how+=(--heavy "$quick" --weight "$multiple")
      label="$label, $quick of them at ${multiple}x the others' rate"
    fi
    # The probes' own uid (root) asks a name nobody answers, the next once the last got its SERVFAIL.
    ip netns exec "$ns" bash -c 'i=0; while :; do dig @10.13.37.1 +tries=1 +time=8 "w$i.gone$$.silent" > /dev/null; i=$((i + 1)); done' &
    waiting_pid=$!
    flood_for 8 ip netns exec "$ns" "$work/local-flood" "${how[@]}" --rate "$spread_rate" > "$work/waiting.log" 2>&1 &
    flood_pid=$!
    probe_during "$label, $spread_rate q/s)" "$flood_pid"
    kill "$waiting_pid" 2>/dev/null || true
    wait "$waiting_pid" 2>/dev/null || true
    flood_report "$work/waiting.log"
  done
  worst_rows "one lookup waiting" "$rows"
fi
