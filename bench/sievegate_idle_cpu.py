#!/usr/bin/env python3
"""The daemon holding a large block set: start, memory and idle CPU.

Starts sievegate on a socketpair (no privileges, no TUN) twice: once with an
empty list, once with N blocked names in its provider configuration, as the
app saves it (the block set and its enforced lists in one file; FORM=blockset
for the block set alone). Reports
  - start to first answer: from launch to the answer for the same name asked
    again and again over the packet descriptor: NXDOMAIN with the N names,
    forwarded and answered (NOERROR) with the empty list (goal <= 1 s with
    the names; the empty list's time is what any start costs);
  - resident memory per blocked name: RSS with N names minus RSS with the
    empty list, over N (goal <= 24 B);
  - the load peak (VmHWM) against the steady RSS (goal <= 2x);
  - idle CPU over a window (the control tick keeps running: it must not
    re-read or compare the configuration; goal about 0);
  - reloads over the control socket, each with the N names and one new name:
    the configuration alone, what the app sends today (applyBlockSet, then the
    same configuration), and the same configuration again: the time and the
    daemon's CPU until the new name gets NXDOMAIN, and its CPU until the
    daemon is idle again (goal for a changed configuration: as cheap as a start).

usage: bench/sievegate_idle_cpu.py <build-dir>/extension/sievegate [names] [seconds]
"""
import base64
import json
import os
import random
import select
import socket
import string
import struct
import subprocess
import sys
import tempfile
import threading
import time


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks  # utime + stime


