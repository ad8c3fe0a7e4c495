#!/usr/bin/env python3
"""A local stand-in for the gym-management web service, for the web link's tests.

  quorvex_test_service.py start --dir DIR   makes test certificates with the
      openssl tool, starts the service in the background and writes
      DIR/service.json (ports, CA file, account, log file) once it listens.
  quorvex_test_service.py stop --dir DIR    ends it.

Listeners on 127.0.0.1, each on a free port, differ only in their TLS set-up:
  good         certificate for localhost from the test CA
  expired      the same names, from the test CA, expired
  wrong_name   from the test CA, for another host name
  untrusted    self-signed for localhost
  client_cert  the good certificate, but it demands a client certificate
  refused      a port that is bound but not listening (connection refused)

Every request is answered only with Basic authentication of the account in
service.json (others get the 401 challenge); the user name may carry a suffix
"+anything" (same password), so that tests running side by side can each find
their own requests by user name in the log. Every request is logged as one JSON line
(method, path, user, whether the password matched and how many bytes it had,
headers, body), and again just before the last bytes of its answer go out
("done"), so that "done" is in the log before the client can send its next
request. The password itself is never logged.

Fault controls, as query parameters of any path:
  status=N      answer with status N (301/302 redirect to the same path without it)
  delay=S       wait S seconds before answering
  body=empty    status 200 with no body;   body=nonjson  status 200, not JSON
  body=zero     status 200, a body with a zero byte inside
  body=cut      status 200, the body cut short;  body=endless  a body that never ends
  drop=once     the first time this path arrives, carry the request out (a
                POST creates its record) and close the connection without
                answering; answer as usual when it comes again

A listener that comes and goes, for a service that is down and back:
  GET /control/listener           a new port that refuses connections: {"port": N}
  GET /control/listener?up=N      port N starts answering like "good"

Per account (the user name with its suffix), so tests side by side keep apart:
  GET /control/member?id=N&height=H[&updated=T]
                                      member N's body data now says height H
                                      (millimetres), updated now (or at T, ISO, UTC)
  GET /control/users?garbled=1        every member list page of the account is not JSON
  GET /control/visit?userid=N&login=T member N's last visit was logged in at T (ISO, UTC)
  GET /control/visit?userid=N&created=1
                                      member N's last visit is the one the account
                                      created last for it (once it made one)
  GET /control/visit?userid=N&fresh=1 the account's own copy of member N's served last
                                      visit is made anew (as served: open, nothing done)
  GET /control/visit?userid=N&kept=1  as created=1, and until then the account's own
                                      copy of member N's last visit (the updates of its
                                      activities and its end as carried out); with
                                      &elsewhere=1 that copy has an activity started on
                                      another machine
  GET /control/activity?visit=V&id=A&state=S[&start=T]
                                      activity A of the account's copy of visit V now
                                      has status S, as another station set it (and, with
                                      T, ISO, UTC, its start and end time T)
  GET /control/fault?method=M&path=P&fault=F[&times=N][&when=K]
                                      the account's requests M P (the path without
                                      query; with K, only those whose query has
                                      the key K) meet fault F, N times (default:
                                      always):
                                      status=N   that status
                                      drop       carried out, then closed unanswered
                                      late=S     carried out, answered S seconds later
                                      hold       as a busy service: carried out (and
                                                 seen by other requests) only when the
                                                 test releases it, then answered
                                      hold=G     held on arrival (logged as "held") until
                                                 the test opens gate G, then answered
                                                 as usual; a slow service whose pace
                                                 the test sets, not the clock
                                      hold=G:F   held so, then answered with fault F
                                                 (html, empty, cut, status=N)
                                      lost=G     held on arrival (logged as "held") until
                                                 the test opens gate G, then closed
                                                 unanswered and never carried out (logged
                                                 as "lost"): a request lost on its way
                                      gateway=N  as a gateway in front of a busy
                                                 service: status N (502, 504) at once,
                                                 logged as "held"; the service carries
                                                 the request out when the test releases
                                                 the account's held requests
                                      html, empty  status 200 with that body
                                      visit=V    answered as if the path named visit V
                                      cut        status 200, the body cut short
                                      endless    status 200, a body that never ends
                                      huge       carried out, then answered as usual but
                                                 with 40 MB of blanks after the record,
                                                 more than the link reads (streamed)
                                      huge_undone  not carried out, yet answered as huge
                                                 is, with the status of success (201 to a
                                                 POST, else 200) and a record of nothing
                                                 (logged as "undone")
  GET /control/fault?clear=1          the account's faults end
  GET /control/release                the account's held requests (hold) are carried out
  GET /control/release?gate=G         opens the account's gate G (also before a
                                      request comes to it)
The account's visits keep the activities created in them, an activity's
update (PUT) and the visit's end (PUT: its logout); GET /mach-api/visits/N/
answers visit N with them.

Paging: a member list whose "tag" query value starts with "garbled" answers
its second page with a body that is not JSON; one with "foreign" names another
host as the next page; one with "loop" names the first page as the next of the
second.
"""
import argparse
import base64
import json
import os
import re
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time
from datetime import datetime, timezone
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlencode, urlsplit


