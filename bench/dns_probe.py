#!/usr/bin/env python3
"""Helpers of bench/dns_vs_dnsmasq.sh, run inside its namespaces.

  dns_probe.py latency SERVER SECONDS RATE [new-domains]
      Asks for a fresh good name (probe-N.good.example; with new-domains,
      each under a domain of its own, www.siteN-R.example, R this run's own
      so that no earlier run made the domain known) RATE times a second
      for SECONDS, each from its own socket with a 2 s deadline; prints
      "p50 p99 max unanswered servfail" (milliseconds of the answered ones,
      then the count of those with no reply in time and of SERVFAIL replies).
  dns_probe.py slow-upstream PORT DELAY
      Answers every query on 127.0.0.1:PORT with an address, DELAY seconds
      after it came (a zone whose servers are slow), until killed.
  dns_probe.py silent-upstream PORT
      Takes every query on 127.0.0.1:PORT and never answers (zones whose
      servers are gone), until killed.
  dns_probe.py tcp-latency SERVER SECONDS RATE
      As latency, over TCP: each good name on a connection of its own, with a
      5 s deadline from the connect to the reply; the same figures.
  dns_probe.py small-after-large SOCKET SERVER NAMES NEW
      a save of the list, then 0.2 s later one of NEW and another name on a
      connection of its own: prints "large R small S in-force F" (ms).
  dns_probe.py save SOCKET SERVER NAMES NEW [PID]
      Saves over the control socket a provider configuration blocking the
      names of the file NAMES and NEW (as the app saves one), and asks SERVER
      for NEW every 20 ms from the moment the save is sent; prints "reply R
      in-force F" (milliseconds from the send to the reply and to the first
      NXDOMAIN for NEW), and with the daemon's PID "work W": the CPU ms its
      control and utility threads spent from the send to the reply.
  dns_probe.py abuse SOCKET SECONDS
      Abuses the control socket for SECONDS, as the control-socket tests do:
      5,000 pipelined getDiag requests left unread, getEnforcedState again and
      again (the whole list sorted and encoded each time), and four clients
      each holding most of a 59 MiB frame.
  dns_probe.py refusals SOCKET
      Prints how many lookups the daemon turned away so far (getDiag's
      admissionRefusals, each counted once).
  dns_probe.py deep-upstream PORT
      Answers on 127.0.0.1:PORT, over UDP and TCP, a name whose first label
      begins with "cname" with 2,900 CNAMEs to 121-label names, one beginning
      with "dname" with 2,700 of them and a DNAME of every label count
      (answers of about 64 KB, as tests/support/DnsTestPackets.cpp builds
      them), every other name with 192.0.2.7. Over UDP the whole answer too,
      whatever size the query allows (an upstream that ignores it), until killed.
  dns_probe.py deep-ask SERVER COUNT CONCURRENCY KIND tcp|udp
      Asks COUNT names KIND-N.deep.example (cname, dname or small), CONCURRENCY
      at once, each over TCP on a connection of its own (its whole answer
      expected) or over UDP with an EDNS size of 1,232 (TC expected for the
      deep ones); prints "answered A failed F" and exits 1 on any failure.
"""
import base64
import heapq
import json
import os
import select
import socket
import struct
import sys
import threading
import time


def query(name, ident):
    qname = b"".join(bytes([len(label)]) + label.encode() for label in name.split(".")) + b"\0"
    return struct.pack(">HHHHHH", ident, 0x0100, 1, 0, 0, 0) + qname + struct.pack(">HH", 1, 1)


def paced(seconds, rate, ask):
    """Runs ask(i) on a thread of its own RATE times a second for SECONDS; returns when all have ended."""
    threads = []
    start = time.monotonic()
    for i in range(int(seconds * rate)):
        delay = start + i / rate - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        t = threading.Thread(target=ask, args=(i,))
        t.start()
        threads.append(t)
    for t in threads:
        t.join()


