#!/usr/bin/python3
"""Signs in to the app on the local backend, where Bea is a friend with one
habit (Reading), and opens the Friends page. Bea then adds Drink Water, and
later Diet, through the backend's HTTP API as her app would: each must show on
the open page by itself, with no refresh pressed.
    friends-live.py <work folder> <url> <anon key> <email> <password> <command> [args...]"""

import os
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_window  # noqa: E402
from app_window import Failed, pressable, sign_in, start, wait_for  # noqa: E402
import backend_seed  # noqa: E402

# A habit that has not come after this long never will.
ARRIVAL_SECONDS = 60


def named(start):
    return lambda items: next((node for _, n, node in items if n.startswith(start)), None)


def main():
    work, url, key, email, password, command = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6:]
    api = backend_seed.Api(url, key)
    me = api.sign_in(email, password)
    bea = api.sign_up("bea@mail.test", "bea-password-1")
    api.befriend(me, bea)
    api.add_habit(bea, "Reading")
    proc = start(command, work, "friends")
    try:
        sign_in(proc, email, password)
        app_window.a11y_tree.press(wait_for(proc, "Friends tab", lambda items: pressable(items, "Friends")))
        wait_for(proc, "Bea's Reading on the Friends page", named("Reading"))
        for habit in ("Drink Water", "Diet"):
            added = time.monotonic()
            api.add_habit(bea, habit)
            try:
                wait_for(proc, "Bea's new " + habit, named(habit), ARRIVAL_SECONDS)
            except Failed as e:
                raise Failed("Bea's new habit %s did not reach the open Friends page (%s)" % (habit, e))
            print("Bea's new habit %s showed on the open Friends page in %.2f s" % (habit, time.monotonic() - added))
    except Failed as e:
        print(e)
        return 1
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    return 0


sys.exit(main())