def pause(seconds):
    """Waits `seconds`. time.sleep fails (EINVAL) under a faked wall clock
    whose monotonic clock is left real, as scripts/clock-check.sh runs the
    suite; a timed wait on an event works there too."""
    threading.Event().wait(seconds)


USER = "station-7"
PASSWORD = "s3cret-Pässwort"
PAGE_SIZE = 2

# --- data served -------------------------------------------------------------

FACILITY = {"id": 7, "slug": "city-gym", "name": "City Gym", "address": "Hauptstr. 1",
            "web_site": "https://city-gym.invalid", "contact_name": "Anna Berger",
            "contact_email": "anna@city-gym.invalid", "contact_phone": "+49 30 1234",
            "activation_date": "2023-01-02T08:00:00.000Z", "time_zone": "Europe/Berlin"}
MACHINE = {"id": 31, "manufacturer": {"manufacturer_id": 3, "name": "KYR Labs", "description": ""},
           "machine_id": 310, "name": "VM-850", "product": "Body analyser", "body": "full",
           "description": "", "parameters": {}, "picture": "", "animation": "",
           "has_modes": False, "modes": {}}
EQUIPMENT = {"id": 12, "name": "Analyser counter", "install_date": "2023-02-01T00:00:00.000Z",
             "picture": "", "animation": "", "description": "", "comments": "",
             "machine": MACHINE, "facility": FACILITY,
             "location": {"id": 4, "facility": 7, "name": "Counter", "description": "", "slug": "counter"},
             "parameters": {"auto_end_visit": True, "allow_import_from_every_facility": True}}
AVAILABLE_ACTIVITIES = [
    {"id": 501, "facility": 7, "limit_to_equipment": 12, "active": True, "use_in_training": True,
     "name": "Body composition", "picture": "", "animation": "", "description": "", "comments": "",
     "all_activity": {"id": 90, "activity_type": 38, "name": "Measurement", "machine": 31,
                      "machine_mode": 0, "description": "", "picture": "", "animation": ""}},
]


def member(uid, first, last, joined, updated, facility=7, height=1800):
    return {"id": uid, "username": f"m{uid}", "first_name": first, "last_name": last,
            "is_staff": False, "is_active": True, "last_login": None, "date_joined": joined,
            "email": f"m{uid}@example.invalid", "inbox_unread_count": 0,
            "membership": {"id": uid, "user": uid, "facility": facility, "membership_type": 1,
                           "start_date": None, "end_date": None, "on_hold": False,
                           "personal_trainer": None, "start_time": None, "end_time": None,
                           "visit_count": 3, "visits_left": None, "price": "29.90",
                           "payment_period": 1, "last_payment_date": None},
            "profile": {"id": uid, "mugshot": "", "privacy": "registered", "language": "de",
                        "user": uid, "welcome_name": first, "gender": "F" if uid % 2 else "M",
                        "date_of_birth": "1990-05-17T00:00:00.000Z"},
            "physical_attributes": {"id": uid, "user": uid, "updated": updated, "height": height,
                                    "weight": 72000, "max_hr": 190, "rest_hr": 60, "body_fat": 21.5,
                                    "waist": 80, "hip": 95, "blood_pressure_dia": 80,
                                    "blood_pressure_sys": 120},
            "card": [], "groups": [{"id": 1, "name": "Members"}]}


