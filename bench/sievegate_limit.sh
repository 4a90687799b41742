#!/usr/bin/env bash
# Sievegate's blocked names against the physical limit and against dnsmasq,
# in one run, each on the same core of a network namespace made here
# (nothing touches this machine's DNS), driven by the same dnsperf (16
# clients, 500 queries outstanding) with names drawn from 1,000,000 blocked
# ones:
#   - a null responder behind a TUN device (bench/sievegate_null_responder:
#     the daemon's own packet flow and batching, each query turned into its
#     NXDOMAIN in place), whose absolute rate is printed: a slow null would
#     make the ratio easy;
#   - Sievegate on its TUN device, built as it ships (the package's flags:
#     dpkg-buildflags, as debian/rules builds it; SIEVEGATE names another);
#   - dnsmasq (the dnsmasq-base binary) on the namespace's loopback.
# Rates count only NOERROR and NXDOMAIN answers a second. Goal: Sievegate at
# least 4 times dnsmasq's rate. Its ratio to the null responder's rate (the
# worst round; each round's pair back to back, so a change in the machine's
# load meets both) is shown beside the range two equal null responders give
# (PAIR=null), not judged: on this machine that range is wider than the
# difference sought.
# Then the CPU each spends on an answer at a fixed offered rate (FIXED_RATE,
# 100,000 q/s, below both limits): the process's CPU seconds over a slice
# (/proc/PID/stat, every thread, user and system) over its answers then, in
# rounds of slices in turn, the pair's order swapped every slice and every
# round. Shown as Sievegate's over the null responder's, beside the same for
# two equals (PAIR=null), not judged.
#
#   sudo [taskset -c CORES] bench/sievegate_limit.sh [build folder, or path/to/vantry in one]
# (scripts/bench gives its build folder: the null responder is built there.)
# Pinned to a few cores (taskset -c 12-14), the script measures on the first
# and runs dnsperf on the others; each round waits for those cores to be
# quiet and prints how busy they were just before it. A round gives each of
# the two its DURATION in SLICES, in turn (null, Sievegate, Sievegate, null,
# ...): a shared machine's speed swings within seconds, and a pair measured
# ten seconds apart met different machines.
# Settings (environment): NAMES (1000000), DURATION seconds of each in a
# round (10; the fixed-rate rounds' too), SLICES (5), ROUNDS (3), FIXED_RATE
# (100000; 0 skips the fixed-rate rounds), DAEMON_CPU (the first core
# this script is pinned to, else 2), DNSPERF_CPUS (the other pinned cores,
# else the four cores after it), SIEVEGATE (a daemon binary; else one built
# as the package builds it, in build-shipped), PERF (a file: where `perf
# record -g` writes the daemon's slices of one more round, which counts for
# nothing; PERF_NULL the same for the null responder), QUIET_WAIT (the
# longest wait in seconds for quiet cores before a run: 120), PAIR (null: a
# second null responder takes Sievegate's place, routed as the daemon routes
# its tunnel, and no dnsmasq runs: the rounds then show how far this
# machine's noise moves the ratios of two equals; judged by no goal).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
given="${1:-$here/build-release}"
# A build folder (as scripts/bench gives it) or the app's path in one.
[ -d "$given" ] && build="$given" || build="$(dirname "$(dirname "$given")")"
null_responder="$build/bench/sievegate_null_responder"
bench_name=sievegate_limit
. "$here/bench/sievegate_bench_setup.sh"
names="${NAMES:-1000000}"
duration="${DURATION:-10}"
slices="${SLICES:-5}"
slice_seconds="$(awk -v d="$duration" -v n="$slices" 'BEGIN { printf "%g", d / n }')"
rounds="${ROUNDS:-3}"
fixed_rate="${FIXED_RATE:-100000}"
ncpu="$(nproc --all)"
mapfile -t pinned < <(bench_pinned_cpus)
if [ "${#pinned[@]}" -gt 1 ] && [ "${#pinned[@]}" -lt "$ncpu" ]; then
  daemon_cpu="${DAEMON_CPU:-${pinned[0]}}"
  others="$(printf '%s,' "${pinned[@]:1}")"
  dnsperf_cpus="${DNSPERF_CPUS:-${others%,}}"
else
  daemon_cpu="${DAEMON_CPU:-$(bench_pinned_cpu)}"
  dnsperf_cpus="${DNSPERF_CPUS:-$(( (daemon_cpu + 1) % ncpu )),$(( (daemon_cpu + 2) % ncpu )),$(( (daemon_cpu + 3) % ncpu )),$(( (daemon_cpu + 4) % ncpu ))}"
fi

bench_require "a network namespace, TUN devices" ip dnsperf dnsmasq dig taskset awk shuf python3 dpkg-buildflags \
  cmake ninja