def status_kib(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def query_packet(name, ident):
    """An IPv4/UDP datagram from 10.13.37.2 to the daemon's DNS address."""
    qname = b"".join(bytes([len(label)]) + label.encode() for label in name.split(".")) + b"\0"
    dns = struct.pack(">HHHHHH", ident, 0x0100, 1, 0, 0, 0) + qname + struct.pack(">HH", 1, 1)
    udp = struct.pack(">HHHH", 40000, 53, 8 + len(dns), 0) + dns  # checksum 0: none
    header = struct.pack(">BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), 0, 0, 64, 17, 0,
                         socket.inet_aton("10.13.37.2"), socket.inet_aton("10.13.37.1"))
    words = struct.unpack(">10H", header)
    total = sum(words)
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    header = header[:10] + struct.pack(">H", ~total & 0xFFFF) + header[12:]
    return header + udp


_next_ident = 0


def first_answer(sock, name, deadline):
    """Asks for `name` every 20 ms until an answer to one of these queries comes
    back (late answers to earlier queries are skipped); returns its rcode."""
    global _next_ident
    sent = set()
    while time.monotonic() < deadline:
        _next_ident = (_next_ident + 1) & 0xFFFF
        sent.add(_next_ident)
        sock.send(query_packet(name, _next_ident))
        ready, _, _ = select.select([sock], [], [], 0.02)
        while ready:
            reply = sock.recv(65536)
            if len(reply) >= 32 and reply[9] == 17 and struct.unpack(">H", reply[28:30])[0] in sent:
                return reply[28 + 3] & 0x0F
            ready, _, _ = select.select([sock], [], [], 0)
    raise RuntimeError(f"no answer for {name}")


def block_list_names(count):
    """Names shaped like a block list's (as bench/dns_vs_dnsmasq.sh makes them):
    a word and a number, sometimes a subdomain in front, under a few top-level domains."""
    rng = random.Random(1)
    tlds = ["com", "net", "org", "io", "co.uk", "info", "xyz", "de"]
    prefixes = ["ads", "track", "cdn", "stats", "pixel", "metrics"]
    seen = set()
    names = []
    while len(names) < count:
        word = "".join(rng.choice(string.ascii_lowercase) for _ in range(4 + rng.randrange(8)))
        name = (rng.choice(prefixes) + "." if rng.random() < 1 / 3 else "") + f"{word}{rng.randrange(100000)}.{rng.choice(tlds)}"
        if name not in seen:
            seen.add(name)
            names.append(name)
    return names


def configuration(names, form):
    """The block set's and the enforced lists' JSON bytes as the app encodes them
    (compact, keys in Qt's order); no lists for FORM=blockset."""
    block_set = {"adultFilterEnabled": True, "vpnFilterEnabled": True, "enabledBundleIds": [],
                 "customDomains": names, "monasteryAllowlist": [], "lockDelaySeconds": 0, "pendingEdits": []}
    block_set_bytes = json.dumps(block_set, separators=(",", ":")).encode()
    if form != "app":
        return block_set_bytes, None
    snapshot = {"blocked": sorted(names), "allowed": [], "catalogVersion": 1, "pinnedV4": [], "pinnedV6": []}
    return block_set_bytes, json.dumps(snapshot, separators=(",", ":"), sort_keys=True).encode()


def write_configuration(state, names, form):
    block_set, lists = configuration(names, form)
    entries = [("blockSet", block_set), ("enforcedLists", lists)]
    out = b"sievegate-configuration 1\n"
    for key, value in entries:
        out += f"{key} -\n".encode() if value is None else f"{key} {len(value)}\n".encode() + value + b"\n"
    with open(os.path.join(state, "provider-configuration.bin"), "wb") as f:
        f.write(out)
    return len(out)


def control_requests(path, payloads):
    """Sends the requests on one connection and reads their replies."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.connect(path)
        s.sendall(b"".join(struct.pack(">I", len(p)) + p for p in payloads))
        for _ in payloads:
            length = struct.unpack(">I", receive(s, 4))[0]
            receive(s, length)


def receive(s, n):
    out = b""
    while len(out) < n:
        chunk = s.recv(n - len(out))
        if not chunk:
            raise RuntimeError("the control socket closed")
        out += chunk
    return out


def until_blocked(sock, name, deadline):
    while first_answer(sock, name, deadline) != 3:
        time.sleep(0.005)


def settled_cpu(pid):
    """The daemon's CPU time once it stopped using any for a second."""
    last = cpu_seconds(pid)
    while True:
        time.sleep(1)
        now = cpu_seconds(pid)
        if now == last:
            return now
        last = now


def reload_figures(daemon, names):
    """Reloads with the names and one new name each time, as the app sends them."""
    def payloads(fresh, apply_first):
        block_set, lists = configuration(names + [fresh], "app")
        saved = json.dumps({"providerConfiguration": {"blockSet": base64.b64encode(block_set).decode(),
                                                      "enforcedLists": base64.b64encode(lists).decode()}},
                           separators=(",", ":")).encode()
        if not apply_first:
            return [saved]
        message = json.dumps({"blockSet": base64.b64encode(block_set).decode(), "command": "applyBlockSet",
                              "enforcedLists": json.loads(lists)}, separators=(",", ":"), sort_keys=True).encode()
        return [message, saved]

    control = os.path.join(daemon.home, "control.sock")
    pid = daemon.process.pid
    cases = [("the configuration alone", "reloaded-a.benchsite.com", False),
             ("applyBlockSet, then the configuration", "reloaded-b.benchsite.com", True),
             ("the same configuration again", "reloaded-b.benchsite.com", False)]
    for label, fresh, apply_first in cases:
        requests = payloads(fresh, apply_first)
        settled_cpu(pid)
        before = cpu_seconds(pid)
        started = time.monotonic()
        sender = threading.Thread(target=control_requests, args=(control, requests))
        sender.start()
        until_blocked(daemon.ours, fresh, time.monotonic() + 600)
        blocked_after = time.monotonic() - started
        blocked_cpu = cpu_seconds(pid) - before
        sender.join()
        replied = time.monotonic() - started
        total = settled_cpu(pid) - before
        print(f"reload, {label} ({sum(map(len, requests)) / 1e6:.1f} MB): NXDOMAIN for the new name after "
              f"{blocked_after:.2f} s (daemon CPU {blocked_cpu:.2f} s), replies after {replied:.2f} s, "
              f"daemon CPU until idle {total:.2f} s")


class Upstream:
    """Answers every query with NOERROR and no records: a name the daemon does not
    block never gets NXDOMAIN, and the upstream stays healthy."""
    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.port = self.sock.getsockname()[1]
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            query, peer = self.sock.recvfrom(65536)
            if len(query) >= 12:
                flags = struct.unpack(">H", query[2:4])[0]
                self.sock.sendto(query[:2] + struct.pack(">H", 0x8080 | (flags & 0x7900)) + query[4:6] +
                                 b"\0\0\0\0\0\0" + query[12:], peer)


UPSTREAM = None


class Daemon:
    def __init__(self, binary, home):
        state = os.path.join(home, "state")
        self.home = home
        self.state = state
        os.makedirs(state, exist_ok=True)
        with open(os.path.join(home, "owner"), "w") as f:
            f.write(str(os.geteuid()))
        self.ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        self.started = time.monotonic()
        self.process = subprocess.Popen(
            [binary, "--foreground", "--packet-fd", str(theirs.fileno()), "--state-dir", state,
             "--control-socket", os.path.join(home, "control.sock"), "--owner-file", os.path.join(home, "owner"),
             "--resolver", "none", "--upstream", "127.0.0.1",
             "--upstream-port", str(UPSTREAM.port)],
            pass_fds=(theirs.fileno(),), stderr=open(os.environ["DAEMON_LOG"], "a") if os.environ.get("DAEMON_LOG") else subprocess.DEVNULL, env=dict(os.environ, XDG_CONFIG_HOME=home))
        theirs.close()

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)
        self.ours.close()