MEMBERS = [
    member(1, "Jürgen", "Müller", "2024-01-10T09:00:00.000Z", "2024-02-01T10:00:00.000Z"),
    member(2, "Zoë", "Åberg", "2024-01-12T09:00:00.000Z", "2024-01-12T09:00:00.000Z"),
    member(3, "Ana", "Lima", "2024-02-03T09:00:00.000Z", "2024-03-05T11:00:00.000Z", facility=8),
    member(4, "Ben", "Ode", "2024-03-01T09:00:00.000Z", "2024-03-01T09:00:00.000Z"),
    member(5, "Cem", "Kaya", "2024-03-20T09:00:00.000Z", "2024-04-02T12:00:00.000Z", height=1725),
]


def visit(vid, uid, activities, logout=None):
    return {"id": vid, "user": uid, "visit_type": 1, "facility": 7, "training_program": 0,
            "login": "2024-05-02T08:30:00.000Z", "logout": logout, "comments": "",
            "activities": activities}


def visit_activity(aid, vid, offer, status, settings=None):
    return {"id": aid, "activity": offer, "activity_name": "", "visit": vid, "training_activity": None,
            "start_time": None, "end_time": None, "status": status, "supervised_by": None,
            "settings": settings or {}, "comments": "", "supervisor_comments": "", "user_comments": "",
            "results": {}}


def programme(pid, uid, name, current, offers):
    return {"id": pid, "user": uid, "facility": 7, "name": name, "fast_mode": False,
            "description": f"{name} description", "update_1rm_values": False, "training_category": 1,
            "training_picture": 2, "active": True, "current": current,
            "activities": [visit_activity(pid * 10 + i, 0, offer, "N") for i, offer in enumerate(offers)]}


# The latest visit of a member, all logged in at the same time: member 1 an
# open one, member 2 an ended one, member 4 an open one with an activity
# started on another machine, member 5 an open one with the measurement to do
# (its settings hold decimals, which go back unchanged).
LAST_VISITS = {1: visit(9001, 1, []),
               2: visit(9002, 2, [], logout="2024-05-02T09:00:00.000Z"),
               4: visit(9004, 4, [visit_activity(8041, 9004, 777, "S")]),
               5: visit(9005, 5, [visit_activity(8051, 9005, 501, "N", {"target_kg": 72.5, "zones": [1.5, 82.35]})])}
TRAININGS = {1: [programme(70, 1, "Kraft", True, [])],
             2: [programme(71, 2, "Ausdauer", False, [501]), programme(72, 2, "Rücken", True, [777])],
             4: [programme(73, 4, "Waage", True, [501])]}
# Changes per account: {(user, member id): (height, updated)}, {user: garbled},
# {(user, method, path): [fault, times left or None]}, {(user, visit id): visit},
# {(user, member id): login of the last visit}, {(user, member id): id of the
# visit the account created last for the member, None before the first},
# {(user, member id)} whose last visit before that is the account's own copy.
HEIGHTS = {}
GARBLED = set()
FAULTS = {}
VISITS = {}
LOGINS = {}
CREATED = {}
KEPT = set()

# --- request handling -----------------------------------------------------------

LOG_LOCK = threading.Lock()
NEXT_ID = [10000]
DROPPED = set()  # paths whose first arrival went unanswered
HELD = {}  # per account: the events its held requests wait for
GATES = {}  # (user, gate): threading.Event, set when the test opens it
GATE_LIMIT = 300  # seconds a held request waits at most, should the test never open its gate


def new_id():
    with LOG_LOCK:
        NEXT_ID[0] += 1
        return NEXT_ID[0]


def with_changes(m, user):
    change = HEIGHTS.get((user, m["id"]))
    if not change:
        return m
    changed = json.loads(json.dumps(m))
    changed["physical_attributes"]["height"], changed["physical_attributes"]["updated"] = change
    return changed


def instant(text):
    moment = datetime.fromisoformat(text.replace("Z", "+00:00"))
    return moment if moment.tzinfo else moment.replace(tzinfo=timezone.utc)


def after(stamp, since):
    """A "__gt" filter on a date-time field as the service applies it: a date
    stands for its midnight (UTC), and whole instants are compared, so a change
    at 23:30 UTC is after that day's date."""
    return instant(stamp) > instant(since)