[ -x "$null_responder" ] || die "no null responder at $null_responder (ninja sievegate_null_responder)"
taskset -pc "$dnsperf_cpus" $$ >/dev/null  # everything but what is measured runs off its core

pair="${PAIR:-sievegate}"
case "$pair" in sievegate | null) ;; *) die "PAIR is sievegate or null, not $pair" ;; esac
second="Sievegate"; [ "$pair" = sievegate ] || second="second null"
sievegate="${SIEVEGATE:-}"
if [ "$pair" = null ]; then
  sievegate=-
elif [ -z "$sievegate" ]; then
  echo "== building sievegate as the package does (build-shipped)"
  (cd "$here" && DEB_CXXFLAGS_MAINT_STRIP=-g \
     CXXFLAGS="$(DEB_CXXFLAGS_MAINT_STRIP=-g dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
     LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
     cmake -S . -B build-shipped -G Ninja -DCMAKE_BUILD_TYPE=None -DVANTRY_BUILD_TESTS=OFF \
       -DVANTRY_BUILD_BENCH=OFF -DVANTRY_BUILD_FUZZ=OFF >/dev/null &&
   nice ninja -C build-shipped -j"${BENCH_JOBS:-2}" sievegate >/dev/null) || die "the shipped build failed"
  sievegate="$here/build-shipped/extension/sievegate"
fi
[ "$sievegate" = - ] || [ -x "$sievegate" ] || die "no sievegate binary at $sievegate"

bench_work sievegate-limit
ns="sglimit-$$"

echo "== $names blocked names in $work; measured on core $daemon_cpu, dnsperf on $dnsperf_cpus"
awk -v count="$names" -v work="$work" "$bench_names_awk"'
  BEGIN {
    names_init()
    conf = work "/dnsmasq.conf"; list = work "/blocked.list"
    print "no-resolv\nno-hosts\ncache-size=0\ndns-forward-max=1024\nserver=127.0.0.1#5300" > conf
    kept = 0
    while (kept < count) {
      n = blocked_name("")
      if (n in seen) continue
      seen[n] = 1
      print "address=/" n "/" > conf
      print n > list
      kept++
    }
  }'
# 100,000 blocked queries drawn from the list, a quarter of them for a subdomain.
shuf -n 100000 --random-source=<(yes) "$work/blocked.list" |
  awk 'BEGIN { srand(2) } { print ((rand() < 0.25) ? "www." $0 : $0) " A" }' > "$work/blocked.queries"

bench_namespace "$ns"
# An upstream for the names nobody blocks (the readiness checks).
bench_upstream "$ns" -

wait_for() { bench_wait_for "$ns" "$@"; }  # server, name, status
# NOERROR and NXDOMAIN answers from a run of SECONDS against SERVER, and the run's seconds.
answers() {  # server, seconds[, more dnsperf options]
  local server="$1" seconds="$2"
  shift 2
  ip netns exec "$ns" taskset -c "$dnsperf_cpus" dnsperf -s "$server" -d "$work/blocked.queries" -l "$seconds" \
    -c 16 -T 2 -q 500 "$@" > "$work/run.log" 2>&1 || true
  awk '/Response codes:/ { sub(/.*Response codes: */, ""); n = split($0, part, ", ")
         for (i = 1; i <= n; i++) { split(part[i], f, " "); if (f[1] == "NOERROR" || f[1] == "NXDOMAIN") good += f[2] } }
       /Run time \(s\):/ { seconds = $4 }
       END { printf "%d %s", good, seconds ? seconds : 0 }' "$work/run.log"
}
rate() { answers "$1" "$duration" | awk '{ printf "%d", $2 ? $1 / $2 : 0 }'; }  # server: answered a second
best() { [ "$1" -gt "$2" ] && echo "$1" || echo "$2"; }
# The lower (higher) of a range's end so far (empty before the first) and a figure.
lowest() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
highest() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b > a) ? b : a }'; }
# The load average and how busy the measured cores were over the second
# before, once they are quiet (none over a tenth busy) or QUIET_WAIT seconds
# (120) have passed: work of others on them would count in a run.
load_now() {
  local cores="$daemon_cpu,$dnsperf_cpus" a b busy waited=0
  for (( ; ; waited++)); do
    a="$(grep '^cpu[0-9]' /proc/stat)"; sleep 1; b="$(grep '^cpu[0-9]' /proc/stat)"
    busy="$(printf '%s\n%s\n' "$a" "$b" | awk -v cores="$cores" '
      BEGIN { n = split(cores, c, ","); for (i = 1; i <= n; i++) want["cpu" c[i]] = i }
      $1 in want { idle = $5 + $6; total = 0; for (f = 2; f <= NF; f++) total += $f
        if ($1 in t0) { d = total - t0[$1]; busy[$1] = d ? (d - (idle - i0[$1])) / d : 0 }
        else { t0[$1] = total; i0[$1] = idle } }
      END { for (i = 1; i <= n; i++) printf " %.2f", busy["cpu" c[i]] }')"
    awk -v b="$busy" 'BEGIN { n = split(b, f, " "); for (i = 1; i <= n; i++) if (f[i] > 0.1) exit 1 }' && break
    [ "$waited" -lt "${QUIET_WAIT:-120}" ] || { busy="$busy (not quiet)"; break; }
  done
  printf '%s; cores %s busy%s' "$(cut -d' ' -f1-3 /proc/loadavg)" "$cores" "$busy"
  [ "$waited" -eq 0 ] || printf ' after %d s waiting' "$waited"
}
first_blocked="$(head -n 1 "$work/blocked.list")"

