#!/usr/bin/python3
"""Starts the signed-out app and, as a quick screen reader user would, signs in
and walks Back on the filter pages through the Habits tab: from the home grid
it opens the filter habit and at once the pages on the way (each pressed as soon
as it shows, while the page under it is still sliding in), presses Back, and
reads the page shown again once its title is back in the bar. That tree must
be the one read after a Tab. Then the Habits tab takes the stack back to the
home grid for the next walk.
Every check runs again on each event the app sends and ten times a second; the
walk has a deadline.
    app-back.py <log> <email> <password> <command> [args...]"""

import os
import subprocess
import sys

import pyatspi
from gi.repository import GLib

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import a11y_tree  # noqa: E402

DEADLINE_SECONDS = 240
HABIT = "Vadezav Urer Ide"
# (the page read after Back, the presses from the habit's page that reach it and open the page above it)
WALK = [("Network Filter", ["Detailed control"]),
        ("Network Filter", ["History"]),
        ("History", ["History", "Chrome"]),
        ("Detailed control", ["Detailed control", "Allowed"])]
PRESSABLE = ("push button", "panel")
state = {"i": 0, "step": "sign in", "pressed": 0, "result": None, "seen": [], "at once": None}


def tree(app):
    """What a reader finds: each element's role, name and place on the screen, in reading order."""
    out = []
    for r, n, node in a11y_tree.elements(app):
        try:
            e = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
            out.append((r, n, (e.x, e.y, e.width, e.height)))
        except NotImplementedError:
            out.append((r, n, None))
    return out


def pressable(items, name):
    for r, n, node in items:
        if r in PRESSABLE and (n == name or (name == HABIT and n.startswith(HABIT + ","))):
            try:
                if node.queryAction().nActions:
                    return node
            except NotImplementedError:
                continue
    return None


def bar_names(items, page):
    """Whether the navigation bar's title reads `page`: a label of that name in
    the bar, the panel whose name the title leads."""
    for r, n, node in items:
        if r == "label" and n == page:
            bar = node.parent
            if bar is not None and bar.getRoleName() == "panel" and bar.name.split(", ")[0] == page:
                return True
    return False


def tab(proc):
    window = subprocess.run(["xdotool", "search", "--sync", "--pid", str(proc.pid), "--onlyvisible", "--name", ""],
                            capture_output=True, text=True, check=False).stdout.split()
    if window:
        subprocess.run(["xdotool", "windowfocus", "--sync", window[0], "key", "Tab"], check=False,
                       stdout=subprocess.DEVNULL)


def sign_in(items):
    fields = [a11y_tree.find(items, ("text", "entry", "password text"), n) for n in ("Email", "Password")]
    if None in fields or a11y_tree.find(items, ("push button",), "Sign in") is None:
        return
    for node, value in zip(fields, (EMAIL, PASSWORD)):
        node.queryEditableText().insertText(0, value, len(value))
    a11y_tree.press(a11y_tree.find(items, ("push button",), "Sign in"))
    state["step"] = "home"


def check(proc):
    if state["result"] is not None or state["i"] >= len(WALK):
        return False
    if proc.poll() is not None:
        return a11y_tree.finish(state, 1, "the app ended with %d" % proc.returncode)
    app = a11y_tree.app_of_pid(proc.pid)
    if app is None:
        return False
    items = a11y_tree.elements(app)
    # Reading the tree can run the checks of events that came meanwhile.
    if state["result"] is not None or state["i"] >= len(WALK):
        return False
    state["seen"] = [(r, n) for r, n, _ in items if n]
    page, presses = WALK[state["i"]]
    step = state["step"]
    if step == "sign in":
        sign_in(items)
        return False
    if step == "home":
        habit = pressable(items, HABIT)
        if habit is None:
            return False
        a11y_tree.press(habit)
        state["step"], state["pressed"] = "open", 0
        return False
    if step == "open":
        # Each press as soon as its button shows; the last one covers the page read after Back.
        node = pressable(items, presses[state["pressed"]])
        if node is None:
            return False
        a11y_tree.press(node)
        state["pressed"] += 1
        if state["pressed"] == len(presses):
            state["step"] = "opened"
        return False
    if step == "opened":
        back = pressable(items, "Back")
        if back is None or pressable(items, presses[-1]) is not None:
            return False
        a11y_tree.press(back)
        state["step"] = "back"
        return False
    if step == "back":
        # Back once the bar's own title names the page again.
        if not bar_names(items, page):
            return False
        state["at once"] = tree(app)
        state["step"] = "tab"
        tab(proc)
        return False
    if step == "tab":
        if not any(node.getState().contains(pyatspi.STATE_FOCUSED) for r, _, node in items if r != "frame"):
            return False
        after_tab = tree(app)
        at_once = state["at once"]
        if at_once != after_tab:
            missing = [e for e in after_tab if e not in at_once]
            stale = [e for e in at_once if e not in after_tab]
            return a11y_tree.finish(state, 1, "%s after Back (opened from it: %s) lacks %s and reads %s until a Tab"
                          % (page, presses[-1], missing, stale))
        print("%s after Back from %s: the same %d elements as after a Tab" % (page, presses[-1], len(after_tab)))
        state["step"] = "leave"
        return check(proc)
    if step == "leave":
        # The Habits tab, clicked while it shows, takes its stack back to the home grid.
        a11y_tree.press(a11y_tree.find(items, ("push button",), "Habits"))
        state["step"] = "left"
        return False
    if step == "left":
        if pressable(items, HABIT) is None:
            return False
        state["i"] += 1
        state["step"] = "home"
        if state["i"] == len(WALK):
            return a11y_tree.finish(state, 0, "every page read whole at once after Back")
        GLib.idle_add(check, proc)
        return False
    return False


def give_up(proc):
    return a11y_tree.finish(state, 1, "gave up at %s, step %s; last seen: %s"
                            % (WALK[state["i"]][0], state["step"], state["seen"]))


EMAIL, PASSWORD = sys.argv[2], sys.argv[3]
EMAIL, PASSWORD = sys.argv[2], sys.argv[3]
sys.exit(a11y_tree.run_walk(state, check, give_up, DEADLINE_SECONDS, 100, sys.argv[1], sys.argv[4:]))
