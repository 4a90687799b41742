#!/usr/bin/env bash
# Sievegate against dnsmasq, on the same 1,000,000 blocked names, each in a
# network namespace of its own made here (nothing touches this machine's DNS):
# Sievegate on a real TUN device, dnsmasq (the dnsmasq-base binary) on the
# namespace's loopback, each pinned to one core, both driven by dnsperf with
# blocked names and with forwarded names (answered by a fake upstream on the
# namespace's loopback, pinned to a core of its own); forwarded names also
# against dnsmasq without the list. Every rate counts only the NOERROR and
# NXDOMAIN answers a second (a SERVFAIL is no answer), and the response codes
# are printed beside it. Goal: Sievegate at least twice dnsmasq's rate on
# blocked names, and the forwarded names (one account's burst, nobody else
# asking) neither turned away nor answered SERVFAIL. Then, for Sievegate alone: the latency of good names while
# names nobody answers flood it, all under one domain at up to 50,000 q/s
# (the rate reached is printed), and spread over 30,000 domains at 500 q/s
# (goal: >= 99 % of good names answered, p99 <= 50 ms, blocked names still
# blocked, no fail-open, descriptors under the unit's LimitNOFILE, which the
# daemon runs under here); and while its control socket is abused (goal:
# p99 <= 50 ms).
#
#   sudo bench/dns_vs_dnsmasq.sh [path/to/sievegate]
# Settings (environment): NAMES (1000000), DURATION seconds per run (10),
# DAEMON_CPU (2), UPSTREAM_CPU (3), DNSPERF_CPUS (4-7), PROBE_CPUS (as DNSPERF_CPUS),
# CLIENTS (16), COMPARE (1; 0: only the latency lines, no rates, no dnsmasq),
# GROUP_NICE (unset; e.g. -10: the nice value of the autogroup of the daemon
# under test, Sievegate's and dnsmasq's alike: on a machine where the kernel
# shares a core fairly between sessions, a daemon started from this script
# gets one session's share, far less than a service's own cgroup would get;
# each daemon is started in a session of its own, as a service has its own cgroup).
# dnsmasq keeps no cache here (cache-size=0), as Sievegate keeps none: the
# forwarded runs measure forwarding, not cache hits; it may forward as many
# queries at once as Sievegate (dns-forward-max, 1,024).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
sievegate="${1:-$here/build/extension/sievegate}"
names="${NAMES:-1000000}"
duration="${DURATION:-10}"
daemon_cpu="${DAEMON_CPU:-2}"
upstream_cpu="${UPSTREAM_CPU:-3}"
dnsperf_cpus="${DNSPERF_CPUS:-4-7}"
clients="${CLIENTS:-16}"
probe_cpus="${PROBE_CPUS:-$dnsperf_cpus}"
compare="${COMPARE:-1}"

bench_name=dns_vs_dnsmasq
. "$here/bench/sievegate_bench_setup.sh"
bench_require "network namespaces, a TUN device" ip dnsperf dnsmasq dig taskset awk shuf
[ -x "$sievegate" ] || die "no sievegate binary at $sievegate (give its path as the first argument)"

bench_work dns-vs-dnsmasq
ns_sg="sgbench-sg-$$"
ns_dm="sgbench-dm-$$"

echo "== preparing $names blocked names in $work"
# Names shaped like a block list's: a word and a number, sometimes a subdomain
# in front, under a handful of top-level domains (duplicates removed).
awk -v count="$names" -v work="$work" "$bench_names_awk"'
  BEGIN {
    names_init()
    conf = work "/dnsmasq.conf"; json = work "/blockset.json"; list = work "/blocked.list"
    print "no-resolv\nno-hosts\ncache-size=0\ndns-forward-max=1024\nserver=127.0.0.1#5300" > conf
    print "no-resolv\nno-hosts\ncache-size=0\ndns-forward-max=1024\nserver=127.0.0.1#5300" > (work "/dnsmasq-nolist.conf")
    printf "{\"adultFilterEnabled\":true,\"vpnFilterEnabled\":true,\"enabledBundleIds\":[],\"customDomains\":[" > json
    kept = 0
    while (kept < count) {
      n = blocked_name("")
      if (n in seen) continue
      seen[n] = 1
      printf "%s\"%s\"", (kept ? "," : ""), n > json
      print "address=/" n "/" > conf  # NXDOMAIN for the name and its subdomains
      print n > list
      kept++
    }
    print "],\"monasteryAllowlist\":[],\"lockDelaySeconds\":0,\"pendingEdits\":[]}" > json
    for (i = 0; i < 100000; i++) print blocked_name("-open") " A" > (work "/forwarded.queries")
    print "blocked names:", kept
  }'