def users_page(query, base, user=None):
    """One page of members, filtered as the service filters; "next" is a full address."""
    chosen = [with_changes(m, user) for m in MEMBERS]
    if "date_joined__gt" in query:
        chosen = [m for m in chosen if after(m["date_joined"], query["date_joined__gt"])]
    if "physical_attributes__updated__gt" in query:
        since = query["physical_attributes__updated__gt"]
        chosen = [m for m in chosen if after(m["physical_attributes"]["updated"], since)]
    if "membership__facility" in query:
        chosen = [m for m in chosen if str(m["membership"]["facility"]) == query["membership__facility"]]
    page = int(query.get("page", "1"))
    start = (page - 1) * PAGE_SIZE
    results = chosen[start:start + PAGE_SIZE]

    def address(n):
        return f"{base}/mach-api/v1/users/?" + urlencode({**query, "page": str(n)})

    following = address(page + 1) if start + PAGE_SIZE < len(chosen) else None
    if following and query.get("tag", "").startswith("foreign"):
        following = following.replace(base, "https://elsewhere.invalid")
    if following and query.get("tag", "").startswith("loop") and page == 2:
        first = {k: v for k, v in query.items() if k != "page"}
        following = f"{base}/mach-api/v1/users/?" + urlencode(first)
    return {"count": len(chosen),
            "next": following,
            "previous": address(page - 1) if page > 1 else None,
            "results": results}


def held(user):
    """The event the test's release of the account's held requests sets."""
    released = threading.Event()
    with LOG_LOCK:
        HELD.setdefault(user, []).append(released)
    return released


def hold(user):
    """Waits until the test releases the account's held requests (at most ten
    minutes, so that a test that never does leaves no request waiting for ever)."""
    held(user).wait(600)


def gate_of(user, name):
    with LOG_LOCK:
        return GATES.setdefault((user, name), threading.Event())


def control_account(path, query, user):
    if path == "/control/release":
        if "gate" in query:
            gate_of(user, query["gate"]).set()
        else:
            with LOG_LOCK:
                for released in HELD.pop(user, []):
                    released.set()
    elif path == "/control/fault":
        with LOG_LOCK:
            if "clear" in query:
                for key in [k for k in FAULTS if k[0] == user]:
                    del FAULTS[key]
            else:
                times = int(query["times"]) if "times" in query else None
                FAULTS[(user, query["method"], query["path"])] = [query["fault"], times, query.get("when")]
    elif path == "/control/visit":
        started = new_id() if "elsewhere" in query else None
        with LOG_LOCK:
            if "fresh" in query:
                VISITS.pop((user, LAST_VISITS[int(query["userid"])]["id"]), None)
            elif "created" in query or "kept" in query:
                CREATED.setdefault((user, int(query["userid"])), None)
                if "kept" in query:
                    KEPT.add((user, int(query["userid"])))
                if "elsewhere" in query:
                    kept = account_visit(user, LAST_VISITS[int(query["userid"])]["id"])
                    kept["activities"].append(visit_activity(started, kept["id"], 777, "S"))
            else:
                LOGINS[(user, int(query["userid"]))] = query["login"]
    elif path == "/control/activity":
        with LOG_LOCK:
            for activity in account_visit(user, int(query["visit"]))["activities"]:
                if activity["id"] == int(query["id"]):
                    activity["status"] = query["state"]
                    if "start" in query:
                        activity["start_time"] = activity["end_time"] = query["start"]
    elif path == "/control/member":
        updated = query.get("updated") or time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime())
        with LOG_LOCK:
            HEIGHTS[(user, int(query["id"]))] = (int(query["height"]), updated)
    else:
        with LOG_LOCK:
            GARBLED.add(user)
    return {}


