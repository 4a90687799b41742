"""What the AT-SPI scripts share: the app's accessible tree as a screen
reader reads it. Scripts load it with
    sys.path.insert(0, <tests/support>); import a11y_tree"""

import pyatspi
from gi.repository import GLib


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

    root.clear_cache()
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