# 100,000 blocked queries drawn from the list, a quarter of them for a subdomain.
shuf -n 100000 --random-source=<(yes) "$work/blocked.list" |
  awk 'BEGIN { srand(2) } { print ((rand() < 0.25) ? "www." $0 : $0) " A" }' > "$work/blocked.queries"

group_nice() {  # pid
  if [ -n "${GROUP_NICE:-}" ]; then echo "$GROUP_NICE" > "/proc/$1/autogroup"; fi
}

make_namespace() {
  bench_namespace "$1"
  # The fake upstream: answers every name with 192.0.2.7, from its own core,
  # except names under flood.example and .test, sent on to a socket nobody
  # reads, from one port (query-port): from random ports, dnsmasq runs out of
  # its random sockets with names never answered and drops every query for
  # seconds, good ones too, which no real resolver does.
  ip netns exec "$1" python3 -c 'import socket, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 5301)); time.sleep(86400)' &
  pids+=($!)
  bench_upstream "$1" "$upstream_cpu" --server=/flood.example/127.0.0.1#5301 --server=/test/127.0.0.1#5301 \
    --dns-forward-max=100000 --query-port=5302
}

wait_for_answer() { bench_wait_for "$1" "$2" probe.example; }  # namespace, server

rate() {  # namespace, server, query file[, transport]: "answered-per-second|response codes"
  ip netns exec "$1" taskset -c "$dnsperf_cpus" dnsperf -m "${4:-udp}" -s "$2" -d "$3" -l "$duration" -c "$clients" \
    -T 2 -q 500 > "$work/run.log" 2>&1 || true
  cat "$work/run.log" >> "$work/dnsperf.log"
  awk '/Response codes:/ { sub(/.*Response codes: */, ""); codes = $0; n = split($0, part, ", ")
         for (i = 1; i <= n; i++) { split(part[i], f, " "); if (f[1] == "NOERROR" || f[1] == "NXDOMAIN") good += f[2] } }
       /Run time \(s\):/ { seconds = $4 }
       END { printf "%d|%s", seconds ? good / seconds : 0, codes ? codes : "no answers" }' "$work/run.log"
}

check() {  # namespace, server, name, expected status
  ip netns exec "$1" dig @"$2" "$3" +time=2 +tries=1 | grep -q "status: $4" ||
    die "$3 did not get $4 from $2"
}

echo "== Sievegate on a TUN device in $ns_sg (core $daemon_cpu)"
make_namespace "$ns_sg"
mkdir -p "$work/state/provider-configuration"
cp "$work/blockset.json" "$work/state/provider-configuration/blockSet"
bench_sievegate "$ns_sg" "$daemon_cpu" sgbench0
group_nice "$sg_pid"
wait_for_answer "$ns_sg" 10.13.37.1
first_blocked="$(head -n 1 "$work/blocked.list")"
check "$ns_sg" 10.13.37.1 "$first_blocked" NXDOMAIN
check "$ns_sg" 10.13.37.1 open.example NOERROR
if [ "$compare" = 1 ]; then
  sg_blocked="$(rate "$ns_sg" 10.13.37.1 "$work/blocked.queries")"
  refused_before="$(ip netns exec "$ns_sg" python3 "$here/bench/dns_probe.py" refusals "$work/control.sock")"
  sg_forwarded="$(rate "$ns_sg" 10.13.37.1 "$work/forwarded.queries")"
  sg_refused=$(( $(ip netns exec "$ns_sg" python3 "$here/bench/dns_probe.py" refusals "$work/control.sock") - refused_before ))
  sg_tcp="$(rate "$ns_sg" 10.13.37.1 "$work/blocked.queries" tcp)"
fi
sg_rss="$(ps -o rss= -p "$sg_pid")"

latency_line() {  # label, "p50 p99 max unanswered servfail"
  set -- "$1" $2
  printf '%-48s p50 %6s ms, p99 %6s ms, max %6s ms, %s unanswered, %s SERVFAIL\n' "$1" "$2" "$3" "$4" "$5" "$6"
}
latency_report() {
  echo "Sievegate, good names at 100 q/s (daemon on core $daemon_cpu, the rest on $dnsperf_cpus):"
  latency_line "  alone" "$quiet"
  latency_line "  one domain's unanswered names at $flood_rate q/s" "$flooded"
  echo "    ($flood_costs)"
  latency_line "  30,000 domains' unanswered names at $spread_rate q/s" "$spread"
  latency_line "    the same, each good name a new domain" "$spread_new"
  echo "    (goal: >= 99 % answered, p99 <= 50 ms; $spread_costs)"
  latency_line "  control socket abused (goal p99 <= 50 ms)" "$abused"
  echo "    (daemon CPU $abuse_cpu % of a core)"
}