def route(method, path, query, body, base, user=None):
    """The answer of the service: (status, JSON value or None)."""
    def parsed():
        return json.loads(body.decode("utf-8")) if body else {}

    if method == "GET" and path == "/mach-api/version/":
        return 200, {"version": "2.4.1"}
    if method == "GET" and path == "/mach-api/equipments/":
        return 200, [EQUIPMENT] if query.get("aslogged") == "1" else []
    if method == "GET" and path == "/mach-api/available_activities/":
        return 200, AVAILABLE_ACTIVITIES if query.get("machineid") == str(MACHINE["id"]) else []
    if method == "GET" and path == "/mach-api/v1/users/":
        if query.get("tag", "").startswith("garbled") and query.get("page") == "2" or user in GARBLED:
            return 200, None  # answered as text that is not JSON, see Handler.answer
        return 200, users_page(query, base, user)
    if method == "GET" and path in ("/control/member", "/control/users", "/control/fault", "/control/visit",
                                    "/control/release", "/control/activity"):
        return 200, control_account(path, query, user)
    if method == "GET" and path == "/control/listener":
        return 200, control_listener(query)
    if method == "GET" and path == "/mach-api/visits/":
        uid = int(query.get("userid", "0"))
        visit = LAST_VISITS.get(uid)
        with LOG_LOCK:
            login = LOGINS.get((user, uid))
            created = CREATED.get((user, uid))
            if visit and (user, uid) in KEPT:
                visit = json.loads(json.dumps(account_visit(user, visit["id"])))
            if created is not None and (user, created) in VISITS:
                visit, login = json.loads(json.dumps(VISITS[(user, created)])), None
        if visit and login:
            visit = dict(visit, login=login)
        return 200, [visit] if visit and query.get("last") == "1" else []
    if method == "GET" and path == "/mach-api/trainings/":
        return 200, TRAININGS.get(int(query.get("userid", "0")), [])
    visit_path = re.fullmatch(r"/mach-api/visits/(\d+)/", path)
    if method == "GET" and visit_path:
        with LOG_LOCK:
            found = account_visit(user, int(visit_path.group(1)))
        return (200, found) if found else (404, {"detail": "Not found."})
    if method == "POST" and path in ("/mach-api/visits/", "/mach-api/visits_activities/"):
        record = parsed()
        record.setdefault("id", new_id())
        if path == "/mach-api/visits/":  # the service answers with the whole record
            for key, value in (("logout", None), ("training_program", 0), ("activities", [])):
                record.setdefault(key, value)
            with LOG_LOCK:
                VISITS[(user, record["id"])] = json.loads(json.dumps(record))
                if (user, record.get("user")) in CREATED:
                    CREATED[(user, record["user"])] = record["id"]
        else:
            with LOG_LOCK:
                holder = account_visit(user, record.get("visit"))
                if holder is not None:
                    holder["activities"].append(json.loads(json.dumps(record)))
        return 201, record
    if method == "PUT" and re.fullmatch(r"/mach-api/(visits|visits_activities)/\d+/", path):
        record = parsed()
        with LOG_LOCK:
            keep_write(user, path, record)
        return 200, record
    return 404, {"detail": "Not found."}


def keep_write(user, path, record):
    """An end of a visit or an update of an activity in the account's own
    copy of its visit, where the account has one."""
    number = int(re.search(r"(\d+)/$", path).group(1))
    if path.startswith("/mach-api/visits/"):
        kept = account_visit(user, number)
        if kept is not None and isinstance(record, dict):
            kept["logout"], kept["comments"] = record.get("logout"), record.get("comments", kept.get("comments"))
        return
    kept = account_visit(user, record.get("visit")) if isinstance(record, dict) else None
    for activity in kept["activities"] if kept is not None else []:
        if activity.get("id") == number:
            activity.update({k: v for k, v in record.items() if k != "id"})


def account_visit(user, vid):
    """The account's own copy of visit `vid` (made from the served ones on first use), or None."""
    if (user, vid) not in VISITS:
        served = next((v for v in LAST_VISITS.values() if v["id"] == vid), None)
        if served is None:
            return None
        VISITS[(user, vid)] = json.loads(json.dumps(served))
    return VISITS[(user, vid)]


