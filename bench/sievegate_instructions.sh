#!/usr/bin/env bash
# The user-space instructions Sievegate executes per blocked answer, counted
# by callgrind: a measure this shared machine cannot move (two identical
# runs agree within a fraction of a percent), where a rate at saturation
# swings by more than the difference sought. The daemon (and, for the
# physical limit, bench/sievegate_null_responder: the same packet flow,
# each query turned into its NXDOMAIN in place) runs under
# `valgrind --tool=callgrind --instr-atstart=no` on a TUN device in a
# network namespace made here (nothing touches this machine's DNS), with
# NAMES blocked names saved as the app saves them; instrumentation is on
# only while QUERIES blocked queries are sent at a fixed RATE, after WARMUP
# sent the same way and not counted, so the start, the save, the readiness
# checks and what a first read does once count for nothing. Everything the
# process executes meanwhile counts (every thread, its timers' work, the C
# library; the kernel's work not). Two runs agree within 0.3 %: the window
# spans many of the daemon's 3-second ticks (one more or less moves the
# figure by under 0.2 %), and dnsperf sends from one client, evenly paced,
# so two queries seldom share a read (with four, a run had 1.5 % more or
# fewer such reads than the next, 0.45 % of the figure). Goal: at most
# 1,500 per answer (the null responder's figure printed beside it).
#
#   sudo [taskset -c CORE] bench/sievegate_instructions.sh [build folder]
# (scripts/bench gives its build folder: the daemon and the null responder are built there.)
# Settings (environment): NAMES (1000000), QUERIES (60000), WARMUP (2000),
# RATE (2000 a second: few enough that every one is answered under
# valgrind), KEEP_WORK (keeps the callgrind files in build/bench-runs).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
given="${1:-$here/build-release}"
[ -d "$given" ] && build="$given" || build="$(dirname "$(dirname "$given")")"
null_responder="$build/bench/sievegate_null_responder"
sievegate="$build/extension/sievegate"
bench_name=sievegate_instructions
. "$here/bench/sievegate_bench_setup.sh"
names="${NAMES:-1000000}"
queries="${QUERIES:-60000}"
warmup="${WARMUP:-2000}"
rate="${RATE:-2000}"
bench_require "a network namespace, a TUN device" ip dnsperf dnsmasq dig awk shuf python3 valgrind callgrind_control \
  callgrind_annotate
[ -x "$sievegate" ] || die "no sievegate at $sievegate (ninja sievegate)"
[ -x "$null_responder" ] || die "no null responder at $null_responder (ninja sievegate_null_responder)"

bench_work sievegate-instructions
ns="sginstr-$$"
bench_blocked_list "$names" "$work/blocked.list" blocked_name
shuf -n "$queries" --random-source=<(yes) "$work/blocked.list" |
  awk 'BEGIN { srand(2) } { print ((rand() < 0.25) ? "www." $0 : $0) " A" }' > "$work/blocked.queries"
tail -n "$warmup" "$work/blocked.queries" > "$work/warmup.queries"
bench_namespace "$ns"
bench_upstream "$ns" -
first_blocked="$(head -n 1 "$work/blocked.list")"
callgrind=(valgrind --tool=callgrind --instr-atstart=no --dump-line=no)

# "<instructions> <answers> <in pthread_mutex_lock/unlock>" of the process
# while the queries are sent; its callgrind files are NAME.callgrind*.
send() {  # queries file, dnsperf's output
  ip netns exec "$ns" dnsperf -s 10.13.37.1 -d "$1" -n 1 -Q "$rate" -c 1 -q 200 -t 5 > "$2" 2>&1 || true
}
count() {  # pid, name
  [ "$warmup" -gt 0 ] && send "$work/warmup.queries" "$work/$2.warmup.dnsperf"
  callgrind_control -z "$1" >/dev/null 2>&1
  callgrind_control -i on "$1" >/dev/null 2>&1
  send "$work/blocked.queries" "$work/$2.dnsperf"
  callgrind_control -i off "$1" >/dev/null 2>&1
  callgrind_control -d "$1" >/dev/null 2>&1
  local dump
  dump="$(ls -t "$work/$2".callgrind* | head -n 1)"
  callgrind_annotate --inclusive=no "$dump" > "$work/$2.annotated"
  awk '/^(summary|totals):/ { total = $2 } END { printf "%s ", total }' "$dump"
  awk '/Response codes:/ { sub(/.*Response codes: */, ""); n = split($0, part, ", ")
         for (i = 1; i <= n; i++) { split(part[i], f, " "); if (f[1] == "NXDOMAIN") good += f[2] } }
       END { printf "%d ", good }' "$work/$2.dnsperf"
  awk '/pthread_mutex_(un)?lock/ { gsub(",", "", $1); mutex += $1 } END { printf "%d", mutex }' "$work/$2.annotated"
}
report() {  # label, count's output
  set -- "$1" $2
  [ "$3" -gt 0 ] || die "$1: no blocked query was answered"
  awk -v label="$1" -v total="$2" -v answers="$3" -v mutex="$4" -v queries="$queries" 'BEGIN {
    printf "%s: %d instructions per blocked answer (%d of %d answered; %d of them in pthread_mutex_lock/unlock, %.1f %%)\n",
      label, total / answers, answers, queries, mutex / answers, total ? 100 * mutex / total : 0 }'
}

echo "== Sievegate under callgrind, $names blocked names"
ip netns exec "$ns" setsid prlimit --nofile=8192:8192 -- "${callgrind[@]}" \
  --callgrind-out-file="$work/sievegate.callgrind" "$sievegate" --foreground --resolver none --tun-name sginstr0 \
  --state-dir "$work/state" --control-socket "$work/control.sock" --owner-file "$work/owner" --upstream 127.0.0.1 \
  --upstream-port 5300 2>"$work/sievegate.log" &
sg_pid=$!
pids+=($!)
bench_wait_for "$ns" 10.13.37.1 probe.example NOERROR
ip netns exec "$ns" python3 "$here/bench/dns_probe.py" save "$work/control.sock" 10.13.37.1 "$work/blocked.list" \
  last-listed.example > /dev/null
bench_wait_for "$ns" 10.13.37.1 "$first_blocked" NXDOMAIN
sg="$(count "$sg_pid" sievegate)"
kill "$sg_pid" 2>/dev/null || true
wait "$sg_pid" 2>/dev/null || true

echo "== the null responder under callgrind"
ip netns exec "$ns" "${callgrind[@]}" --callgrind-out-file="$work/null.callgrind" "$null_responder" sgnull0 \
  > "$work/null.log" 2>&1 &
null_pid=$!
pids+=($!)
for _ in $(seq 1 600); do grep -q ready "$work/null.log" && break; sleep 0.1; done
ip netns exec "$ns" ip addr add 10.13.37.2/32 dev sgnull0
ip netns exec "$ns" ip link set sgnull0 up
ip netns exec "$ns" ip route add 10.13.37.1/32 dev sgnull0
bench_wait_for "$ns" 10.13.37.1 "$first_blocked" NXDOMAIN
null="$(count "$null_pid" null)"

report "Sievegate" "$sg"
report "null responder" "$null"
echo "  (load $(cut -d' ' -f1-3 /proc/loadavg); $rate queries a second)"