def latency(server, seconds, rate, new_domains=False):
    run = os.urandom(4).hex()
    results = []
    servfail = [0]
    lock = threading.Lock()

    def ask(i):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.settimeout(2)
            started = time.monotonic()
            name = f"www.site{i}-{run}.example" if new_domains else f"probe-{i}.good.example"
            s.sendto(query(name, i & 0xFFFF), (server, 53))
            try:
                while True:
                    reply = s.recv(4096)
                    if reply[:2] == struct.pack(">H", i & 0xFFFF):
                        break
                took = (time.monotonic() - started) * 1000
                failed = reply[3] & 0x0F == 2
            except socket.timeout:
                took, failed = None, False
        with lock:
            results.append(took)
            servfail[0] += failed

    paced(seconds, rate, ask)
    report(results, servfail[0])


def tcp_latency(server, seconds, rate):
    results = []
    servfail = [0]
    lock = threading.Lock()

    def ask(i):
        took, failed = None, False
        started = time.monotonic()
        try:
            with socket.create_connection((server, 53), timeout=5) as s:
                s.settimeout(max(0.01, 5 - (time.monotonic() - started)))
                q = query(f"probe-{i}.good.example", i & 0xFFFF)
                s.sendall(struct.pack(">H", len(q)) + q)
                length = struct.unpack(">H", recv_exactly(s, 2))[0]
                reply = recv_exactly(s, length)
                if reply[:2] == struct.pack(">H", i & 0xFFFF):
                    took = (time.monotonic() - started) * 1000
                    failed = reply[3] & 0x0F == 2
        except (OSError, ConnectionError):
            pass
        with lock:
            results.append(took)
            servfail[0] += failed

    paced(seconds, rate, ask)
    report(results, servfail[0])


def report(results, servfail):
    answered = sorted(r for r in results if r is not None)
    if not answered:
        print("- - - %d %d" % (len(results), servfail))
        return

    def pick(q):
        return answered[min(len(answered) - 1, int(q * len(answered)))]
    print("%.1f %.1f %.1f %d %d" % (pick(0.5), pick(0.99), answered[-1], len(results) - len(answered), servfail))


def silent_upstream(port):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", port))
    while True:
        s.recv(4096)


def slow_upstream(port, delay):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 << 20)
    s.bind(("127.0.0.1", port))
    s.setblocking(False)
    due = []  # (when, sequence, reply, address)
    sequence = 0
    while True:
        wait = max(0.0, due[0][0] - time.monotonic()) if due else None
        select.select([s], [], [], wait)
        while True:
            try:
                data, peer = s.recvfrom(4096)
            except BlockingIOError:
                break
            if len(data) < 12:
                continue
            end = 12
            while end < len(data) and data[end]:
                end += data[end] + 1
            question = data[12:end + 5]
            reply = data[:2] + struct.pack(">HHHHH", 0x8180, 1, 1, 0, 0) + question + \
                struct.pack(">HHHIH", 0xC00C, 1, 1, 60, 4) + bytes([192, 0, 2, 8])
            sequence += 1
            heapq.heappush(due, (time.monotonic() + delay, sequence, reply, peer))
        now = time.monotonic()
        while due and due[0][0] <= now:
            _, _, reply, peer = heapq.heappop(due)
            try:
                s.sendto(reply, peer)
            except OSError:
                pass


def request(s, payload):
    s.sendall(frame(payload))
    length = struct.unpack(">I", recv_exactly(s, 4))[0]
    return recv_exactly(s, length)


def recv_exactly(s, length):
    parts = []
    while length > 0:
        part = s.recv(min(length, 1 << 20))
        if not part:
            raise OSError("the daemon closed the control socket")
        parts.append(part)
        length -= len(part)
    return b"".join(parts)


def refusals(path):
    """The lookups the daemon turned away so far, each once (under its whole sender)."""
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(path)
    counts = json.loads(request(s, b'{"command":"getDiag"}')).get("admissionRefusals") or {}
    s.close()
    # "uid N address:port" and "uid N others" count again what "uid N" counts.
    print(sum(n for sender, n in counts.items() if not (sender.startswith("uid ") and sender.count(" ") >= 2)))