def take_fault(user, method, path, query):
    with LOG_LOCK:
        entry = FAULTS.get((user, method, path))
        if not entry or entry[2] is not None and entry[2] not in query:
            return None
        if entry[1] is not None:
            entry[1] -= 1
            if entry[1] <= 0:
                del FAULTS[(user, method, path)]
        return entry[0]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QuorvexTest/1.0"

    def do_GET(self):
        self.answer("GET")

    def do_POST(self):
        self.answer("POST")

    def do_PUT(self):
        self.answer("PUT")

    def log_message(self, *args):
        pass

    def account(self):
        """(user name or None, whether the password matched, the password's
        length in bytes as it arrived, or None without one)."""
        header = self.headers.get("Authorization", "")
        if not header.startswith("Basic "):
            return None, False, None
        try:
            user, _, password = base64.b64decode(header[6:]).partition(b":")
            user, password = user.decode("utf-8"), password.decode("utf-8")
        except Exception:
            return None, False, None
        matched = (user == USER or user.startswith(USER + "+")) and password == PASSWORD
        return user, matched, len(password.encode("utf-8"))

    def answer(self, method):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        url = urlsplit(self.path)
        query = {k: v[0] for k, v in parse_qs(url.query, keep_blank_values=True).items()}
        user, authorised, password_bytes = self.account()
        self.server.log({"event": "request", "listener": self.server.name, "method": method,
                         "path": self.path,
                         "user": user, "authorised": authorised, "password_bytes": password_bytes,
                         "content_type": self.headers.get("Content-type"),
                         "content_length": self.headers.get("Content-Length"),
                         "user_agent": self.headers.get("User-Agent"),
                         "client_port": self.client_address[1],
                         "body": body.decode("latin-1")})
        if not authorised:
            return self.send(401, b'{"detail": "Authentication credentials were not provided."}',
                             [("WWW-Authenticate", 'Basic realm="Quorvex"')])
        if "delay" in query:
            pause(float(query["delay"]))
        fault = take_fault(user, method, url.path, query) or query.get("body")
        if fault == "hold":
            self.server.log({"event": "held", "listener": self.server.name, "path": self.path, "user": user})
            hold(user)
            self.server.log({"event": "carried_out", "listener": self.server.name, "path": self.path})
        if fault and fault.startswith("hold="):
            self.server.log({"event": "held", "listener": self.server.name, "path": self.path, "user": user})
            gate, _, then = fault[len("hold="):].partition(":")
            gate_of(user, gate).wait(GATE_LIMIT)
            fault = then or query.get("body")
        if fault and fault.startswith("lost="):
            self.server.log({"event": "held", "listener": self.server.name, "path": self.path, "user": user})
            gate_of(user, fault[len("lost="):]).wait(GATE_LIMIT)
            self.server.log({"event": "lost", "listener": self.server.name, "path": self.path, "user": user})
            self.close_connection = True
            return
        if fault and fault.startswith("gateway="):
            return self.pass_on_late(method, url, query, body, user, int(fault[len("gateway="):]))
        if fault and fault.startswith("status="):
            query["status"] = fault[len("status="):]
        if fault in ("html", "empty"):
            return self.send(200, b"<html>Bad gateway</html>" if fault == "html" else b"")
        if fault == "cut":
            return self.send_cut()
        if fault == "huge_undone":
            self.server.log({"event": "undone", "listener": self.server.name, "path": self.path, "user": user})
            return self.send_huge(201 if method == "POST" else 200, b'{"detail": "not carried out"}')
        if fault == "endless":
            return self.send_endless()
        if "status" in query:
            status = int(query["status"])
            moved = re.sub(r"status=\d+", "redirected=1", self.path)
            extra = [("Location", moved)] if status in (301, 302) else []
            return self.send(status, b"" if status == 204 else b'{"detail": "fault"}', extra)
        faults = {"empty": b"", "nonjson": b"<html>Service unavailable</html>", "zero": b'{"a": 1}\x00{"b": 2}'}
        if query.get("body") in faults:
            return self.send(200, faults[query["body"]])
        base = f"https://localhost:{self.server.server_address[1]}"
        if fault and fault.startswith("visit="):
            url = url._replace(path=f"/mach-api/visits/{fault[len('visit='):]}/")
        try:
            status, value = route(method, url.path, query, body, base, user)
        except ValueError:  # a body that is not JSON: refused as the service refuses it
            status, value = 400, {"detail": "JSON parse error"}
        if fault == "drop" or query.get("drop") == "once" and self.first_arrival():
            self.server.log({"event": "dropped", "listener": self.server.name, "path": self.path})
            self.close_connection = True
            return
        if fault and fault.startswith("late="):
            self.server.log({"event": "carried_out", "listener": self.server.name, "path": self.path})
            pause(float(fault[len("late="):]))
        payload = b"<html>Bad gateway</html>" if value is None else json.dumps(value).encode("utf-8")
        if fault == "huge":
            return self.send_huge(status, payload)
        self.send(status, payload)

    def pass_on_late(self, method, url, query, body, user, status):
        """A gateway's `status` at once; the service behind it carries the
        request out once the test releases the account's held requests."""
        self.server.log({"event": "held", "listener": self.server.name, "path": self.path, "user": user})
        released = held(user)
        base = f"https://localhost:{self.server.server_address[1]}"
        path, log = self.path, self.server.log

        def carry_out():
            released.wait(600)
            try:
                route(method, url.path, query, body, base, user)
            except ValueError:
                pass
            log({"event": "carried_out", "listener": "good", "path": path})

        threading.Thread(target=carry_out, daemon=True).start()
        self.send(status, b"<html>Gateway</html>")

    def send_cut(self):
        """A JSON array whose connection closes halfway through."""
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", "4096")
        self.server.log({"event": "done", "listener": self.server.name, "path": self.path, "status": 200})
        self.end_headers()
        self.wfile.write(b'[{"id": 12, "name": "Analy')
        self.wfile.flush()
        self.close_connection = True

    def send_endless(self):
        """A reply that keeps coming until the client hangs up."""
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(400 << 20))
        self.server.log({"event": "done", "listener": self.server.name, "path": self.path, "status": 200})
        self.end_headers()
        chunk = b"[" + b" " * (1 << 20)
        sent = 0
        try:
            while sent < (400 << 20):
                self.wfile.write(chunk)
                sent += len(chunk)
                chunk = b" " * (1 << 20)
        except OSError:
            pass
        self.server.log({"event": "hung_up", "listener": self.server.name, "path": self.path, "sent": sent})
        self.close_connection = True

    def send_huge(self, status, payload):
        """The answer `payload` with 40 MB of blanks after it (still JSON),
        written a megabyte at a time until the client hangs up."""
        padding = 40 << 20
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(payload) + padding))
        self.server.log({"event": "done", "listener": self.server.name, "path": self.path, "status": status})
        self.end_headers()
        sent = 0
        try:
            self.wfile.write(payload)
            chunk = b" " * (1 << 20)
            while sent < padding:
                self.wfile.write(chunk)
                sent += len(chunk)
        except OSError:
            pass
        self.server.log({"event": "hung_up", "listener": self.server.name, "path": self.path, "sent": sent})
        self.close_connection = True

    def first_arrival(self):
        with LOG_LOCK:
            first = self.path not in DROPPED
            DROPPED.add(self.path)
            return first

    def send(self, status, payload, headers=()):
        self.send_response(status)
        if status != 204:
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(payload)))
        for name, value in headers:
            self.send_header(name, value)
        self.server.log({"event": "done", "listener": self.server.name, "path": self.path,
                         "status": status})
        self.end_headers()
        if status != 204:
            self.wfile.write(payload)
        self.wfile.flush()


