#!/usr/bin/python3
"""Starts `scripts/run --no-setup`, then, as a screen reader user would, types
the local backend's demo account and its password into the sign-in gate and
presses "Sign in"; once the Habits tab shows, it ends the app and checks that
the backend scripts/run started has stopped. Every check runs again on each
event the app sends, so nothing waits for a fixed time; the walk has a deadline.
    walk.py <log> <command> [args...]"""

import os
import signal
import subprocess
import sys

import pyatspi
from gi.repository import GLib

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import a11y_tree  # noqa: E402

# Only a hang reaches it: a loaded machine may take minutes to start the app.
DEADLINE_SECONDS = 240
DATA = os.path.join(os.environ["XDG_DATA_HOME"], "vantry-local-backend")
state = {"step": "gate", "result": None, "seen": [], "backend": None}


def running_setting(name):
    try:
        with open(os.path.join(DATA, "running.env")) as f:
            for line in f:
                if line.startswith(name + "="):
                    return line.strip().split("=", 1)[1]
    except OSError:
        pass
    return None


def type_into(node, text):
    assert node.getState().contains(pyatspi.STATE_EDITABLE), "%r is not editable" % node.name
    node.queryEditableText().insertText(0, text, len(text))


def finish(code, why):
    print(why)
    state["result"] = code
    pyatspi.Registry.stop()
    return False


def check(*_):
    items = a11y_tree.step_items(state, 0)
    if items is None:
        return False
    if state["step"] == "gate":
        email = a11y_tree.find(items, ("text", "entry"), "Email")
        password = a11y_tree.find(items, ("text", "entry", "password text"), "Password")
        sign_in = a11y_tree.find(items, ("push button",), "Sign in")
        if not (email and password and sign_in and os.path.exists(os.path.join(DATA, "demo-password"))):
            return False
        with open(os.path.join(DATA, "demo-password")) as f:
            secret = f.read().strip()
        state["backend"] = running_setting("VANTRY_LOCAL_BACKEND_PID")
        print("the gate shows; the local backend runs as pid %s; signing in as demo@vantry.test" % state["backend"])
        type_into(email, "demo@vantry.test")
        type_into(password, secret)
        state["step"] = "typed"
        GLib.idle_add(check)
        return False
    if state["step"] == "typed":
        sign_in = a11y_tree.find(items, ("push button",), "Sign in")
        if sign_in is None:
            return False
        print("pressing 'Sign in'")
        a11y_tree.press(sign_in)
        state["step"] = "habits"
        return False
    if state["step"] == "habits":
        if a11y_tree.find(items, ("push button",), "Sign in") is not None:
            return False
        tab = a11y_tree.find(items, ("page tab", "push button", "radio button", "toggle button"), "Habits")
        if tab is None or not tab.getState().contains(pyatspi.STATE_SELECTED) and not tab.getState().contains(pyatspi.STATE_CHECKED):
            return False
        print("signed in: the Habits tab is selected")
        shot = os.environ.get("RUN_TEST_SCREENSHOT")  # an X dump to look at, when asked for
        if shot:
            subprocess.run(["xwd", "-root", "-silent", "-out", shot], check=False)
        state["app"] = a11y_tree.app_of_pid(0).get_process_id()
        return finish(0, "quitting the app (pid %d)" % state["app"])
    return False


def give_up():
    return finish(1, "gave up at step %s; last seen: %s" % (state["step"], state["seen"]))


pyatspi.Registry.registerEventListener(lambda e: check(), "object:children-changed", "object:property-change",
                                       "object:state-changed", "window")
GLib.timeout_add_seconds(DEADLINE_SECONDS, give_up)
GLib.timeout_add_seconds(1, lambda: check() or True)  # the files the backend writes send no event

with open(sys.argv[1], "wb") as log:
    RUN = subprocess.Popen(sys.argv[2:], stdout=log, stderr=subprocess.STDOUT)
GLib.idle_add(check)
pyatspi.Registry.start()

if state["result"] == 0:
    os.kill(state["app"], signal.SIGTERM)
    try:
        RUN.wait(timeout=120)
    except subprocess.TimeoutExpired:
        print("scripts/run did not end after the app")
        state["result"] = 1
    backend = int(state["backend"] or 0)
    if backend <= 0:
        print("no backend pid was read")
        state["result"] = 1
    else:
        try:
            os.kill(backend, 0)
            print("the local backend (pid %d) still runs after the app quit" % backend)
            state["result"] = 1
        except ProcessLookupError:
            print("the local backend (pid %d) is gone" % backend)
if RUN.poll() is None:
    RUN.terminate()
    RUN.wait()
sys.exit(state["result"])
