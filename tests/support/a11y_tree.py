"""What the AT-SPI scripts share: the app's accessible tree as a screen
reader reads it. Scripts load it with
    sys.path.insert(0, <tests/support>); import a11y_tree"""

import subprocess

import pyatspi
from gi.repository import Atspi, GLib


def app_of_pid(pid, name="Vantry"):
    """The accessible application of process `pid`; with pid 0 (the app runs
    under a debugger) the one called `name`."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and (app.get_process_id() == pid or (pid == 0 and app.name == name)):
                return app
        except GLib.Error:
            continue
    return None


def elements(root):
    """(role name, name, accessible) for every element under root, in reading order."""
    out = []

    def walk(node, depth):
        if node is None or depth > 64:
            return
        out.append((node.getRoleName(), node.name or "", node))
        for i in range(node.childCount):
            walk(node.getChildAtIndex(i), depth + 1)

    # What the app answers now, not what this client cached: the cache learns of a
    # change only from the event the app sent for it, and a loaded client reads
    # on while such events still wait in its queue (clear_cache reaches only the
    # children it has listed, not the app's elements).
    root.get_application().set_cache_mask(Atspi.Cache.NONE)
    walk(root, 0)
    return out


def find(items, roles, name):
    """The first of `items` (from elements) with one of `roles` (a role name
    or several) and this name; None when there is none."""
    if isinstance(roles, str):
        roles = (roles,)
    for r, n, node in items:
        if r in roles and n == name:
            return node
    return None


def press(node):
    """Presses a button through its "press" action, as a screen reader does."""
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() == "press":
            return action.doAction(i)
    raise AssertionError("no press action on %r: %r" % (node.name, [action.getName(i) for i in range(action.nActions)]))


def step_items(state, pid):
    """The app's elements for a walk's next check, noting the named ones in
    state["seen"]; None once the walk has its result or while the app is not
    on the accessibility bus yet."""
    if state["result"] is not None:
        return None
    app = app_of_pid(pid)
    if app is None:
        return None
    items = elements(app)
    state["seen"] = [(r, n) for r, n, _ in items if n]
    return items


def finish(state, code, why):
    """Ends a walk started by run_walk with `code`, saying why."""
    print(why)
    state["result"] = code
    pyatspi.Registry.stop()
    return False


def run_walk(state, check, give_up, deadline_seconds, poll_ms, log_path, command):
    """Starts `command` (its output into log_path) and runs `check` on every
    event the app sends and every poll_ms (a start or a step may send none),
    `give_up` after the deadline; `check(app_process)` ends the walk with
    finish(). The process is ended after; returns state["result"]."""
    proc = {}
    pyatspi.Registry.registerEventListener(lambda e: check(proc["app"]), "object:children-changed",
                                           "object:property-change", "object:state-changed", "focus", "window")
    GLib.timeout_add_seconds(deadline_seconds, lambda: give_up(proc["app"]))
    GLib.timeout_add(poll_ms, lambda: check(proc["app"]) or True)
    with open(log_path, "wb") as log:
        proc["app"] = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT)
    GLib.idle_add(lambda: check(proc["app"]))
    pyatspi.Registry.start()
    if proc["app"].poll() is None:
        proc["app"].terminate()
        proc["app"].wait()
    return state["result"]
