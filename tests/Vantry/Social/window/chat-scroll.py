#!/usr/bin/python3
"""Starts the app three times in one home, as a person does, on the local
backend that chat-seed.py wrote a long thread to: signs in and quits
with Ctrl+Q; starts it again and opens the long chat with Bea, goes back and
opens it again; ends that app
with kill -9 and opens the chat in a third start. Each opening must show the
newest message just above the composer, and the wheel must then scroll the
thread back to older messages. Every wait reads the tree again until what it
waits for shows, ten times a second, and gives up only after a deadline meant
for a hang.
    chat-scroll.py <work folder> <email> <password> <command> [args...]"""

import os
import re
import signal
import subprocess
import sys
import time

import pyatspi

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import a11y_tree  # noqa: E402

HANG_SECONDS = 120
NEWEST = 67  # chat-seed.py's last entry, of 4,000 characters


class Failed(Exception):
    pass


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    return e.x, e.y, e.width, e.height


def wait_for(proc, what, found, seconds=HANG_SECONDS):
    """Reads the app's tree until found(items) gives something, and returns it."""
    deadline = time.monotonic() + seconds
    seen = []
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            raise Failed("the app ended with %d while waiting for %s" % (proc.returncode, what))
        app = a11y_tree.app_of_pid(proc.pid)
        if app is not None:
            try:
                items = a11y_tree.elements(app)
                seen = [(r, n) for r, n, _ in items if n]
                got = found(items)
                if got:
                    return got
            except Exception:  # the tree changed while it was read: read it again
                pass
        time.sleep(0.1)
    raise Failed("no %s; last seen: %s" % (what, seen))


def window_of(proc):
    out = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(proc.pid)],
                         capture_output=True, text=True, check=False, timeout=HANG_SECONDS).stdout.split()
    if not out:
        raise Failed("no window")
    return out[0]


def messages(items):
    """The thread's messages on screen, by number, with their extents."""
    out = {}
    for r, n, node in items:
        m = re.match(r"Message number (\d+)\b", n)
        if m and r == "label":
            out[int(m.group(1))] = extents(node)
    return out


def pressable(items, name):
    for r, n, node in items:
        if r in ("push button", "panel") and n.split(", ")[0] == name:
            try:
                if node.queryAction().nActions:
                    return node
            except NotImplementedError:
                continue
    return None


def signed_in(items):
    return pressable(items, "Friends")


def start(command, work, run):
    log = open(os.path.join(work, "app-%s.log" % run), "wb")
    return subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT)


def sign_in(proc, email, password):
    def fields(items):
        f = [a11y_tree.find(items, ("text", "entry", "password text"), n) for n in ("Email", "Password")]
        button = a11y_tree.find(items, ("push button",), "Sign in")
        return (f, button) if None not in f and button is not None else None
    f, button = wait_for(proc, "sign-in form", fields)
    for node, value in zip(f, (email, password)):
        node.queryEditableText().insertText(0, value, len(value))
    a11y_tree.press(button)
    wait_for(proc, "Friends tab", signed_in)


def open_chat(proc, run, again=False):
    if not again:
        a11y_tree.press(wait_for(proc, "Friends tab", signed_in))
    a11y_tree.press(wait_for(proc, "Bea's card", lambda items: pressable(items, "Chat with Bea")))
    poke = wait_for(proc, "the chat's Poke chip", lambda items: pressable(items, "Poke"))
    bar_top = extents(poke)[1]
    shown = wait_for(proc, "the chat's messages", lambda items: messages(items) or None)
    if NEWEST not in shown:
        raise Failed("%s: the chat opened without its newest message; it shows %s" % (run, sorted(shown)))
    x, y, w, h = shown[NEWEST]
    if y + h > bar_top or y + h < bar_top - 80:
        raise Failed("%s: the newest message ends at %d, the bottom bar starts at %d" % (run, y + h, bar_top))
    # The wheel over the thread brings older messages; the newest is taller
    # than the window, so it takes more than a few clicks.
    wid = window_of(proc)
    subprocess.run(["xdotool", "mousemove", "--window", wid, str(x + w // 2), str(bar_top - 100)], check=True)
    # The newest message moves down, or out of sight, and older ones come.
    moved = lambda m: m and (NEWEST not in m or m[NEWEST][1] > y + 40) and min(m) < min(shown)
    now = None
    for _ in range(30):
        subprocess.run(["xdotool", "click", "--repeat", "5", "4"], check=True)
        try:
            now = wait_for(proc, "the thread after the wheel", lambda items: messages(items) or None, 5)
        except Failed:
            continue
        if moved(now):
            break
    if not moved(now):
        raise Failed("%s: the wheel did not scroll the thread; it opened showing %s" % (run, sorted(shown)))
    print("%s: opened at the newest message (ends at %d, bar at %d); the wheel brought message %d"
          % (run, y + h, bar_top, min(now)))


def main():
    work, email, password, command = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    procs = []
    try:
        first = start(command, work, "first")
        procs.append(first)
        sign_in(first, email, password)
        subprocess.run(["xdotool", "windowfocus", "--sync", window_of(first), "key", "ctrl+q"], check=True)
        first.wait(timeout=HANG_SECONDS)

        again = start(command, work, "after-quit")
        procs.append(again)
        open_chat(again, "after a clean quit")
        # Back to the Friends page and into the chat again, in the same app.
        a11y_tree.press(wait_for(again, "Back", lambda items: pressable(items, "Back")))
        open_chat(again, "opened again", again=True)
        again.send_signal(signal.SIGKILL)
        again.wait()

        killed = start(command, work, "after-kill")
        procs.append(killed)
        open_chat(killed, "after kill -9")
    except (Failed, subprocess.TimeoutExpired) as e:
        print(e)
        return 1
    finally:
        for p in procs:
            if p.poll() is None:
                p.kill()
                p.wait()
    return 0


sys.exit(main())
