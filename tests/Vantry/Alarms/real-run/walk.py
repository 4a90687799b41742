#!/usr/bin/python3
"""Walks the app with the given process id over AT-SPI as a person would:
signs in, opens the Sleep habit, its Alarms page, and switches the sleep
schedule on. Each step waits for what it needs on screen (checked on every
event the app sends and twice a second); the whole walk has a deadline.
  walk.py <pid> <email> <password> <shots folder>"""

import subprocess
import os
import sys

import pyatspi
from gi.repository import GLib

# The tree walk shared with the other AT-SPI scripts.
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import a11y_tree  # noqa: E402

PID = int(sys.argv[1])
EMAIL, PASSWORD, SHOTS = sys.argv[2], sys.argv[3], sys.argv[4]
DEADLINE_SECONDS = 90


def actionable(node):
    try:
        return node.queryAction().nActions > 0
    except NotImplementedError:
        return False


def on_screen(node):
    try:
        e = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    except NotImplementedError:
        return True
    return e.x >= 0 and e.y >= 0 and e.width > 0


def find(items, test, roles=None):
    """The element on screen that matches: a page a navigation left keeps its
    elements, off to the side of the window."""
    for r, n, node in items:
        if (roles is None or r in roles) and test(n) and (roles is not None or actionable(node)) and on_screen(node):
            return node
    return None


def press(node):
    action = node.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    for wanted in ("press", "toggle", "click", "activate"):
        if wanted in names:
            return action.doAction(names.index(wanted))
    return action.doAction(0)


def click(node):
    """Clicks the middle of the element with the mouse, as a person would."""
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if e.x < 0 or e.y < 0:
        # No window manager places the window: it sits at the screen's origin.
        e = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    print("clicking %r at %d,%d %dx%d" % (node.name, e.x, e.y, e.width, e.height))
    subprocess.run(["xdotool", "mousemove", "--", str(e.x + e.width // 2), str(e.y + e.height // 2), "click", "1"],
                   check=False)


def shot(name):
    subprocess.run(["xwd", "-root", "-silent", "-out", "%s/%s.xwd" % (SHOTS, name)], check=False)
    print("screenshot %s" % name)


def field(items, name):
    return find(items, lambda n: n == name, ("text", "entry", "password text"))


def sign_in(items):
    for name, value in (("Email", EMAIL), ("Password", PASSWORD)):
        node = field(items, name)
        node.queryEditableText().insertText(0, value, len(value))
    print("typed the e-mail and password")
    shot("1-sign-in")


def sleep_switch(items):
    return find(items, lambda n: n.startswith("Sleep schedule"), ("check box", "toggle button", "switch"))


def is_on(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


# Each step: what must be on screen, and what to press (or do) once it is.
STEPS = [
    ("sign-in form", lambda items: field(items, "Email") is not None and field(items, "Password") is not None, sign_in),
    ("filled form", lambda items: find(items, lambda n: n == "Sign in", ("push button",)) is not None,
     lambda items: press(find(items, lambda n: n == "Sign in", ("push button",)))),
    ("the Sleep habit", lambda items: find(items, lambda n: n.startswith("Sleep")) is not None,
     lambda items: (shot("2-home"), press(find(items, lambda n: n.startswith("Sleep"), ("push button",))))),
    ("the Alarms row", lambda items: find(items, lambda n: n.startswith("Alarms")) is not None,
     lambda items: (shot("3-sleep-goal"), press(find(items, lambda n: n.startswith("Alarms"))))),
    ("the schedule switch, off", lambda items: sleep_switch(items) is not None and not is_on(sleep_switch(items)),
     lambda items: (shot("4-alarms-off"), click(sleep_switch(items)))),
    ("the schedule switch, on", lambda items: sleep_switch(items) is not None and is_on(sleep_switch(items)),
     lambda items: shot("5-alarms-on")),
]

state = {"step": 0, "result": None, "seen": []}


def check(*_):
    items = a11y_tree.step_items(state, PID)
    # A check can come in while the last step's screenshot is taken.
    if items is None or state["step"] >= len(STEPS):
        return False
    name, ready, act = STEPS[state["step"]]
    if not ready(items):
        return False
    print("saw %s" % name)
    state["step"] += 1
    act(items)
    if state["step"] == len(STEPS):
        state["result"] = 0
        pyatspi.Registry.stop()
        return False
    GLib.idle_add(check)
    return False


def give_up():
    shot("gave-up")
    print("gave up at step %d (%s); last seen: %s" % (state["step"], STEPS[state["step"]][0], state["seen"]))
    state["result"] = 1
    pyatspi.Registry.stop()
    return False


pyatspi.Registry.registerEventListener(lambda e: check(), "object:children-changed", "object:property-change",
                                       "object:state-changed", "window")
GLib.timeout_add(500, lambda: (check(), True)[1])
GLib.timeout_add_seconds(DEADLINE_SECONDS, give_up)
GLib.idle_add(check)
pyatspi.Registry.start()
sys.exit(state["result"] if state["result"] is not None else 1)
