#!/usr/bin/python3
"""Reads the sign-in gate of the app with the given process id over AT-SPI and
presses its buttons, as a screen reader user would: it types an e-mail address
into the password form's Email field through EditableText and reads it back,
then the form's "Email me a magic link instead" leads to the magic-link form,
whose Email field holds the same address, and "Use a password instead" leads
back. Every check runs again on each event the app
sends, so nothing waits for a fixed time; the whole walk has a deadline.

The reader listens before it starts the app, as a screen reader runs before the
apps it reads: an app asks the registry which events anyone listens to when it
joins the bus, and a listener that registers while it is joining can be missed,
so the app would never announce what is typed.
    gate.py <app log> <app> [args...]"""

import os
import subprocess
import sys

import pyatspi
from gi.repository import GLib

# The tree walk shared with the other AT-SPI scripts.
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import a11y_tree  # noqa: E402

# Only a hang reaches it: a loaded machine may take minutes to start the app.
DEADLINE_SECONDS = 240
EMAIL = "ann@example.org"


def email_field(items):
    for r, n, node in items:
        if r in ("text", "entry") and n == "Email":
            return node
    return None


def email_text(items):
    node = email_field(items)
    if node is None:
        return None
    text = node.queryText()
    return text.getText(0, text.characterCount)


def type_email(items):
    node = email_field(items)
    assert node is not None, "no Email field"
    assert node.getState().contains(pyatspi.STATE_EDITABLE), "the Email field is not editable"
    print("typing '%s' into the Email field" % EMAIL)
    node.queryEditableText().insertText(0, EMAIL, len(EMAIL))


# Each step: what must be on screen, and the button to press (or what to do) once it is.
STEPS = [
    ("password form", lambda items: a11y_tree.find(items, "push button", "Email me a magic link instead") is not None
     and email_text(items) == "",
     type_email),
    ("typed address", lambda items: email_text(items) == EMAIL and EMAIL in state["inserted"],
     "Email me a magic link instead"),
    ("magic-link form", lambda items: a11y_tree.find(items, "push button", "Send a magic link") is not None
     and a11y_tree.find(items, "push button", "Email me a magic link instead") is None
     and email_text(items) == EMAIL,
     "Use a password instead"),
    ("password form again", lambda items: a11y_tree.find(items, "push button", "Email me a magic link instead") is not None,
     None),
]

state = {"step": 0, "result": None, "seen": [], "inserted": []}


def check(*_):
    items = a11y_tree.step_items(state, PID)
    if items is None:
        return False
    state["email"] = email_text(items)
    name, ready, button = STEPS[state["step"]]
    if not ready(items):
        return False
    print("read the %s: %s" % (name, ", ".join("%s '%s'" % (r, n) for r, n, _ in items if n)))
    if button is None:
        state["result"] = 0
        pyatspi.Registry.stop()
        return False
    state["step"] += 1
    if callable(button):
        button(items)
    else:
        node = a11y_tree.find(items, "push button", button)
        assert node is not None, "no button %r" % button
        print("pressing '%s'" % button)
        a11y_tree.press(node)
    # The press itself may already have changed the screen.
    GLib.idle_add(check)
    return False


def give_up():
    print("gave up at step %d (%s); last seen: %s; Email field: %r; announced insertions: %r"
          % (state["step"], STEPS[state["step"]][0], state["seen"], state.get("email"), state["inserted"]))
    state["result"] = 1
    pyatspi.Registry.stop()
    return False


def on_event(event):
    # What the app announces as typed into a field.
    if event.type.startswith("object:text-changed:insert"):
        state["inserted"].append(str(event.any_data))
    check()


pyatspi.Registry.registerEventListener(on_event, "object:children-changed", "object:property-change",
                                       "object:state-changed", "object:text-changed", "window")
GLib.timeout_add_seconds(DEADLINE_SECONDS, give_up)

with open(sys.argv[1], "wb") as log:
    APP = subprocess.Popen(sys.argv[2:], stdout=log, stderr=subprocess.STDOUT)
PID = APP.pid


def app_ended(*_):
    if state["result"] is not None:
        return False
    print("the app ended before the walk was done")
    give_up()
    return False


# A pidfd turns readable when the app exits: an app that dies at start fails
# the walk at once instead of at the deadline.
GLib.io_add_watch(os.pidfd_open(PID), GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN, app_ended)
GLib.idle_add(check)
try:
    pyatspi.Registry.start()
finally:
    APP.terminate()
    APP.wait()
sys.exit(state["result"] if state["result"] is not None else 1)