def configuration_payload(s, names):
    catalog = json.loads(request(s, b'{"command":"getDiag"}')).get("catalogVersion")
    if catalog is None:
        # The enforced state carries the catalogue's version (and the whole list).
        catalog = json.loads(request(s, b'{"command":"getEnforcedState"}')).get("catalogVersion", 0)
    block_set = {"adultFilterEnabled": False, "vpnFilterEnabled": False, "enabledBundleIds": [],
                 "customDomains": names, "monasteryAllowlist": [], "lockDelaySeconds": 0, "pendingEdits": []}
    lists = {"blocked": sorted(names), "allowed": [], "catalogVersion": catalog}
    return json.dumps({"providerConfiguration": {
        "blockSet": base64.b64encode(json.dumps(block_set).encode()).decode(),
        "enforcedLists": base64.b64encode(json.dumps(lists).encode()).decode()}}).encode()


def small_after_large(path, server, names_file, new):
    """A save of the list and NEW, then, 0.2 s after it was sent, one of two
    names (NEW and another) on a connection of its own: when each reply
    comes and when NEW first gets NXDOMAIN, in ms from the first send."""
    with open(names_file, encoding="utf-8") as f:
        names = [line.strip() for line in f if line.strip()]
    large, small = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM), socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    large.connect(path)
    small.connect(path)
    large_payload = configuration_payload(large, names + ["large-only.example"])
    small_payload = configuration_payload(small, [new, "other-small.example"])
    replies = {}
    started = time.monotonic()

    def send(name, s, payload):
        request(s, payload)
        replies[name] = (time.monotonic() - started) * 1000
    first = threading.Thread(target=send, args=("large", large, large_payload))
    first.start()
    time.sleep(0.2)
    send("small", small, small_payload)
    in_force = None
    while in_force is None and time.monotonic() - started < 60:
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as q:
            q.settimeout(0.5)
            q.sendto(query(new, 7), (server, 53))
            try:
                reply = q.recv(4096)
                if reply[3] & 0x0F == 3:
                    in_force = (time.monotonic() - started) * 1000
            except socket.timeout:
                pass
    first.join()
    print("large %.0f small %.0f in-force %s" % (replies["large"], replies["small"],
                                                "-" if in_force is None else "%.0f" % in_force))