class Listener(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, name, context, log, port=0):
        super().__init__(("127.0.0.1", port), Handler)
        self.name = name
        self.log = log
        # The handshake runs in the request's thread, so a client that gives
        # up during it holds nobody else up.
        self.socket = context.wrap_socket(self.socket, server_side=True, do_handshake_on_connect=False)

    def handle_error(self, request, client_address):
        pass  # failed handshakes are what some listeners are for


# Ports handed out by /control/listener: the socket that holds each (bound,
# not listening), until it is brought up; and what a new listener needs.
PARKED = {}
SERVICE = {}


def control_listener(query):
    if "up" not in query:
        parked = socket.socket()
        parked.bind(("127.0.0.1", 0))
        port = parked.getsockname()[1]
        with LOG_LOCK:
            PARKED[port] = parked
        return {"port": port}
    port = int(query["up"])
    with LOG_LOCK:
        parked = PARKED.pop(port, None)
    if parked is None:
        return {"error": "unknown port"}
    parked.close()
    listener = Listener("good", server_context(SERVICE["folder"], "good"), SERVICE["log"], port)
    threading.Thread(target=listener.serve_forever, daemon=True).start()
    return {"port": port}


# --- certificates ------------------------------------------------------------------


def make_certificates(folder, openssl):
    def run(*args):
        subprocess.run([openssl, *args], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def write(name, text):
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)

    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
        "-days", "3", "-subj", "/CN=Nimbara Test CA",
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    write("ca.cnf", "[ca]\ndefault_ca = test_ca\n[test_ca]\ndatabase = index.txt\n"
                    "new_certs_dir = .\ncertificate = ca.pem\nprivate_key = ca.key\n"
                    "serial = serial\ndefault_md = sha256\npolicy = any\nunique_subject = no\n"
                    "[any]\ncommonName = supplied\n")
    write("index.txt", "")
    write("serial", "01\n")

    def issue(name, host_names, start, end):
        write(f"{name}.ext", "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                             "subjectAltName=" + ",".join(host_names) + "\n")
        run("req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{name}.key",
            "-out", f"{name}.csr", "-subj", "/CN=" + host_names[0].split(":", 1)[1])
        run("ca", "-batch", "-config", "ca.cnf", "-notext", "-in", f"{name}.csr", "-out", f"{name}.pem",
            "-extfile", f"{name}.ext", "-startdate", start, "-enddate", end)

    def stamp(seconds):
        return time.strftime("%Y%m%d%H%M%SZ", time.gmtime(time.time() + seconds))

    issue("good", ["DNS:localhost", "IP:127.0.0.1"], stamp(-3600), stamp(2 * 86400))
    issue("expired", ["DNS:localhost", "IP:127.0.0.1"], "20200101000000Z", "20200201000000Z")
    issue("wrong_name", ["DNS:wrong-name.invalid"], stamp(-3600), stamp(2 * 86400))
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "untrusted.key",
        "-out", "untrusted.pem", "-days", "3", "-subj", "/CN=localhost",
        "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1")


