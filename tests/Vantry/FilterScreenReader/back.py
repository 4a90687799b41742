#!/usr/bin/python3
"""Starts the filter pages' window and, as a screen reader user would, walks
Back on them: on each page Tab first moves the focus, and the tree read then is
the page's whole tree; a page is opened from it, Back is pressed, and the tree
read after Back must be that same tree without another Tab. Every check runs
again on each event the window sends; the walk has a deadline.
    back.py <log> <command> [args...]"""

import os
import subprocess
import sys

import pyatspi
from gi.repository import GLib

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import a11y_tree  # noqa: E402

DEADLINE_SECONDS = 240
# (the page's title, a button that shows it from the page before, a button on it that opens another page)
WALK = [("Network Filter", "Open the filter", "Detailed control"),
        ("Network Filter", None, "History"),
        ("Detailed control", "Detailed control", "Allowed")]
state = {"i": 0, "step": "open", "result": None, "seen": [], "tree": None, "pending": False}


def tree(app):
    """What a reader finds: each element's role and name, in reading order."""
    return [(r, n) for r, n, _ in a11y_tree.elements(app)]


def has_focus(items):
    return any(node.getState().contains(pyatspi.STATE_FOCUSED) for r, _, node in items if r != "frame")


def tab():
    subprocess.run(["xdotool", "search", "--sync", "--name", "^Filter pages$", "windowfocus", "--sync", "key", "Tab"],
                   check=False, stdout=subprocess.DEVNULL)


def check(proc):
    if state["result"] is not None or state["i"] >= len(WALK):
        return False
    if proc.poll() is not None:
        return a11y_tree.finish(state, 1, "the window ended with %d" % proc.returncode)
    app = a11y_tree.app_of_pid(proc.pid)
    if app is None:
        return False
    items = a11y_tree.elements(app)
    state["seen"] = [(r, n) for r, n, _ in items if n]
    page, opener, link = WALK[state["i"]]
    step = state["step"]
    if step == "open":
        if opener is None:
            state["step"] = "tab"
            return check(proc)
        b = a11y_tree.find(items, ("push button",), opener)
        if b is None:
            return False
        a11y_tree.press(b)
        state["step"] = "tab"
        return False
    if step == "tab":
        # On the page once its link and its title show (the bar changes title as the slide ends).
        if a11y_tree.find(items, ("push button",), link) is None or a11y_tree.find(items, ("label",), page) is None:
            return False
        if not state["pending"]:
            state["pending"] = True
            tab()
            return False
        if not has_focus(items):
            return False
        state["pending"] = False
        state["tree"] = tree(app)
        print("%s after a Tab: %d elements" % (page, len(state["tree"])))
        a11y_tree.press(a11y_tree.find(items, ("push button",), link))
        state["step"] = "opened"
        return False
    if step == "opened":
        back = a11y_tree.find(items, ("push button",), "Back")
        if back is None or tree(app) == state["tree"]:
            return False
        print("pressing Back on the page %r opened" % link)
        a11y_tree.press(back)
        state["step"] = "back"
        return False
    if step == "back":
        if tree(app) != state["tree"]:
            return False
        print("%s after Back: the same tree" % page)
        state["i"] += 1
        state["step"] = "open"
        if state["i"] == len(WALK):
            return a11y_tree.finish(state, 0, "every page read whole after Back")
        GLib.idle_add(check, proc)
        return False
    return False


def give_up(proc):
    if state["step"] == "back":
        app = a11y_tree.app_of_pid(proc.pid)
        now = tree(app) if app else []
        missing = [e for e in state["tree"] if e not in now]
        return a11y_tree.finish(state, 1, "%s after Back lacks %s (found %s)"
                                % (WALK[state["i"]][0], missing, now))
    return a11y_tree.finish(state, 1, "gave up at %s, step %s; last seen: %s"
                            % (WALK[state["i"]][0], state["step"], state["seen"]))


# The window's start sends no event.
sys.exit(a11y_tree.run_walk(state, check, give_up, DEADLINE_SECONDS, 1000, sys.argv[1], sys.argv[2:]))
