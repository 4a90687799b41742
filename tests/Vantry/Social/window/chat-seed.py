#!/usr/bin/python3
"""Writes the long chat the window test opens, through the local backend's HTTP
API: Bea signs up, the demo account and Bea become friends, and 68 entries
follow in order. Messages 0-63 (every seventh of two lines, number 20 a pasted
text of 3,026 characters, a third of them Bea's), three nudges about a habit
(64-66), and last a message of 4,000 characters (67).
    chat-seed.py <url> <anon key> <email> <password>"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import backend_seed  # noqa: E402

NEWEST = 67


def text_of(n):
    if n == 20:
        return ("Message number 20 " + "pasted " * 430)[:3026]
    if n == NEWEST:
        return ("Message number %d " % n + "x" * 4000)[:4000]
    return "Message number %d" % n + ("\nand its second line" if n % 7 == 0 else "")


def main():
    url, key, email, password = sys.argv[1:5]
    api = backend_seed.Api(url, key)
    me = api.sign_in(email, password)
    bea = api.sign_up("bea@mail.test", "bea-password-1")
    api.befriend(me, bea)
    for n in range(NEWEST + 1):
        sender, to = (bea, me) if n % 3 == 1 else (me, bea)
        api.message(sender, to, text_of(n), "Reading" if 64 <= n <= 66 else None)
    return 0


sys.exit(main())
