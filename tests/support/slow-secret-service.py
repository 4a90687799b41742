#!/usr/bin/python3
"""A Secret Service on a test's private bus that can keep its answers back, as
a desktop keyring does while it prompts for a password. It answers the calls
libsecret makes to read, store and remove a password (plain transfer only).
  slow-secret-service.py <bus address> [--no-collection]
With --no-collection it holds no collection at all (a desktop whose login
keyring was never made): the collection and alias paths are not there.
Prints "ready" once it owns org.freedesktop.secrets, then on stdout one line
per call it holds ("held CreateItem") and per item stored or removed
("stored <account>", "removed <account>"). Lines on stdin steer it:
"hold writes" keeps back CreateItem and Delete, "hold all" every call of the
Secret Service, "release" answers what was kept back, in order, and holds
nothing more. Each command is acknowledged ("ok <command>") once in force."""

import sys

from gi.repository import Gio, GLib

ROOT = "/org/freedesktop/secrets"
COLLECTION = ROOT + "/collection/login"
XML = """
<node>
 <interface name="org.freedesktop.Secret.Service">
  <method name="OpenSession"><arg type="s" direction="in"/><arg type="v" direction="in"/>
   <arg type="v" direction="out"/><arg type="o" direction="out"/></method>
  <method name="SearchItems"><arg type="a{ss}" direction="in"/>
   <arg type="ao" direction="out"/><arg type="ao" direction="out"/></method>
  <method name="Unlock"><arg type="ao" direction="in"/><arg type="ao" direction="out"/><arg type="o" direction="out"/></method>
  <method name="GetSecrets"><arg type="ao" direction="in"/><arg type="o" direction="in"/>
   <arg type="a{o(oayays)}" direction="out"/></method>
  <property name="Collections" type="ao" access="read"/>
 </interface>
 <interface name="org.freedesktop.Secret.Collection">
  <method name="CreateItem"><arg type="a{sv}" direction="in"/><arg type="(oayays)" direction="in"/>
   <arg type="b" direction="in"/><arg type="o" direction="out"/><arg type="o" direction="out"/></method>
  <property name="Locked" type="b" access="read"/>
 </interface>
 <interface name="org.freedesktop.Secret.Item">
  <method name="Delete"><arg type="o" direction="out"/></method>
  <property name="Locked" type="b" access="read"/>
 </interface>
 <interface name="org.freedesktop.Secret.Session">
  <method name="Close"/>
 </interface>
</node>"""
NODE = Gio.DBusNodeInfo.new_for_xml(XML)
WRITES = {"CreateItem", "Delete"}

items = {}  # path -> (attributes, secret bytes)
registrations = {}
state = {"hold": None, "held": [], "next": 0}
bus = None


def say(line):
    print(line, flush=True)


def account(attributes):
    return attributes.get("account", "?")


def answer(path, method, args, invocation):
    if method == "OpenSession":
        if args[0] != "plain":
            invocation.return_dbus_error("org.freedesktop.DBus.Error.NotSupported", "plain only")
            return
        invocation.return_value(GLib.Variant("(vo)", (GLib.Variant("s", ""), ROOT + "/session/1")))
    elif method == "SearchItems":
        wanted = args[0]
        found = [p for p, (a, _) in sorted(items.items()) if all(a.get(k) == v for k, v in wanted.items())]
        invocation.return_value(GLib.Variant("(aoao)", (found, [])))
    elif method == "Unlock":
        invocation.return_value(GLib.Variant("(aoo)", (args[0], "/")))
    elif method == "GetSecrets":
        session = args[1]
        out = {p: (session, b"", items[p][1], "text/plain") for p in args[0] if p in items}
        invocation.return_value(GLib.Variant("(a{o(oayays)})", (out,)))
    elif method == "CreateItem":
        attributes = dict(args[0].get("org.freedesktop.Secret.Item.Attributes", {}))
        secret = bytes(args[1][2])
        same = [p for p, (a, _) in items.items() if a == attributes]
        if same and args[2]:
            target = same[0]
        else:
            state["next"] += 1
            target = "%s/%d" % (COLLECTION, state["next"])
            registrations[target] = bus.register_object(target, NODE.interfaces[2], on_call, on_property, None)
        items[target] = (attributes, secret)
        say("stored " + account(attributes))
        invocation.return_value(GLib.Variant("(oo)", (target, "/")))
    elif method == "Delete":
        attributes, _ = items.pop(path, ({}, b""))
        if path in registrations:
            bus.unregister_object(registrations.pop(path))
        say("removed " + account(attributes))
        invocation.return_value(GLib.Variant("(o)", ("/",)))
    elif method == "Close":
        invocation.return_value(None)


def on_call(connection, sender, path, interface, method, params, invocation):
    held = state["hold"] == "all" or (state["hold"] == "writes" and method in WRITES)
    if held and method != "Close":
        state["held"].append((path, method, params.unpack(), invocation))
        say("held " + method)
        return
    answer(path, method, params.unpack(), invocation)


NO_COLLECTION = "--no-collection" in sys.argv[2:]


def on_property(connection, sender, path, interface, name):
    if name == "Collections":
        return GLib.Variant("ao", [] if NO_COLLECTION else [COLLECTION])
    return GLib.Variant("b", False)


def on_line(channel, condition):
    line = channel.readline()
    if not line:
        loop.quit()
        return False
    command = line.strip()
    say("ok " + command)
    if command.startswith("hold "):
        state["hold"] = command[5:]
    elif command == "release":
        state["hold"] = None
        held, state["held"] = state["held"], []
        for call in held:
            answer(*call)
    return True


bus = Gio.DBusConnection.new_for_address_sync(
    sys.argv[1], Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
bus.register_object(ROOT, NODE.interfaces[0], on_call, on_property, None)
for path in () if NO_COLLECTION else (COLLECTION, ROOT + "/aliases/default"):
    bus.register_object(path, NODE.interfaces[1], on_call, on_property, None)
bus.register_object(ROOT + "/session/1", NODE.interfaces[3], on_call, None, None)
loop = GLib.MainLoop()


def owned(*_):
    say("ready")


Gio.bus_own_name_on_connection(bus, "org.freedesktop.secrets", Gio.BusNameOwnerFlags.NONE, owned, lambda *_: loop.quit())
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP, on_line)
loop.run()
