#!/usr/bin/python3
"""Makes ROUNDS new accounts in one run of the app, as a person would: on the
sign-in gate "Create an account", an e-mail and a password, "Create account";
once the tabs show, Account, "Log Out" and its confirmation, back to the gate.
The sign-in backdrop plays its video throughout (no still backdrop). Ends 0
when every round came back to the gate with the app alive; 1 with the round
and step it stopped at (a crash shows as the app's exit status).
    walk.py <rounds> <log> <command> [args...]"""

import os
import subprocess
import sys

import pyatspi
from gi.repository import GLib

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import a11y_tree  # noqa: E402

ROUNDS = int(sys.argv[1])
DEADLINE_SECONDS = int(os.environ.get("SIGNUP_LOOP_DEADLINE", 60 * ROUNDS + 240))
state = {"step": "gate", "round": 0, "result": None, "seen": []}


def type_into(node, text):
    editable = node.queryEditableText()
    editable.deleteText(0, node.queryText().characterCount)
    editable.insertText(0, text, len(text))


def press(items, roles, name):
    node = a11y_tree.find(items, roles, name)
    if node is None:
        return False
    a11y_tree.press(node)
    return True


def check(app):
    before = state["step"]
    try:
        return step(app)
    except GLib.Error:
        return False  # the tree changed under a press: the next check tries again
    finally:
        if state["step"] != before and os.environ.get("SIGNUP_LOOP_STEPS"):
            print("round %d: %s -> %s" % (state["round"] + 1, before, state["step"]), flush=True)


def step(app):
    if state["result"] is not None:
        return False
    if app.poll() is not None and state["step"] == "quitting":
        return a11y_tree.finish(state, app.returncode, "signed in, Ctrl+Q ended the app with %d" % app.returncode)
    if app.poll() is not None:
        return a11y_tree.finish(state, 1, "the app ended with %d in round %d at step %s"
                                % (app.returncode, state["round"] + 1, state["step"]))
    try:
        items = a11y_tree.step_items(state, app.pid)
    except GLib.Error:
        return False  # an element went while the tree was read: the next check reads it again
    if items is None:
        return False
    step = state["step"]
    buttons = ("push button",)
    if step == "gate":
        if press(items, buttons, "Create an account"):
            state["step"] = "form"
    elif step == "form":
        email = a11y_tree.find(items, ("text", "entry"), "Email")
        password = a11y_tree.find(items, ("text", "entry", "password text"), "Password")
        if email and password and a11y_tree.find(items, buttons, "Create account"):
            type_into(email, "round%d.%d@vantry.test" % (state["round"] + 1, os.getpid()))
            type_into(password, "secret-round-%d" % (state["round"] + 1))
            state["step"] = "submit"
    elif step == "submit":
        if press(items, buttons, "Create account"):
            state["step"] = "tabs"
    elif step == "tabs":
        tab = a11y_tree.find(items, ("page tab", "push button", "radio button", "toggle button"), "Account")
        if tab is not None and os.environ.get("SIGNUP_LOOP_QUIT"):
            # Ctrl+Q from the keyboard, signed in: the app must end cleanly.
            subprocess.run(["xdotool", "key", "ctrl+q"], check=False)
            state["step"] = "quitting"
        elif tab is not None:
            a11y_tree.press(tab)
            state["step"] = "logout"
    elif step == "logout":
        if press(items, buttons, "Log Out"):
            state["step"] = "confirm"
    elif step == "confirm":
        # The alert's own "Log Out", once the alert shows.
        outs = [node for r, n, node in items if r == "push button" and n == "Log Out"]
        if outs and any(r == "dialog" for r, _, _ in items):
            a11y_tree.press(outs[-1])
            state["step"] = "back"
    elif step == "back":
        if a11y_tree.find(items, buttons, "Create an account") or a11y_tree.find(items, buttons, "Sign in"):
            state["round"] += 1
            print("round %d: account made, signed out, back at the gate" % state["round"], flush=True)
            if state["round"] == ROUNDS:
                return a11y_tree.finish(state, 0, "%d sign-ups in one app, no crash" % ROUNDS)
            state["step"] = "gate"
    return False


def give_up(app):
    return a11y_tree.finish(state, 1, "gave up in round %d at step %s; last seen: %s"
                            % (state["round"] + 1, state["step"], state["seen"][-40:]))


sys.exit(a11y_tree.run_walk(state, check, give_up, DEADLINE_SECONDS, 300, sys.argv[2], sys.argv[3:]))