def save_thread_seconds(pid):
    """CPU seconds of the daemon's threads that take a save in."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/stat" % (pid, task)) as f:
                stat = f.read()
        except OSError:
            continue
        if stat[stat.index("(") + 1:stat.rindex(")")] in ("sg-control", "sg-utility"):
            fields = stat[stat.rindex(")") + 2:].split()
            total += int(fields[11]) + int(fields[12])
    return total / os.sysconf("SC_CLK_TCK")


def save(path, server, names_file, new, pid=None):
    with open(names_file, encoding="utf-8") as f:
        names = [line.strip() for line in f if line.strip()] + [new]
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(path)
    payload = configuration_payload(s, names)
    in_force = [None]
    started = time.monotonic()
    stop = [False]

    def ask():
        i = 0
        while not stop[0] and time.monotonic() - started < 120:
            i += 1
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as q:
                q.settimeout(0.5)
                q.sendto(query(new, i & 0xFFFF), (server, 53))
                try:
                    reply = q.recv(4096)
                    if reply[:2] == struct.pack(">H", i & 0xFFFF) and reply[3] & 0x0F == 3:
                        in_force[0] = (time.monotonic() - started) * 1000
                        return
                except socket.timeout:
                    pass
            time.sleep(0.02)

    asker = threading.Thread(target=ask)
    # The work counted from the send: building the payload above asked for
    # the enforced list, whose own work is no part of the save.
    work_before = save_thread_seconds(pid) if pid else 0
    asker.start()
    request(s, payload)
    replied = (time.monotonic() - started) * 1000
    work = (save_thread_seconds(pid) - work_before) * 1000 if pid else None
    asker.join()
    stop[0] = True
    print("reply %.0f in-force %s%s" % (replied, "-" if in_force[0] is None else "%.0f" % in_force[0],
                                        "" if work is None else " work %.0f" % work))


def frame(payload):
    return struct.pack(">I", len(payload)) + payload


def abuse(path, seconds):
    stop = time.monotonic() + seconds
    held = []

    def connect():
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.connect(path)
        return s

    def pipelined():
        while time.monotonic() < stop:
            s = connect()
            s.setblocking(False)
            data = frame(b'{"command":"getDiag"}') * 5000
            try:
                while data and time.monotonic() < stop:
                    try:
                        data = data[s.send(data):]
                    except BlockingIOError:
                        time.sleep(0.01)
                time.sleep(max(0, stop - time.monotonic()))
            finally:
                s.close()

    def enforced():
        while time.monotonic() < stop:
            try:
                with connect() as s:
                    s.sendall(frame(b'{"command":"getEnforcedState"}'))
                    length = struct.unpack(">I", s.recv(4, socket.MSG_WAITALL))[0]
                    while length > 0:
                        length -= len(s.recv(min(length, 1 << 20)))
            except OSError:
                time.sleep(0.05)

    def partial():
        try:
            s = connect()
            held.append(s)
            s.sendall(struct.pack(">I", 59 << 20) + b"x" * ((59 << 20) - 1024))
        except OSError:
            pass

    threads = [threading.Thread(target=f) for f in [pipelined, enforced] + [partial] * 4]
    for t in threads:
        t.daemon = True
        t.start()
    time.sleep(max(0, stop - time.monotonic()))
    for s in held:
        s.close()


def deep_answer(query, cnames, labels, dnames):
    """The deep-chain answer of DnsTestPackets.cpp's dnsDeepChainAnswer to
    the query (no blocked last name)."""
    end = 12
    while query[end]:
        end += query[end] + 1
    m = bytearray(query[:end + 5])
    m[2:12] = bytes([0x81, 0x80, 0, 1, 0, 0, 0, 0, 0, 0])
    records = 0

    def record(owner, rtype, data):
        nonlocal records
        m.extend(owner + struct.pack(">HHIH", rtype, 1, 60, len(data)) + data)
        records += 1
    shared = 0
    previous = b"\xc0\x0c"
    for i in range(cnames):
        target = bytes([3, 97 + i // 676 % 26, 97 + i // 26 % 26, 97 + i % 26])
        if not shared:
            shared = len(m) + len(previous) + 10 + 4
            target += b"".join(bytes([1, 97 + k % 26]) for k in range(1, labels)) + b"\0"
        else:
            target += bytes([0xC0 | shared >> 8, shared & 0xFF])
        record(previous, 5, target)
        previous = target
    if dnames:
        for k in range(1, labels - 1):
            below = shared + 2 * (labels - 1 - k)
            record(bytes([1, ord("0"), 0xC0 | below >> 8, below & 0xFF]), 39, b"\xc0\x0c")
    record(previous, 1, bytes([192, 0, 2, 7]))
    m[6:8] = struct.pack(">H", records)
    return bytes(m)


def deep_reply(query, cache):
    """The answer the deep upstream gives the query: built once per question
    length and kind, the query's ID and question put in."""
    if len(query) < 17:
        return None
    end = 12
    while end < len(query) and query[end]:
        end += query[end] + 1
    if end + 5 > len(query):
        return None
    first = query[13:13 + query[12]].lower()
    kind = "cname" if first.startswith(b"cname") else "dname" if first.startswith(b"dname") else "small"
    if kind == "small":
        return query[:2] + struct.pack(">HHHHH", 0x8180, 1, 1, 0, 0) + query[12:end + 5] + \
            struct.pack(">HHHIH", 0xC00C, 1, 1, 60, 4) + bytes([192, 0, 2, 7])
    key = (end, kind)
    if key not in cache:
        cache[key] = deep_answer(query[:end + 5], 2700 if kind == "dname" else 2900, 121, kind == "dname")
    template = cache[key]
    return query[:2] + template[2:12] + query[12:end + 5] + template[end + 5:]


