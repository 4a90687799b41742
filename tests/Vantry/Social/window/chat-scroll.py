#!/usr/bin/python3
"""Starts the app three times in one home, as a person does, on the local
backend, after writing a long thread there through its HTTP API: signs in and
quits with Ctrl+Q; starts it again and opens the long chat with Bea, goes back
and opens it again; ends that app with kill -9 and opens the chat in a third
start. Each opening must show the newest message just above the composer, and
the wheel must then scroll the thread back to older messages; in the second
start the wheel goes on up to a contract card, which opens the contract page,
and Back from there must show the newest message again.
    chat-scroll.py <work folder> <url> <anon key> <email> <password> <command> [args...]"""

import datetime
import os
import re
import signal
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from app_window import Failed, HANG_SECONDS, a11y_tree, extents, pressable, sign_in, signed_in, start, wait_for  # noqa: E402
import backend_seed  # noqa: E402

NEWEST = 67  # the thread's last entry, of 4,000 characters


def text_of(n):
    """Messages 0-63 (every seventh of two lines, number 20 a pasted text of
    3,026 characters), three nudges about a habit (64-66), and last a message
    of 4,000 characters."""
    if n == 20:
        return ("Message number 20 " + "pasted " * 430)[:3026]
    if n == NEWEST:
        return ("Message number %d " % n + "x" * 4000)[:4000]
    return "Message number %d" % n + ("\nand its second line" if n % 7 == 0 else "")


def write_thread(api, email, password):
    """Bea signs up, the demo account and Bea become friends, and 68 entries
    follow in order, a third of them Bea's, with a contract proposed to Bea
    before the last."""
    me = api.sign_in(email, password)
    bea = api.sign_up("bea@mail.test", "bea-password-1")
    api.befriend(me, bea)
    for n in range(NEWEST + 1):
        if n == NEWEST:
            today = datetime.date.today()
            api.propose(me, bea, "Reading", today.isoformat(), (today + datetime.timedelta(days=6)).isoformat())
        sender, to = (bea, me) if n % 3 == 1 else (me, bea)
        api.message(sender, to, text_of(n), "Reading" if 64 <= n <= 66 else None)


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


def newest_in_sight(proc, run, what):
    """The thread's messages once they show, after checking that the newest
    one ends just above the bottom bar; and the bar's top."""
    poke = wait_for(proc, "the chat's Poke chip", lambda items: pressable(items, "Poke"))
    bar_top = extents(poke)[1]
    shown = wait_for(proc, "the chat's messages", lambda items: messages(items) or None)
    if NEWEST not in shown:
        raise Failed("%s: the chat %s without its newest message; it shows %s" % (run, what, sorted(shown)))
    x, y, w, h = shown[NEWEST]
    if y + h > bar_top or y + h < bar_top - 80:
        raise Failed("%s: %s, the newest message ends at %d, the bottom bar starts at %d" % (run, what, y + h, bar_top))
    return shown, bar_top


def wheel_up(proc, until, x, y):
    """Five wheel clicks up at a time over the thread until until(messages) holds; the last messages seen."""
    subprocess.run(["xdotool", "mousemove", "--window", window_of(proc), str(x), str(y)], check=True)
    now = None
    for _ in range(30):
        subprocess.run(["xdotool", "click", "--repeat", "5", "4"], check=True)
        try:
            now = wait_for(proc, "the thread after the wheel", lambda items: until(items) and messages(items), 5)
        except Failed:
            continue
        return now
    return None


def contract_card(items):
    for r, n, node in items:
        if r == "push button" and n.startswith("You proposed a contract"):
            return node
    return None


def open_chat(proc, run, again=False):
    if not again:
        a11y_tree.press(wait_for(proc, "Friends tab", signed_in))
    a11y_tree.press(wait_for(proc, "Bea's card", lambda items: pressable(items, "Chat with Bea")))
    shown, bar_top = newest_in_sight(proc, run, "opened")
    x, y, w, h = shown[NEWEST]
    # The wheel over the thread brings older messages; the newest is taller
    # than the window, so it takes more than a few clicks. The newest message
    # moves down, or out of sight, and older ones come.
    moved = lambda m: m and (NEWEST not in m or m[NEWEST][1] > y + 40) and min(m) < min(shown)
    now = wheel_up(proc, lambda items: moved(messages(items)), x + w // 2, bar_top - 100)
    if not now:
        raise Failed("%s: the wheel did not scroll the thread; it opened showing %s" % (run, sorted(shown)))
    print("%s: opened at the newest message (ends at %d, bar at %d); the wheel brought message %d"
          % (run, y + h, bar_top, min(now)))
    return x + w // 2, bar_top - 100


def back_from_contract(proc, run, at):
    """Up to the contract card, into its page and Back: the chat shows its newest message again."""
    if not wheel_up(proc, contract_card, *at):
        raise Failed("%s: no contract card came into sight" % run)
    a11y_tree.press(wait_for(proc, "the contract card", contract_card))
    wait_for(proc, "the contract page", lambda items: not pressable(items, "Poke") and pressable(items, "Back"))
    a11y_tree.press(wait_for(proc, "Back", lambda items: pressable(items, "Back")))
    shown, bar_top = newest_in_sight(proc, run, "came back from the contract page")
    print("%s: back from the contract page at the newest message (bar at %d)" % (run, bar_top))


def main():
    work, url, key, email, password, command = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6:]
    write_thread(backend_seed.Api(url, key), email, password)
    procs = []
    try:
        first = start(command, work, "first")
        procs.append(first)
        sign_in(first, email, password)
        subprocess.run(["xdotool", "windowfocus", "--sync", window_of(first), "key", "ctrl+q"], check=True)
        first.wait(timeout=HANG_SECONDS)

        again = start(command, work, "after-quit")
        procs.append(again)
        at = open_chat(again, "after a clean quit")
        back_from_contract(again, "after a clean quit", at)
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
