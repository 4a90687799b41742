#!/usr/bin/env bash
# What the costliest answer to screen costs the running daemon: about 64 KB
# of 2,900 CNAMEs to 121-label names (and 2,700 with a DNAME of every label
# count), from a local upstream, to the daemon on one core of a network
# namespace made here (nothing touches this machine's DNS), with 1,000,000
# blocked names (none of them in the chains: each answer passes whole).
#
# 1. The daemon's CPU time (every thread's, from /proc/PID/task/*/schedstat)
#    per deep answer asked over TCP (the client's connection through the
#    tunnel, the daemon's own to the upstream, the answer screened and sent
#    back whole), and apart the same over UDP from an upstream that sends the
#    whole 64 KB datagram whatever the query allowed (screened, then cut to
#    TC for the client). Each beside the same count of one-address answers
#    over the same path, and the increment. Goal: <= 2 ms per deep answer.
# 2. Good forwarded names (100 q/s for 6 s, each from a socket of its own)
#    while 200 deep answers are asked over TCP, 8 at once: their p99, shown.
#
#   sudo bench/sievegate_deep_answers.sh [path/to/vantry or path/to/sievegate]
# (scripts/bench gives the app's path: the daemon is built beside it.)
# Settings (environment): NAMES (1000000), ANSWERS (each measured count: 200),
# DAEMON_CPU (the first core this script is pinned to), CLIENT_CPUS (the
# upstream's and the clients': the other cores it is pinned to, else the next three).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
bench_name=sievegate_deep_answers
. "$here/bench/sievegate_bench_setup.sh"
bench_daemon_path "${1:-$here/build-release/extension/sievegate}"
names="${NAMES:-1000000}"
answers="${ANSWERS:-200}"
# Pinned to several cores (taskset -c 9-11), the daemon takes the first and
# the rest the others; pinned to one, the next three are the others'.
pinned=($(bench_pinned_cpus))
daemon_cpu="${DAEMON_CPU:-${pinned[0]}}"
ncpu="$(nproc --all)"
if [ "${#pinned[@]}" -gt 1 ]; then others="$(IFS=,; echo "${pinned[*]:1}")"
else others="$(( (daemon_cpu + 1) % ncpu )),$(( (daemon_cpu + 2) % ncpu )),$(( (daemon_cpu + 3) % ncpu ))"; fi
client_cpus="${CLIENT_CPUS:-$others}"

bench_require "a network namespace, a TUN device" ip dig taskset awk python3
[ -x "$sievegate" ] || die "no sievegate binary at $sievegate"

bench_work sievegate-deep
ns="sgdeep-$$"
taskset -pc "$client_cpus" $$ >/dev/null

echo "== $names blocked names in $work; daemon on core $daemon_cpu, upstream and clients on $client_cpus"
bench_blocked_list "$names" "$work/blocked.list" bare_name

bench_namespace "$ns"
ip netns exec "$ns" taskset -c "$client_cpus" python3 "$here/bench/dns_probe.py" deep-upstream 5300 \
  2>"$work/upstream.log" &
pids+=($!)
bench_sievegate "$ns" "$daemon_cpu" sgdeep0
bench_wait_for "$ns" 10.13.37.1 probe.example
ip netns exec "$ns" python3 "$here/bench/dns_probe.py" save "$work/control.sock" 10.13.37.1 \
  "$work/blocked.list" first-blocked-name.example >/dev/null
ip netns exec "$ns" dig @10.13.37.1 "$(head -n 1 "$work/blocked.list")" +time=2 +tries=1 | grep -q "status: NXDOMAIN" ||
  die "the first blocked name is not blocked"

# The daemon's CPU time so far, in nanoseconds, over all its threads.
# (%.0f: awk's %d stops at 2^31.)
daemon_ns() { cat /proc/"$sg_pid"/task/*/schedstat | awk '{ t += $1 } END { printf "%.0f", t }'; }
ask() { ip netns exec "$ns" python3 "$here/bench/dns_probe.py" deep-ask 10.13.37.1 "$@"; }
# Microseconds of the daemon's CPU for each of COUNT answers of KIND over TRANSPORT.
cost() {  # kind, transport
  ask 8 4 "$1" "$2" >/dev/null || die "warming up: $1 over $2 failed"
  sleep 0.5
  local before after
  before="$(daemon_ns)"
  ask "$answers" 4 "$1" "$2" > "$work/ask.out" || die "$1 over $2: $(cat "$work/ask.out")"
  after="$(daemon_ns)"
  awk -v b="$before" -v a="$after" -v n="$answers" 'BEGIN { printf "%.0f", (a - b) / n / 1000 }'
}

echo "== the daemon's CPU time per answer ($answers each, 4 at once)"
for transport in tcp udp; do
  small="$(cost small "$transport")"
  for kind in cname dname; do
    deep="$(cost "$kind" "$transport")"
    what="$([ "$kind" = cname ] && echo "2,900 CNAMEs" || echo "2,700 CNAMEs and 119 DNAMEs")"
    awk -v t="$transport" -v w="$what" -v d="$deep" -v s="$small" 'BEGIN {
      printf "deep answer over %s (%s): %.2f ms of the daemon'"'"'s CPU per answer (a one-address answer %.2f ms, the increment %.2f ms)\n",
        t, w, d / 1000, s / 1000, (d - s) / 1000 }'
  done
done

echo "== good forwarded names while $answers deep answers are asked over TCP, 8 at once"
probe() { ip netns exec "$ns" python3 "$here/bench/dns_probe.py" latency 10.13.37.1 "$@"; }
quiet="$(probe 3 100)"
probe 6 100 > "$work/during.out" &
probe_pid=$!
sleep 1.5
ask "$answers" 8 cname tcp > "$work/burst.out" || die "the deep answers failed: $(cat "$work/burst.out")"
wait "$probe_pid"
set -- $(cat "$work/during.out")
echo "good names alone (p50 p99 max unanswered servfail): $quiet"
awk -v p50="$1" -v p99="$2" -v max="$3" -v lost="$4" -v servfail="$5" 'BEGIN {
  printf "good names during deep answers: p99 %s ms (p50 %s, max %s; %d unanswered, %d SERVFAIL of 600)\n",
    p99, p50, max, lost, servfail }'
kill -0 "$sg_pid" 2>/dev/null || die "the daemon ended"