start_sievegate() {
  if [ "$pair" = null ]; then
    start_null sglimit0 null2 10.13.37.3 5349
    sg_pid="$started_pid"
    ip netns exec "$ns" ip rule add priority 5347 to 10.13.37.1/32 lookup 5349
    return
  fi
  bench_sievegate "$ns" "$daemon_cpu" sglimit0
  wait_for 10.13.37.1 probe.example NOERROR
}
# A null responder on DEVICE (its log LOG.log), ADDRESS its own and the
# tunnel's server routed to it in TABLE; its pid in started_pid.
start_null() {  # device, log, address, table
  ip netns exec "$ns" taskset -c "$daemon_cpu" "$null_responder" "$1" > "$work/$2.log" 2>&1 &
  started_pid=$!
  pids+=($!)
  for _ in $(seq 1 100); do grep -q ready "$work/$2.log" && break; sleep 0.1; done
  ip netns exec "$ns" ip addr add "$3/32" dev "$1"
  ip netns exec "$ns" ip link set "$1" up
  ip netns exec "$ns" ip route add 10.13.37.1/32 dev "$1" table "$4"
}
# Both stay up on devices of their own, on the same core (the one not asked
# waits in poll). The daemon routes the tunnel's server through a table of its
# own; a rule just before the daemon's sends it to the null responder instead.
via() {
  ip netns exec "$ns" ip rule del priority 5346 2>/dev/null || true
  [ "$1" = sglimit0 ] || ip netns exec "$ns" ip rule add priority 5346 to 10.13.37.1/32 lookup 5348
}

echo "== the null responder and $second in turn, $rounds rounds of $slices slices"
null=0; sg=0; load_round=""; worst=""; top=""
start_sievegate
if [ "$pair" = sievegate ]; then
  # The list goes in as the app saves it.
  ip netns exec "$ns" python3 "$here/bench/dns_probe.py" save "$work/control.sock" 10.13.37.1 "$work/blocked.list" \
    last-listed.example > /dev/null
  wait_for 10.13.37.1 "$first_blocked" NXDOMAIN
fi
start_null sgnull0 null 10.13.37.2 5348
null_pid="$started_pid"
via sgnull0
wait_for 10.13.37.1 "$first_blocked" NXDOMAIN
via sglimit0
wait_for 10.13.37.1 "$first_blocked" NXDOMAIN
profiled=""; [ -z "${PERF:-}${PERF_NULL:-}" ] || profiled=1
for round in $(seq 1 $((rounds + ${profiled:-0}))); do
  # The profiled round comes last; perf's own work would count in a measured one.
  last=""; [ "$round" -gt "$rounds" ] && last=1
  load_round="$(load_now)"
  perfs=()
  if [ -n "$last" ]; then
    for target in "${PERF:-}:$sg_pid" "${PERF_NULL:-}:$null_pid"; do
      [ -n "${target%%:*}" ] || continue
      perf record -g -p "${target##*:}" -o "${target%%:*}" >/dev/null 2>&1 &
      perfs+=($!)
    done
  fi
  # Slices of each in turn, the order swapped every slice: a drift in the
  # machine's speed meets both alike.
  : > "$work/slices"
  for slice in $(seq 1 "$slices"); do
    order="sgnull0 sglimit0"; [ $((slice % 2)) -eq 0 ] && order="sglimit0 sgnull0"
    for device in $order; do
      via "$device"
      echo "$device $(answers 10.13.37.1 "$slice_seconds")" >> "$work/slices"
    done
  done
  for p in "${perfs[@]}"; do kill -INT "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  round_null="$(awk '$1 == "sgnull0" { g += $2; t += $3 } END { printf "%d", t ? g / t : 0 }' "$work/slices")"
  round_sg="$(awk '$1 == "sglimit0" { g += $2; t += $3 } END { printf "%d", t ? g / t : 0 }' "$work/slices")"
  ratio="$(awk -v s="$round_sg" -v n="$round_null" 'BEGIN { printf "%.3f", n ? s / n : 0 }')"
  if [ -n "$last" ]; then
    echo "profiled round (not counted): null responder $round_null/s, $second $round_sg/s: $ratio"
    continue
  fi
  worst="$(lowest "$worst" "$ratio")"; top="$(highest "$top" "$ratio")"
  null="$(best "$round_null" "$null")"; sg="$(best "$round_sg" "$sg")"
  load_null="$load_round"; load_sg="$load_round"
  echo "round $round (load $load_round): null responder $round_null/s, $second $round_sg/s: $ratio"