def main():
    global UPSTREAM
    UPSTREAM = Upstream()
    binary = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    window = float(sys.argv[3]) if len(sys.argv) > 3 else 30.0
    form = os.environ.get("FORM", "app")
    names = block_list_names(count)

    last = names[-1]
    with tempfile.TemporaryDirectory() as home:
        os.makedirs(os.path.join(home, "state"))
        write_configuration(os.path.join(home, "state"), [], form)
        baseline = Daemon(binary, home)
        try:
            base_rcode = first_answer(baseline.ours, "www." + last, time.monotonic() + 60)
            base_answered = time.monotonic() - baseline.started
            base_cpu = cpu_seconds(baseline.process.pid)
            time.sleep(2)
            base_rss = status_kib(baseline.process.pid, "VmRSS")
        finally:
            baseline.stop()

    with tempfile.TemporaryDirectory() as home:
        os.makedirs(os.path.join(home, "state"))
        size = write_configuration(os.path.join(home, "state"), names, form)
        daemon = Daemon(binary, home)
        try:
            rcode = first_answer(daemon.ours, "www." + last, time.monotonic() + 300)
            answered = time.monotonic() - daemon.started
            answered_cpu = cpu_seconds(daemon.process.pid)
            if rcode != 3:
                raise RuntimeError(f"the blocked name got rcode {rcode}, not NXDOMAIN")
            # Let the start's own work settle before measuring.
            time.sleep(5)
            rss = status_kib(daemon.process.pid, "VmRSS")
            peak = status_kib(daemon.process.pid, "VmHWM")
            before = cpu_seconds(daemon.process.pid)
            time.sleep(window)
            spent = cpu_seconds(daemon.process.pid) - before
            print(f"names: {count} ({'block set and enforced lists' if form == 'app' else 'block set alone'}, "
                  f"configuration {size / 1e6:.1f} MB)")
            # The CPU time says what the wall time means on a busy machine.
            rcodes = {0: "NOERROR", 3: "NXDOMAIN"}
            print(f"start to first answer, {count} names: {answered:.2f} s, {rcodes.get(rcode, rcode)} "
                  f"(the daemon's CPU time by then: {answered_cpu:.2f} s)")
            print(f"start to first answer, empty list: {base_answered:.2f} s, {rcodes.get(base_rcode, base_rcode)} "
                  f"(the daemon's CPU time by then: {base_cpu:.2f} s)")
            print(f"RSS: empty list {base_rss} KiB, with the names {rss} KiB: "
                  f"{(rss - base_rss) * 1024 / count:.1f} B per name")
            print(f"load peak (VmHWM): {peak} KiB = {peak / rss:.2f} x steady")
            print(f"idle CPU over {window:.0f} s: {spent:.2f} s ({100 * spent / window:.2f} % of a core)")
            if os.environ.get("RELOAD", "1") != "0":
                reload_figures(daemon, names)
        finally:
            daemon.stop()


if __name__ == "__main__":
    main()