def deep_upstream(port):
    cache = {}
    lock = threading.Lock()

    def reply(query):
        with lock:
            return deep_reply(query, cache)

    def serve_udp():
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 8 << 20)
        s.bind(("127.0.0.1", port))
        while True:
            data, peer = s.recvfrom(4096)
            answer = reply(data)
            if answer:
                try:
                    s.sendto(answer, peer)
                except OSError:
                    pass

    def serve_connection(c):
        with c:
            try:
                while True:
                    length = struct.unpack(">H", recv_exactly(c, 2))[0]
                    answer = reply(recv_exactly(c, length))
                    if not answer:
                        return
                    c.sendall(struct.pack(">H", len(answer)) + answer)
            except (OSError, struct.error):
                pass

    threading.Thread(target=serve_udp, daemon=True).start()
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(512)
    while True:
        c, _ = listener.accept()
        threading.Thread(target=serve_connection, args=(c,), daemon=True).start()


def edns_query(name, ident, size):
    return query(name, ident)[:10] + b"\0\1" + query(name, ident)[12:] + b"\0" + struct.pack(">HHIH", 41, size, 0, 0)


def deep_ask(server, count, concurrency, kind, transport):
    failures = []
    lock = threading.Lock()
    next_index = [0]
    deep = kind != "small"

    def ask(i):
        name = f"{kind}-{i}.deep.example"
        ident = i & 0xFFFF
        if transport == "tcp":
            with socket.create_connection((server, 53), timeout=10) as s:
                q = query(name, ident)
                s.sendall(struct.pack(">H", len(q)) + q)
                reply = recv_exactly(s, struct.unpack(">H", recv_exactly(s, 2))[0])
            if reply[:2] != q[:2] or reply[3] & 0x0F or (deep and len(reply) < 60000):
                raise OSError(f"{name}: {len(reply)} bytes, rcode {reply[3] & 0x0F}")
            return
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.settimeout(10)
            s.sendto(edns_query(name, ident, 1232), (server, 53))
            reply = s.recv(65536)
        if reply[:2] != struct.pack(">H", ident) or reply[3] & 0x0F or bool(reply[2] & 0x02) != deep:
            raise OSError(f"{name}: {len(reply)} bytes, rcode {reply[3] & 0x0F}, TC {bool(reply[2] & 0x02)}")

    def worker():
        while True:
            with lock:
                i = next_index[0]
                next_index[0] += 1
            if i >= count:
                return
            try:
                ask(i)
            except (OSError, ConnectionError, struct.error) as e:
                with lock:
                    failures.append(str(e))

    threads = [threading.Thread(target=worker) for _ in range(concurrency)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print("answered %d failed %d%s" % (count - len(failures), len(failures),
                                       (" (" + failures[0] + ")") if failures else ""))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    if sys.argv[1] == "latency":
        latency(sys.argv[2], float(sys.argv[3]), float(sys.argv[4]), sys.argv[5:] == ["new-domains"])
    elif sys.argv[1] == "slow-upstream":
        slow_upstream(int(sys.argv[2]), float(sys.argv[3]))
    elif sys.argv[1] == "silent-upstream":
        silent_upstream(int(sys.argv[2]))
    elif sys.argv[1] == "tcp-latency":
        tcp_latency(sys.argv[2], float(sys.argv[3]), float(sys.argv[4]))
    elif sys.argv[1] == "save":
        save(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], int(sys.argv[6]) if len(sys.argv) > 6 else None)
    elif sys.argv[1] == "deep-upstream":
        deep_upstream(int(sys.argv[2]))
    elif sys.argv[1] == "deep-ask":
        deep_ask(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], sys.argv[6])
    elif sys.argv[1] == "refusals":
        refusals(sys.argv[2])
    elif sys.argv[1] == "small-after-large":
        small_after_large(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5])
    else:
        abuse(sys.argv[2], float(sys.argv[3]))