echo "== Sievegate: good names during a flood of unanswered names, and during control-socket abuse"
probe() { ip netns exec "$ns_sg" taskset -c "$probe_cpus" python3 "$here/bench/dns_probe.py" latency 10.13.37.1 "$@"; }
# Where datagrams are lost: the TUN device's queue towards the daemon (its
# transmit drops), the daemon's CPU, and full receive buffers of the clients.
cpu_seconds() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$sg_pid/stat"; }
tun_drops() { ip netns exec "$ns_sg" cat /sys/class/net/sgbench0/statistics/tx_dropped; }
rcvbuf_errors() { ip netns exec "$ns_sg" awk '/^Udp:/ { if (!h) { h = 1; next } print $6 }' /proc/net/snmp; }
awk 'BEGIN { for (i = 0; i < 100000; i++) print "f" i ".flood.example A" }' > "$work/flood.queries"
if ip netns exec "$ns_sg" dig @10.13.37.1 check.flood.example +time=2 +tries=1 | grep -q "status: NOERROR"; then
  die "flood names are answered: the fake upstream does not drop them"
fi
quiet="$(probe 5 100)"
ip netns exec "$ns_sg" taskset -c "$dnsperf_cpus" dnsperf -s 10.13.37.1 -d "$work/flood.queries" -l 12 \
  -Q 50000 -c 8 -T 2 -q 5000 -t 1 > "$work/flood.log" 2>&1 &
flood_pid=$!
sleep 1
before="$(cpu_seconds) $(tun_drops) $(rcvbuf_errors)"
flooded="$(probe 10 100)"
after="$(cpu_seconds) $(tun_drops) $(rcvbuf_errors)"
wait "$flood_pid"
flood_rate="$(awk '/Queries sent:/ {print int($3 / 12)}' "$work/flood.log")"
flood_costs="$(awk -v b="$before" -v a="$after" 'BEGIN { split(b, x, " "); split(a, y, " ")
  printf "daemon CPU %.0f %% of a core, %d dropped on the TUN queue, %d at full client receive buffers", (y[1] - x[1]) * 10, y[2] - x[2], y[3] - x[3] }')"
# Unanswered names spread over 30,000 domains, at 500 q/s from 64 sockets
# (dnsperf's clients) so that no one source stands out; meanwhile a blocked
# name must stay blocked, the daemon must not fail open, and its descriptors
# are counted.
awk 'BEGIN { for (i = 0; i < 30000; i++) print "n.flood" i ".test A" }' > "$work/spread.queries"
if ip netns exec "$ns_sg" dig @10.13.37.1 n.flood1.test +time=2 +tries=1 | grep -q "status: NOERROR"; then
  die "spread flood names are answered: the fake upstream does not drop them"
fi
descriptors() { ls "/proc/$sg_pid/fd" | wc -l; }
spread_flood() {  # seconds
  ip netns exec "$ns_sg" taskset -c "$dnsperf_cpus" dnsperf -s 10.13.37.1 -d "$work/spread.queries" -l "$1" \
    -Q 500 -c 64 -T 2 -q 5000 -t 1 > "$work/spread.log" 2>&1
}
spread_flood 26 &
spread_pid=$!
sleep 5  # past the upstream time-out: the slots are full
most_fds=0; blocked_wrong=0; blocked_asked=0
watch_daemon() {
  while kill -0 "$spread_pid" 2>/dev/null; do
    n="$(descriptors)"; [ "$n" -gt "$most_fds" ] && most_fds="$n"
    blocked_asked=$((blocked_asked + 1))
    ip netns exec "$ns_sg" dig @10.13.37.1 "www.$first_blocked" +time=2 +tries=1 | grep -q "status: NXDOMAIN" ||
      blocked_wrong=$((blocked_wrong + 1))
    sleep 0.5
  done
  echo "$most_fds $blocked_asked $blocked_wrong"
}
watch_daemon > "$work/watch.out" &
watch_pid=$!
spread="$(probe 10 100)"
spread_new="$(probe 10 100 new-domains)"
wait "$spread_pid"
wait "$watch_pid"
spread_rate="$(awk '/Queries sent:/ {print int($3 / 26)}' "$work/spread.log")"
kill -0 "$sg_pid" 2>/dev/null && ! grep -q "FAIL-OPEN" "$work/sievegate.log" && failed_open=no || failed_open=YES
spread_costs="$(read -r fds asked wrong < "$work/watch.out"; echo "a blocked name asked $asked times, $wrong not NXDOMAIN; failed open: $failed_open; at most $fds descriptors of 8,192")"
taskset -c "$probe_cpus" python3 "$here/bench/dns_probe.py" abuse "$work/control.sock" 14 &
abuse_pid=$!
sleep 2
before="$(cpu_seconds)"
abused="$(probe 10 100)"
abuse_cpu="$(awk -v b="$before" -v a="$(cpu_seconds)" 'BEGIN { printf "%.0f", (a - b) * 10 }')"
wait "$abuse_pid"
[ "$compare" = 1 ] || { latency_report; exit 0; }

