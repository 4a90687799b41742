#!/usr/bin/env python3
"""Idle CPU of the daemon holding a large block set.

Starts sievegate on a socketpair (no privileges, no TUN) with N blocked names
in its provider configuration, waits until that configuration is applied,
then measures the CPU time the idle daemon spends over a window (the control
tick keeps running: it must not re-read or compare the configuration).

usage: bench/sievegate_idle_cpu.py <build-dir>/extension/sievegate [names] [seconds]
"""
import json
import os
import socket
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


def main():
    binary = sys.argv[1]
    names = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    window = float(sys.argv[3]) if len(sys.argv) > 3 else 30.0
    with tempfile.TemporaryDirectory() as home:
        state = os.path.join(home, "state")
        os.makedirs(os.path.join(state, "provider-configuration"))
        block_set = {"enabledBundleIds": [], "customDomains": [f"n{i}.bench.example" for i in range(names)]}
        with open(os.path.join(state, "provider-configuration", "blockSet"), "w") as f:
            json.dump(block_set, f)
        with open(os.path.join(home, "owner"), "w") as f:
            f.write(str(os.geteuid()))
        ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        os.dup2(theirs.fileno(), 3, inheritable=True)
        started = time.monotonic()
        daemon = subprocess.Popen(
            [binary, "--foreground", "--packet-fd", "3", "--state-dir", state,
             "--control-socket", os.path.join(home, "control.sock"), "--owner-file", os.path.join(home, "owner"),
             "--resolver", "none", "--upstream", "127.0.0.1"],
            pass_fds=(3,), stderr=subprocess.PIPE, text=True, env=dict(os.environ, XDG_CONFIG_HOME=home))
        os.close(3)
        theirs.close()
        try:
            for line in daemon.stderr:
                if "config loaded from providerConfig" in line:
                    break
            loaded = time.monotonic() - started
            # Keep reading its log, so a full pipe never stalls it (a stalled daemon spends nothing).
            threading.Thread(target=lambda: [None for _ in daemon.stderr], daemon=True).start()
            # Let the start's own work settle before the window opens.
            time.sleep(5)
            before = cpu_seconds(daemon.pid)
            time.sleep(window)
            spent = cpu_seconds(daemon.pid) - before
            print(f"names: {names}")
            print(f"configuration applied after: {loaded:.1f} s")
            print(f"idle CPU over {window:.0f} s: {spent:.2f} s ({100 * spent / window:.2f} % of a core)")
        finally:
            daemon.terminate()
            daemon.wait(timeout=30)


if __name__ == "__main__":
    main()
