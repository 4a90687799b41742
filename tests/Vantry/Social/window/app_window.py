"""What the window tests' AT-SPI clients share: starting the app, reading its
tree until something shows (ten times a second, up to a deadline meant for a
hang), its buttons, and signing in.
    import app_window"""

import os
import subprocess
import sys
import time

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import a11y_tree  # noqa: E402

HANG_SECONDS = 120


class Failed(Exception):
    pass


def start(command, work, run):
    log = open(os.path.join(work, "app-%s.log" % run), "wb")
    return subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT)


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


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    return e.x, e.y, e.width, e.height


def pressable(items, name):
    """The button (or pressable panel) whose name starts with `name` and a comma or ends there."""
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
