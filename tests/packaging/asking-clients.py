#!/usr/bin/python3
"""Clients of the machine's resolver, as programs ask it, while a package
check acts on the filter.

    asking-clients.py CLIENTS BLOCKED ALLOWED STOP_FILE SUMMARY_FILE

Each client asks BLOCKED and ALLOWED (A records) every 20 ms, of the first
name server /etc/resolv.conf names at that moment (read again for every
question, as a resolver library does when the file changes), without waiting
for earlier answers. Once STOP_FILE exists, the answers still to come get a
second, then SUMMARY_FILE gets one line of counts (SUMMARY_FILE.asking is
made once they all ask):

    blocked-asked N blocked-answered N allowed-asked N allowed-answered N widest-gap-ms N

A blocked name counts as answered when an address came back for it (the
filter answers it NXDOMAIN); the widest gap is the longest time between two
questions of one client."""
import os
import random
import select
import socket
import struct
import sys
import time

INTERVAL = 0.02
WAIT = 1.0


def question(name, ident):
    labels = b"".join(bytes([len(p)]) + p.encode() for p in name.strip(".").split("."))
    return struct.pack(">HHHHHH", ident, 0x0100, 1, 0, 0, 0) + labels + b"\x00" + struct.pack(">HH", 1, 1)


def has_address(reply):
    # The header's answer count, and an A record among the answers.
    if len(reply) < 12:
        return False
    rcode = reply[3] & 0x0F
    answers = struct.unpack(">H", reply[6:8])[0]
    return rcode == 0 and answers > 0 and b"\x00\x01\x00\x01" in reply[12:]


def name_server():
    try:
        with open("/etc/resolv.conf", "rb") as f:
            for line in f:
                words = line.split()
                if len(words) >= 2 and words[0] == b"nameserver":
                    return words[1].decode()
    except OSError:
        pass
    return "127.0.0.1"


class Client:
    def __init__(self, blocked, allowed, stop_file):
        self.names = {"blocked": blocked, "allowed": allowed}
        self.stop_file = stop_file
        self.asked = {"blocked": 0, "allowed": 0}
        self.answered = {"blocked": 0, "allowed": 0}
        self.widest = 0.0

    def run(self):
        waiting = {}  # socket -> (kind, ident, deadline)
        last = None
        next_at = time.monotonic()
        stopping_at = None
        while True:
            now = time.monotonic()
            if stopping_at is None and os.path.exists(self.stop_file):
                stopping_at = now
            if stopping_at is not None and (not waiting or now > stopping_at + WAIT):
                break
            if stopping_at is None and now >= next_at:
                if last is not None:
                    self.widest = max(self.widest, now - last)
                last = now
                server = name_server()
                for kind, name in self.names.items():
                    ident = random.randrange(65536)
                    s = socket.socket(socket.AF_INET6 if ":" in server else socket.AF_INET, socket.SOCK_DGRAM)
                    s.setblocking(False)
                    try:
                        s.sendto(question(name, ident), (server, 53))
                    except OSError:
                        s.close()
                        self.asked[kind] += 1
                        continue
                    self.asked[kind] += 1
                    waiting[s] = (kind, ident, now + WAIT)
                next_at += INTERVAL
                if next_at < now:
                    next_at = now + INTERVAL
            timeout = max(0.0, min(next_at - time.monotonic(), 0.05))
            ready = select.select(list(waiting), [], [], timeout)[0] if waiting else (time.sleep(timeout) or [])
            for s in ready:
                kind, ident, _ = waiting[s]
                try:
                    reply = s.recv(4096)
                except OSError:
                    reply = b""
                if len(reply) >= 2 and struct.unpack(">H", reply[:2])[0] == ident:
                    if has_address(reply):
                        self.answered[kind] += 1
                    del waiting[s]
                    s.close()
            now = time.monotonic()
            for s in [s for s, (_, _, deadline) in waiting.items() if deadline < now]:
                del waiting[s]
                s.close()


def main():
    if len(sys.argv) != 6:
        print(__doc__)
        sys.exit(2)
    count, blocked, allowed, stop_file, summary = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
    # A process each: one never waits for another's turn.
    readers = []
    for _ in range(count):
        r, w = os.pipe()
        if os.fork() == 0:
            os.close(r)
            c = Client(blocked, allowed, stop_file)
            c.run()
            os.write(w, ("%d %d %d %d %f\n" % (c.asked["blocked"], c.answered["blocked"], c.asked["allowed"],
                                                c.answered["allowed"], c.widest)).encode())
            os._exit(0)
        os.close(w)
        readers.append(r)
    # The check acts once they ask.
    open(summary + ".asking", "w").close()
    rows = []
    for r in readers:
        with os.fdopen(r) as f:
            rows.append(f.read().split())
        os.wait()
    rows = [row for row in rows if len(row) == 5]
    if len(rows) != count:
        sys.exit("a client ended without its counts")
    total = lambda i: sum(int(row[i]) for row in rows)
    with open(summary + ".new", "w") as f:
        f.write("blocked-asked %d blocked-answered %d allowed-asked %d allowed-answered %d widest-gap-ms %d\n" % (
            total(0), total(1), total(2), total(3), max(float(row[4]) for row in rows) * 1000))
    os.rename(summary + ".new", summary)


main()