def server_context(folder, name):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, f"{name}.pem"), os.path.join(folder, f"{name}.key"))
    return context


# --- commands ---------------------------------------------------------------------------


def serve(folder):
    log_path = os.path.join(folder, "requests.log")
    open(log_path, "w").close()

    def log(entry):
        line = json.dumps(entry) + "\n"
        with LOG_LOCK, open(log_path, "a") as f:
            f.write(line)

    SERVICE.update(folder=folder, log=log)
    listeners = {name: Listener(name, server_context(folder, name), log)
                 for name in ("good", "expired", "wrong_name", "untrusted")}
    demanding = server_context(folder, "good")
    demanding.verify_mode = ssl.CERT_REQUIRED
    demanding.load_verify_locations(os.path.join(folder, "ca.pem"))
    listeners["client_cert"] = Listener("client_cert", demanding, log)
    refused = socket.socket()
    refused.bind(("127.0.0.1", 0))  # bound, never listening: connections are refused

    for listener in listeners.values():
        threading.Thread(target=listener.serve_forever, daemon=True).start()
    ports = {name: listener.server_address[1] for name, listener in listeners.items()}
    ports["refused"] = refused.getsockname()[1]
    state = {"pid": os.getpid(), "host": "localhost", "ports": ports,
             "ca_file": os.path.join(folder, "ca.pem"), "user": USER, "password": PASSWORD,
             "log": log_path}
    with open(os.path.join(folder, "service.json.tmp"), "w") as f:
        json.dump(state, f)
    os.replace(os.path.join(folder, "service.json.tmp"), os.path.join(folder, "service.json"))
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    while True:
        pause(3600)


def running(pid):
    """Whether the process still runs (an exited one not yet reaped does not)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def stop(folder):
    state_path = os.path.join(folder, "service.json")
    try:
        with open(state_path) as f:
            pid = json.load(f)["pid"]
    except (OSError, ValueError, KeyError):
        return
    os.remove(state_path)
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    for _ in range(100):
        if not running(pid):
            return
        pause(0.1)
    os.kill(pid, signal.SIGKILL)


def start(folder, openssl):
    stop(folder)  # one left over from an interrupted run
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    make_certificates(folder, openssl)
    errors = open(os.path.join(folder, "service.err"), "w")
    child = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", "--dir", folder],
                             stdin=subprocess.DEVNULL, stdout=errors, stderr=errors,
                             start_new_session=True)
    for _ in range(300):
        if os.path.exists(os.path.join(folder, "service.json")):
            print(f"test service running, pid {child.pid}, in {folder}")
            return 0
        if child.poll() is not None:
            break
        pause(0.1)
    child.kill()
    sys.stderr.write(open(os.path.join(folder, "service.err")).read())
    sys.stderr.write("test service did not start\n")
    return 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=("start", "stop", "serve"))
    parser.add_argument("--dir", required=True)
    parser.add_argument("--openssl", default="openssl")
    args = parser.parse_args()
    folder = os.path.abspath(args.dir)
    if args.command == "start":
        return start(folder, args.openssl)
    if args.command == "stop":
        stop(folder)
        return 0
    serve(folder)


if __name__ == "__main__":
    sys.exit(main())
