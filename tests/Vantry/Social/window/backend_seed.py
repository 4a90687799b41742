"""What the window tests write to the local backend through its HTTP API, as
the apps of two people would: accounts, a friendship, messages and habits.
Only 127.0.0.1: the URL is the one the backend printed.
    import backend_seed; api = backend_seed.Api(url, key)"""

import json
import urllib.error
import uuid
import urllib.request


class Api:
    def __init__(self, url, key):
        self.url = url.rstrip("/")
        self.key = key

    def call(self, method, path, body=None, token=None, prefer=None):
        headers = {"apikey": self.key, "Content-Type": "application/json",
                   "Authorization": "Bearer " + (token or self.key)}
        if prefer:
            headers["Prefer"] = prefer
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.url + path, data=data, headers=headers, method=method)
        try:
            with urllib.request.urlopen(request, timeout=60) as reply:
                text = reply.read().decode()
        except urllib.error.HTTPError as e:
            raise RuntimeError("%s %s: %d %s" % (method, path, e.code, e.read().decode()[:300]))
        return json.loads(text) if text else None

    def sign_up(self, email, password):
        """A new account (the backend confirms sign-ups itself); its session."""
        return self.call("POST", "/auth/v1/signup", {"email": email, "password": password})

    def sign_in(self, email, password):
        return self.call("POST", "/auth/v1/token?grant_type=password", {"email": email, "password": password})

    def befriend(self, asker, asked):
        """asker asks asked by e-mail and asked accepts, as the Friends page does."""
        a, b = asker["user"], asked["user"]
        rows = self.call("POST", "/rest/v1/friend_requests",
                         {"from_user": a["id"], "to_user": b["id"], "from_username": a["email"],
                          "to_username": b["email"]}, asker["access_token"], "return=representation")
        self.call("POST", "/rest/v1/rpc/accept_friend_request", {"request_id": rows[0]["id"]}, asked["access_token"])

    def message(self, sender, to, text, habit_name=None):
        body = {"from_user_id": sender["user"]["id"], "to_user_id": to["user"]["id"],
                "from_username": sender["user"]["email"], "message": text}
        if habit_name:
            body["habit_name"] = habit_name
        return self.call("POST", "/rest/v1/pokes", body, sender["access_token"], "return=representation")

    def propose(self, proposer, signer, habit_name, start, end):
        """A contract proposer offers signer, one line on proposer's habit, as
        the contract steps write it (days as "yyyy-MM-dd")."""
        rows = self.call("POST", "/rest/v1/friend_contracts",
                         {"proposer_id": proposer["user"]["id"], "signer_id": signer["user"]["id"],
                          "proposer_username": proposer["user"]["email"], "period_start": start,
                          "period_end": end, "time_zone": "UTC"}, proposer["access_token"], "return=representation")
        self.call("POST", "/rest/v1/friend_contract_lines",
                  {"contract_id": rows[0]["id"], "user_id": proposer["user"]["id"], "habit_name": habit_name,
                   "rate_cents": 500}, proposer["access_token"], "return=representation")
        return rows[0]

    def add_habit(self, owner, name):
        """A habit of owner's, as their app adds it."""
        return self.call("POST", "/rest/v1/habits",
                         {"id": str(uuid.uuid4()), "user_id": owner["user"]["id"], "template_name": name,
                          "icon": "book.fill", "color": "blue", "is_completed_today": False, "streak": 0},
                         owner["access_token"], "return=representation")
