# Sourced by the Sievegate benchmarks (sievegate_load.sh, sievegate_limit.sh, sievegate_deep_answers.sh,
# dns_vs_dnsmasq.sh): the start-up they share, in network namespaces made here
# (nothing touches this machine's DNS). Set bench_name (the script's name, for
# its messages) before sourcing.
#   die <text>                      prints it after the script's name, exits 1
#   bench_daemon_path <given>       $sievegate from the script's argument: the daemon, the
#                                   app's path in a build folder (scripts/bench gives it), or the folder
#   bench_require <why root> <tool>...
#                                   root and every tool, or dies saying what is missing
#   bench_pinned_cpu                the one core this script is pinned to, else 2
#   bench_pinned_cpus               every core this script is pinned to, one a line, in order
#   bench_work <prefix>             $work, a new folder under /tmp; $pids, ended on exit, when
#                                   every namespace made is deleted and $work removed (unless KEEP_WORK)
#   bench_namespace <ns>            a namespace with its loopback up
#   bench_upstream <ns> <cpus or -> [dnsmasq options...]
#     (every other name answered with 192.0.2.7, unless bench_catchall says otherwise)
#                                   the fake upstream on the namespace's 127.0.0.1:5300 (on those
#                                   cores): every name 192.0.2.7, the options add forwarding
#   bench_sievegate <ns> <cpu> <TUN device>
#                                   $sievegate on that core under the unit's descriptor limit,
#                                   forwarding to the upstream; sets sg_pid (ip netns exec, setsid,
#                                   taskset and prlimit exec the daemon: the same process)
#   bench_wait_for <ns> <server> <name> [status]
#                                   until the server answers the name (with that status), or dies
#   bench_blocked_list <count> <file> <bare_name|blocked_name>
#                                   that many different names, one a line, of that kind (below)
#   $bench_names_awk                awk functions for the names the lists hold, put before a
#                                   program: after names_init() (a fixed seed) word() is a random
#                                   word, bare_name(suffix) a word and a number (and the suffix)
#                                   under a top-level domain, blocked_name(suffix) the same with a
#                                   subdomain in front of a third of them

die() { echo "$bench_name: $*" >&2; exit 1; }

bench_daemon_path() {
  case "$1" in
    */sievegate) sievegate="$1" ;;
    *) [ -d "$1" ] && sievegate="$1/extension/sievegate" ||
         sievegate="$(dirname "$(dirname "$1")")/extension/sievegate" ;;
  esac
}

bench_require() {
  [ "$(id -u)" -eq 0 ] || die "needs root ($1)"
  shift
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || die "$tool is missing (bash scripts/setup installs it)"
  done
}

bench_pinned_cpu() {
  local pinned
  pinned="$(taskset -pc $$ | awk -F': ' '{ print $2 }')"
  case "$pinned" in *[,-]*) pinned=2 ;; esac
  echo "$pinned"
}

bench_pinned_cpus() {
  taskset -pc $$ | awk -F': ' '{ n = split($2, part, ","); for (i = 1; i <= n; i++) {
      if (split(part[i], r, "-") == 2) for (c = r[1]; c <= r[2]; c++) print c; else print part[i] } }'
}

bench_namespaces=()
bench_cleanup() {
  local pid ns
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  for ns in "${bench_namespaces[@]}"; do ip netns del "$ns" 2>/dev/null || true; done
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}

# The run's files stay in the checkout's build tree, one folder a run.
bench_work() {
  mkdir -p "$here/build/bench-runs"
  work="$(mktemp -d "$here/build/bench-runs/$1.XXXXXX")"
  pids=()
  trap bench_cleanup EXIT
}

bench_namespace() {
  ip netns add "$1"
  bench_namespaces+=("$1")
  ip netns exec "$1" ip link set lo up
}

bench_upstream() {
  local ns=$1 cpus=$2 pin=()
  shift 2
  [ "$cpus" = - ] || pin=(taskset -c "$cpus")
  ip netns exec "$ns" "${pin[@]}" dnsmasq --keep-in-foreground --port=5300 --listen-address=127.0.0.1 \
    --bind-interfaces --no-resolv --no-hosts --cache-size=0 "${bench_catchall:---address=/#/192.0.2.7}" "$@" \
    --pid-file="$work/upstream-$ns.pid" 2>"$work/upstream-$ns.log" &
  pids+=($!)
}

bench_sievegate() {
  ip netns exec "$1" setsid taskset -c "$2" prlimit --nofile=8192:8192 -- "$sievegate" --foreground \
    --resolver none --tun-name "$3" --state-dir "$work/state" --control-socket "$work/control.sock" \
    --owner-file "$work/owner" --upstream 127.0.0.1 --upstream-port 5300 2>"$work/sievegate.log" &
  sg_pid=$!
  pids+=($!)
}

bench_names_awk='
  function names_init() {
    srand(1)
    letters = "abcdefghijklmnopqrstuvwxyz"
    split("com net org io co.uk info xyz de", tlds, " ")
    split("ads track cdn stats pixel metrics", prefixes, " ")
  }
  function word(   n, w, i) { n = 4 + int(rand() * 8); w = ""; for (i = 0; i < n; i++) w = w substr(letters, 1 + int(rand() * 26), 1); return w }
  function bare_name(suffix) { return word() int(rand() * 100000) suffix "." tlds[1 + int(rand() * 8)] }
  function blocked_name(suffix,   n) {
    n = (rand() < 1 / 3) ? prefixes[1 + int(rand() * 6)] "." : ""
    return n bare_name(suffix)
  }
'

bench_blocked_list() {
  awk -v count="$1" -v file="$2" "$bench_names_awk"'
    BEGIN {
      names_init()
      kept = 0
      while (kept < count) {
        n = '"$3"'("")
        if (n in seen) continue
        seen[n] = 1
        print n > file
        kept++
      }
    }'
}

bench_wait_for() {
  local answer
  for _ in $(seq 1 1200); do
    if answer="$(ip netns exec "$1" dig @"$2" "$3" +time=1 +tries=1 2>/dev/null)" &&
       { [ -z "${4:-}" ] || grep -q "status: $4" <<< "$answer"; }; then
      return 0
    fi
    sleep 0.5
  done
  die "$3 never got ${4:-an answer} from $2 in $1"
}