done

# The CPU ticks a process has spent, every thread's, user and system.
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
# Of a file of slices, "<ratio> <null's us an answer> <its answers a second> <the other's> <its answers a second>"
cpu_of() {
  awk -v hz="$(getconf CLK_TCK)" '{ a[$1] += $2; t[$1] += $3; c[$1] += $4 }
    END { n = a["sgnull0"] ? 1e6 * c["sgnull0"] / hz / a["sgnull0"] : 0
          s = a["sglimit0"] ? 1e6 * c["sglimit0"] / hz / a["sglimit0"] : 0
          printf "%.3f %.3f %d %.3f %d", n ? s / n : 0, n, t["sgnull0"] ? a["sgnull0"] / t["sgnull0"] : 0,
            s, t["sglimit0"] ? a["sglimit0"] / t["sglimit0"] : 0 }' "$1"
}
cpu_line=""
if [ "$fixed_rate" -gt 0 ]; then
  echo "== CPU per answer at $fixed_rate q/s offered, $rounds rounds of $slices slices"
  cpu_low=""; cpu_high=""
  : > "$work/cpu-slices"
  for round in $(seq 1 "$rounds"); do
    load_round="$(load_now)"
    : > "$work/cpu-round"
    for slice in $(seq 1 "$slices"); do
      order="sgnull0 sglimit0"; [ $(((slice + round) % 2)) -eq 0 ] && order="sglimit0 sgnull0"
      for device in $order; do
        pid="$null_pid"; [ "$device" = sgnull0 ] || pid="$sg_pid"
        via "$device"
        before="$(cpu_ticks "$pid")"
        done_run="$(answers 10.13.37.1 "$slice_seconds" -Q "$fixed_rate")"
        echo "$device $done_run $(( $(cpu_ticks "$pid") - before ))" >> "$work/cpu-round"
      done
    done
    cat "$work/cpu-round" >> "$work/cpu-slices"
    set -- $(cpu_of "$work/cpu-round")
    echo "round $round (load $load_round): null responder $2 us an answer ($3/s), $second $4 us an answer ($5/s): $1"
    cpu_low="$(lowest "$cpu_low" "$1")"; cpu_high="$(highest "$cpu_high" "$1")"
  done
  set -- $(cpu_of "$work/cpu-slices")
  cpu_line="CPU per answer: $second / null responder: $1 (every round's CPU over its answers: null responder $2 us, $second $4 us; rounds $cpu_low to $cpu_high; no goal)"
fi

kill -INT "$null_pid" 2>/dev/null || true
wait "$null_pid" 2>/dev/null || true
grep "answers in" "$work/null.log" || true
kill "$sg_pid" 2>/dev/null || true
if [ "$pair" = null ]; then
  echo
  echo "second null / null responder: $worst to $top over $rounds rounds (two equals: this machine's noise; no goal)"
  [ -z "$cpu_line" ] || echo "$cpu_line"
  exit 0
fi

echo "== dnsmasq on 127.0.0.1 (core $daemon_cpu)"
ip netns exec "$ns" setsid taskset -c "$daemon_cpu" dnsmasq --keep-in-foreground --conf-file="$work/dnsmasq.conf" \
  --port=53 --listen-address=127.0.0.1 --bind-interfaces --pid-file="$work/dnsmasq.pid" 2>"$work/dnsmasq.log" &
pids+=($!)
wait_for 127.0.0.1 "$first_blocked" NXDOMAIN
load_dm="$(cut -d' ' -f1-3 /proc/loadavg)"
dm="$(rate 127.0.0.1)"

echo
echo "blocked names on one core (answered a second, the best round; load when each started):"
echo "  null responder   $null (load $load_null)"
echo "  Sievegate        $sg (load $load_sg)"
echo "  dnsmasq          $dm (load $load_dm)"
awk -v sg="$sg" -v worst="$worst" -v dm="$dm" -v rounds="$rounds" 'BEGIN {
  printf "Sievegate / null responder: %.3f (the worst of %d rounds; no goal: PAIR=null gives two equals its range)    Sievegate / dnsmasq: %.2f (goal >= 4)\n",
    worst, rounds, sg / dm }'
[ -z "$cpu_line" ] || echo "$cpu_line"
