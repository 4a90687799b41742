#!/usr/bin/python3
"""One step of a new user's way to the network filter in the installed app,
read and pressed over AT-SPI as a screen reader user would; the package
check runs it inside the booted root, in the user's desktop session. Each
step waits for its screen, acts, and waits for the screen it leads to; it
prints what the person reads there and exits 1 with what it saw when that
screen does not come.
    filter-walk.py sign-up EMAIL PASSWORD   the gate's "Create an account"
    filter-walk.py open-filter HABIT        picks HABIT once the tour is up, skips it, opens its page
    filter-walk.py switch-on                the filter's switch; prints the advice's command
    filter-walk.py turn-on                  the switch of a filter set up, until "Filter on"
    filter-walk.py try-again                the advice's "Try again", until "Filter on"
    filter-walk.py never-shows TEXT SECONDS  fails when the page shows TEXT within SECONDS"""

import os
import sys
import time

sys.dont_write_bytecode = True  # nothing written beside the script
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y_tree  # noqa: E402
import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

# Only a hang reaches it: a loaded machine may take a minute to draw a screen.
DEADLINE_SECONDS = 120
ADVICE = "No password prompt could be shown in this session."


def items():
    app = a11y_tree.app_of_pid(0)
    if app is None:
        return []
    try:
        return a11y_tree.elements(app)
    except GLib.Error:
        return []  # the tree changed under the walk: read it again


def named(found, roles, test):
    for role, name, node in found:
        if role in roles and test(name):
            return node
    return None


def wait_for(what, pick):
    """Reads the tree until pick(items) gives something, and returns it."""
    seen = []
    end = time.monotonic() + DEADLINE_SECONDS
    while time.monotonic() < end:
        found = items()
        got = pick(found)
        if got:
            return got
        seen = [(r, n) for r, n, _ in found if n]
        time.sleep(0.2)
    print("no %s after %d s; the app showed: %s" % (what, DEADLINE_SECONDS, seen))
    sys.exit(1)


def button(name):
    return lambda found: a11y_tree.find(found, "push button", name)


def enabled_button(name):
    def pick(found):
        node = a11y_tree.find(found, "push button", name)
        return node if node is not None and node.getState().contains(pyatspi.STATE_ENABLED) else None
    return pick


def type_into(node, text):
    """The field's whole text, whatever it held (a returning user's address)."""
    node.queryEditableText().setTextContents(text)


def act(node, *names):
    """Runs the first of the named actions the element offers."""
    action = node.queryAction()
    offered = [action.getName(i).lower() for i in range(action.nActions)]
    for name in names:
        if name in offered:
            action.doAction(offered.index(name))
            return
    raise AssertionError("%r offers %r, none of %r" % (node.name, offered, names))


def sign_up(email, password):
    act(wait_for("sign-in gate", button("Create an account")), "press")
    fields = wait_for("sign-up form", lambda found: (a11y_tree.find(found, ("text", "entry"), "Email"),
                                                     a11y_tree.find(found, ("password text",), "Password"))
                      if a11y_tree.find(found, "heading", "Create account") else None)
    if None in fields:
        print("the sign-up form has no Email or Password field")
        sys.exit(1)
    type_into(fields[0], email)
    type_into(fields[1], password)
    act(wait_for("enabled Create account button", enabled_button("Create account")), "press")
    wait_for("habit picker", lambda found: a11y_tree.find(found, "label", "What habit do you want to build?"))
    print("signed up as %s: the app asks which habit to build" % email)


def skip_tour():
    """The first-run tour, which a new user gets: a person may skip it, and does here."""
    act(wait_for("tour's Skip", button("Skip")), "press")
    wait_for("screen without the tour", lambda found: None if a11y_tree.find(found, "push button", "Skip") else True)


def open_filter(habit):
    # A new user's tour starts over the picker a moment after it shows. The
    # habit is picked once it runs, so the habit's lessons join that run (or
    # go with its Skip) rather than come as a run of their own after the Skip.
    wait_for("tour over the picker", button("Skip"))
    act(wait_for("habit %s in the picker" % habit, button(habit)), "press")
    home_cell = lambda found: named(found, ("push button",), lambda n: n.startswith(habit + ", "))
    wait_for("habit on the home page", home_cell)
    skip_tour()
    act(wait_for("habit on the home page", home_cell), "press")
    wait_for("filter's switch", lambda found: a11y_tree.find(found, "check box", "Network filter"))
    if a11y_tree.find(items(), "push button", "Skip"):
        print("a tour's card is over the filter's page after the tour was skipped")
        sys.exit(1)
    status = wait_for("filter's status", lambda found: named(found, ("push button",), lambda n: n.startswith("Filter ")))
    print("the habit's page is the filter: %s" % status.name)


def switch_on():
    act(wait_for("filter's switch", lambda found: a11y_tree.find(found, "check box", "Network filter")), "toggle", "press")

    def outcome(found):
        labels = [n for r, n, _ in found if r == "label"]
        for i, text in enumerate(labels):
            if text.startswith(ADVICE) and i + 1 < len(labels):
                return ("advice", text, labels[i + 1])
        on = named(found, ("push button",), lambda n: n.startswith("Filter on"))
        return ("on", on.name, "") if on else None
    kind, text, command = wait_for("answer to the switch", outcome)
    if kind != "advice":
        print("the filter came on without activation: %s" % text)
        sys.exit(1)
    print(command)


def turn_on():
    """The switch of a filter that is set up: on until "Filter on"."""
    act(wait_for("filter's switch", lambda found: a11y_tree.find(found, "check box", "Network filter")), "toggle", "press")
    on = wait_for("Filter on", lambda found: named(found, ("push button",), lambda n: n.startswith("Filter on")))
    print("the page shows %s" % on.name)


def try_again():
    act(wait_for("Try again", enabled_button("Try again")), "press")
    on = wait_for("Filter on", lambda found: named(found, ("push button",), lambda n: n.startswith("Filter on")))
    print("the page shows %s" % on.name)


def never_shows(text, seconds):
    end = time.monotonic() + float(seconds)
    while time.monotonic() < end:
        for _, name, _ in items():
            if name and text in name:
                print("the page shows: %s" % name)
                sys.exit(1)
        time.sleep(0.2)
    print("the page never showed %r in %s s" % (text, seconds))


steps = {"sign-up": sign_up, "open-filter": open_filter, "switch-on": switch_on, "turn-on": turn_on, "try-again": try_again,
         "never-shows": never_shows}
if len(sys.argv) < 2 or sys.argv[1] not in steps:
    print(__doc__)
    sys.exit(2)
steps[sys.argv[1]](*sys.argv[2:])