start_dnsmasq() {  # configuration name; dnsmasq under test in $ns_dm
  ip netns exec "$ns_dm" setsid taskset -c "$daemon_cpu" dnsmasq --keep-in-foreground --conf-file="$work/$1.conf" \
    --port=53 --listen-address=127.0.0.1 --bind-interfaces --pid-file="$work/$1.pid" 2>"$work/$1.log" &
  pids+=($!)
  group_nice "$!"
  wait_for_answer "$ns_dm" 127.0.0.1
  check "$ns_dm" 127.0.0.1 open.example NOERROR
}

echo "== dnsmasq in $ns_dm (core $daemon_cpu)"
make_namespace "$ns_dm"
start_dnsmasq dnsmasq
check "$ns_dm" 127.0.0.1 "$first_blocked" NXDOMAIN
dm_blocked="$(rate "$ns_dm" 127.0.0.1 "$work/blocked.queries")"
dm_forwarded="$(rate "$ns_dm" 127.0.0.1 "$work/forwarded.queries")"
dm_tcp="$(rate "$ns_dm" 127.0.0.1 "$work/blocked.queries" tcp)"
dm_pid="$(cat "$work/dnsmasq.pid")"
dm_rss="$(ps -o rss= -p "$dm_pid")"
kill "$dm_pid"
while kill -0 "$dm_pid" 2>/dev/null; do sleep 0.1; done  # it frees a million entries before its port

echo "== dnsmasq without the list in $ns_dm (core $daemon_cpu)"
start_dnsmasq dnsmasq-nolist
dm0_forwarded="$(rate "$ns_dm" 127.0.0.1 "$work/forwarded.queries")"

ratio() { awk -v a="${1%%|*}" -v b="${2%%|*}" 'BEGIN { printf "%.2f", a / b }'; }
echo
echo "answered (NOERROR + NXDOMAIN) per second, $clients clients, 500 queries outstanding:"
printf '%-26s %14s %14s %8s\n' "" "Sievegate" "dnsmasq" "ratio"
printf '%-26s %14s %14s %8s\n' "blocked names" "${sg_blocked%%|*}" "${dm_blocked%%|*}" "$(ratio "$sg_blocked" "$dm_blocked")"
printf '%-26s %14s %14s %8s\n' "forwarded names" "${sg_forwarded%%|*}" "${dm_forwarded%%|*}" "$(ratio "$sg_forwarded" "$dm_forwarded")"
printf '%-26s %14s %14s %8s\n' "forwarded, dnsmasq no list" "${sg_forwarded%%|*}" "${dm0_forwarded%%|*}" "$(ratio "$sg_forwarded" "$dm0_forwarded")"
printf '%-26s %14s %14s %8s\n' "blocked names, TCP" "${sg_tcp%%|*}" "${dm_tcp%%|*}" "$(ratio "$sg_tcp" "$dm_tcp")"
printf '%-26s %14s %14s\n' "resident memory (KiB)" "$sg_rss" "$dm_rss"
echo "response codes:"
for row in "blocked names|$sg_blocked|$dm_blocked" "forwarded names|$sg_forwarded|$dm_forwarded" \
           "forwarded, dnsmasq no list|||$dm0_forwarded" "blocked names, TCP|$sg_tcp|$dm_tcp"; do
  IFS='|' read -r label _ sg_codes _ dm_codes <<< "$row"
  [ -n "$sg_codes" ] && printf '  %-26s Sievegate: %s\n' "$label" "$sg_codes"
  printf '  %-26s dnsmasq:   %s\n' "$label" "$dm_codes"
done
# dnsperf is one account: its burst, with nobody else asking, must find
# what is past its share waiting for a slot, never turned away, and a query
# the fake upstream dropped (its buffer overflows at 500 outstanding) is sent
# again: no SERVFAIL either.
sg_servfail="$(printf '%s' "${sg_forwarded#*|}" |
  awk -F', ' '{ for (i = 1; i <= NF; i++) { split($i, f, " "); if (f[1] == "SERVFAIL") n = f[2] } } END { print n + 0 }')"
echo "forwarded names from one account alone, 500 outstanding: Sievegate turned away $sg_refused, SERVFAIL $sg_servfail (goal: 0 and 0)"
echo
latency_report
