#!/usr/bin/python3
"""Real accounts end to end: the real program on a private desktop (see desktop_e2e.py)
against a real Dovecot (IMAP and POP3) and aiosmtpd on loopback, with its passwords in a
real gnome-keyring. Run me inside with-keyring (a private session bus with the keyring).

The page is driven as a user would: fields typed, buttons pressed, by scripts run in the
main window through the test build's Testing object. The servers are checked with doveadm,
pelmora.db with sqlite3.

usage: accounts_e2e.py PROGRAM OUTDIR
"""
import base64
import json
import os
import signal
import sqlite3
import sys
import time

from mail_servers import DovecotRig, Smtp, stop_all
from page_actions import press, still, type_into
from pelmora_db import db_path, query
from program_rig import STATE_WAIT, check, launch, run_rig, selected, settle, wait_for

ANA = "ana@pelmora.test"
ANA_PASSWORD = 'se"cr\\et 1'  # a quote, a backslash, a space: the secret travels intact
LUIS = "luis@pelmora.test"
LUIS_PASSWORD = "pop-clave-9"
EVA = "eva@pelmora.test"
EVA_PASSWORD = "eva-clave-3"
FIO = "fio@pelmora.test"
FIO_PASSWORD = "fio-clave-5"
INBOX_SUBJECTS = ["Presupuesto de la obra", "Viaje a Lisboa", "Acta de la reunión", "Fotos del sábado"]
POP3_SUBJECTS = ["Factura de marzo", "Turno del dentista"]
# More than one POP3 batch (60 a call): the mailbox fills in back-to-back fetches. Dated the
# day before, older than every IMAP letter, so the desk's first lines stay as they were.
POP3_FILLERS = ["Aviso %03d" % i for i in range(148)]
SENT_SUBJECT = "Enviado desde Pelmora"
SURNAME = "Pérez"  # the sender's name is the person's, not the mailbox's
# Enough mail that its sync is still running when the program is killed.
BULK = 300
BULK_BODY = ("Una línea de relleno para que el mensaje pese. " * 8 + "\r\n") * 40


def raw_message(key, minute, subject, to=ANA, body="Un saludo.", day="Mon, 14"):
    return ("Message-ID: <e2e-%s@pelmora.test>\r\nDate: %s Dec 2026 %02d:%02d:00 +0000\r\n"
            "From: Eva <eva@pelmora.test>\r\nTo: <%s>\r\nSubject: %s\r\nMIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n%s\r\n"
            % (key, day, 8 + minute // 60 % 12, minute % 60, to, subject, body)).encode()


# Page scripts -------------------------------------------------------------------------

def desk_subjects(app):
    return app.eval("main", "return [...document.querySelectorAll('button.env [data-testid=\"subject\"]')]"
                            ".map((e) => e.textContent);")


def open_envelope(app, subject):
    return app.eval("main", "const e = [...document.querySelectorAll('button.env')].find((b) => "
                            "b.querySelector('[data-testid=\"subject\"]')?.textContent === %s);"
                            "if (e) e.click(); return !!e;" % json.dumps(subject))


def record_syncs(app):
    """Wraps the bridge so that every sync's start and answer is written down in the page.
    The wrapper is kept from window: a collected one would come back unwrapped."""
    app.eval("main", """const h = window.webkit.messageHandlers.pelmora, post = h.postMessage.bind(h);
      window.__syncs = []; window.__wrappedHandler = h;
      const count = (cmd, v) => cmd === 'mail_pop3_sync' ? (v?.messages ?? []).length
        : (v?.folders ?? []).reduce((n, f) => n + (f.messages ?? []).length, 0);
      const streams = new Map();  // an answer made while the sync runs: its id -> the sync's entry
      const end = (entry, began, ok, value) => {
        entry.ok = ok; entry.count = ok ? count(entry.cmd, value) : null; entry.done = true;
        entry.ms = Math.round(performance.now() - began);
      };
      h.postMessage = async (m) => {
        const sync = m.cmd === 'mail_imap_sync' || m.cmd === 'mail_pop3_sync';
        const entry = sync ? {cmd: m.cmd, done: false, count: null, ok: null, ms: null} : null;
        const began = performance.now();
        if (entry) window.__syncs.push(entry);
        // the parts of a streamed answer: the sync runs until the empty part that ends it
        const streamed = m.cmd === '@reply_part' ? streams.get(m.args?.id) : undefined;
        let r;
        try { r = await post(m); }
        catch (e) {
          if (streamed) { streams.delete(m.args.id); end(streamed.entry, streamed.began, false); }
          if (entry) end(entry, began, false);
          throw e;
        }
        if (streamed) {
          if (r !== '') streamed.parts.push(r);
          else {
            streams.delete(m.args.id);
            try { end(streamed.entry, streamed.began, true, JSON.parse(streamed.parts.join('')).value); }
            catch (e) { end(streamed.entry, streamed.began, false); }
          }
        }
        // a large answer is held by the shell and taken in parts after this: counted as 'held'
        if (entry) { try { const a = JSON.parse(r);
                           if (a.ok && a.stream) { streams.set(a.stream.id, {entry, began, parts: []}); return r; }
                           end(entry, began, a.ok, a.value); if (a.held) entry.count = 'held'; }
                     catch (e) { end(entry, began, false); } }
        return r;
      };
      return true;""")


def syncs(app):
    return app.eval("main", "return window.__syncs ?? [];")


def refresh_and_wait(app):
    """The user's refresh button; answers the syncs that this one fetch ran."""
    before = len(syncs(app))
    press(app, "[data-testid=\"refresh\"]")
    wait_for("the refresh to end", lambda: app.eval(
        "main", "const b = document.querySelector('[data-testid=\"refresh\"]'); return !!b && !b.disabled;")
        and len(syncs(app)) > before and all(s["done"] for s in syncs(app)), timeout=STATE_WAIT, step=0.2)
    return syncs(app)[before:]


def two_refreshes(app, db_file, what):
    """pelmora.db's rows before and after two refreshes one after the other, and the syncs of each."""
    before = sorted(rows(db_file))
    first = refresh_and_wait(app)
    second = refresh_and_wait(app)
    after = sorted(rows(db_file))
    note("syncs of the two refreshes after the " + what, [first, second])
    return before, after, first, second


# pelmora.db ---------------------------------------------------------------------------

def rows(db_file, where="1", args=()):
    """(subject, folder, unread, starred) of the stored messages matching the condition."""
    return query(db_file, "SELECT subject, folder, unread, starred FROM messages WHERE " + where, args)


def star_recorded(db_file, subject):
    """The star is in pelmora.db: queued for the push, or already on the stored row."""
    return any(op.get("message", {}).get("subject") == subject and op["message"].get("starred")
               for op in queued_ops(db_file)) or [r[3] for r in rows(db_file, "subject = ?", (subject,))] == [1]


def queued_ops(db_file):
    """The operations pelmora.db holds for the next push."""
    try:
        rows = query(db_file, "SELECT payload FROM sync_queue WHERE id = 1")
    except sqlite3.OperationalError:
        return []  # no table yet
    return json.loads(rows[0][0]) if rows else []


def account_ids(db_file):
    return dict(query(db_file, "SELECT email, id FROM accounts"))


def keyring_users():
    """{user attribute: whether its secret is one of ours} of the program's items in the
    session's Secret Service; the secrets themselves are never printed."""
    import dbus
    bus = dbus.SessionBus()
    service = dbus.Interface(bus.get_object("org.freedesktop.secrets", "/org/freedesktop/secrets"),
                             "org.freedesktop.Secret.Service")
    _, session = service.OpenSession("plain", dbus.String("", variant_level=1))
    unlocked, locked = service.SearchItems({"xdg:schema": "app.pelmora.desktop.Credential"})
    found = {}
    for path, (_, _, value, _) in service.GetSecrets(list(unlocked) + list(locked), session).items():
        attributes = bus.get_object("org.freedesktop.secrets", path).Get(
            "org.freedesktop.Secret.Item", "Attributes", dbus_interface="org.freedesktop.DBus.Properties")
        found[str(attributes["user"])] = bytes(value).decode(errors="replace") in (ANA_PASSWORD, LUIS_PASSWORD)
    return found


def note(text, value):
    """What a run saw beside its checks, for reading a failure later."""
    print("note %s: %s" % (text, json.dumps(value, ensure_ascii=False)), flush=True)


def duplicated(items):
    return sorted({x for x in items if items.count(x) > 1})


# The wizard ---------------------------------------------------------------------------

WIZARD = "[data-add-account-wizard]"


def run_wizard(app, email, name, password, receipt, host_ports, test_servers=False):
    """Step 1 without the password (nothing is probed at invented host names), step 2 the
    loopback servers, step 3 the password, then finish. With `test_servers`, back to step 2
    once the password is typed to test each server; answers the outcomes seen there."""
    wait_for("the wizard", lambda: app.eval("main", "return !!document.querySelector(%s);" % json.dumps(WIZARD)),
             timeout=STATE_WAIT)
    type_into(app, [(WIZARD + " [data-field=\"email\"] input", email), (WIZARD + " [data-field=\"name\"] input", name),
                    (WIZARD + " [data-field=\"fromName\"] input", name + " " + SURNAME)])
    press(app, WIZARD + " [data-wizard-next]")
    wait_for("step 2", lambda: app.eval("main", "return !!document.querySelector('[data-wizard-step=\"2\"]');"),
             timeout=STATE_WAIT)
    if receipt == "pop3":
        press(app, WIZARD + " [role=\"tab\"][data-value=\"pop3\"]")
    for protocol, (port, security) in host_ports.items():
        box = WIZARD + " [data-server=\"%s\"]" % protocol
        press(app, box + " [data-value=\"%s\"]" % security)
        type_into(app, [(box + " [data-field=\"%s.host\"] input" % protocol, "127.0.0.1"),
                        (box + " [data-field=\"%s.port\"] input" % protocol, str(port))])
    press(app, WIZARD + " [data-wizard-next]")
    wait_for("step 3", lambda: app.eval("main", "return !!document.querySelector('[data-wizard-step=\"3\"]');"),
             timeout=STATE_WAIT)
    type_into(app, [(WIZARD + " [data-field=\"password\"] input", password)])
    outcomes = {}
    if test_servers:
        press(app, WIZARD + " [data-wizard-back]")
        for protocol in host_ports:
            box = WIZARD + " [data-server=\"%s\"]" % protocol
            press(app, box + " [data-test-protocol]")
            outcomes[protocol] = settle(lambda: app.eval("main", (
                "const o = document.querySelector(%s); return o ? [o.className, o.textContent] : null;")
                % json.dumps(WIZARD + " [data-outcome=\"%s\"]" % protocol)))
        press(app, WIZARD + " [data-wizard-next]")
    press(app, WIZARD + " [data-wizard-finish]")
    ended = lambda: app.eval("main", "return !document.querySelector(%s) ? 'gone' : "
                                     "document.querySelector('[data-wizard-failed]') ? 'failed' : null;" % json.dumps(WIZARD))
    if settle(ended) == "failed":
        # Finishing tests what was not tested yet; a server this rig does not sign the account in to
        # (the SMTP rig knows one user) is saved anyway, as a user may.
        note("the wizard's tests at finishing", step3_text(app))
        press(app, WIZARD + " [data-wizard-finish]")
    gone = settle(lambda: app.eval("main", "return !document.querySelector(%s);" % json.dumps(WIZARD)))
    problems = app.eval("main", "return [...document.querySelectorAll('%s [role=\"alert\"], %s [role=\"status\"]')]"
                                ".map((e) => e.textContent);" % (WIZARD, WIZARD))
    return (gone, problems, outcomes) if test_servers else (gone, problems)


def to_desk(app):
    press(app, "[data-spine=\"folder-inbox\"]")


# The scenario -------------------------------------------------------------------------

class Run:
    """The program over one configuration folder, started and stopped as the user would."""

    def __init__(self, desktop, program_path, env):
        self.desktop, self.program_path, self.env = desktop, program_path, env
        self.proc = None
        self.started = 0.0
        self.db_file = db_path(env["XDG_CONFIG_HOME"])

    def start(self, tag):
        self.started = time.time()
        self.proc, app = launch(self.desktop, self.program_path, tag, env=self.env)
        return app

    def quit(self, app):
        return app.quit(self.proc)

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait(10)


def server_mail(dovecot):
    """Every message on the server, per user and folder: {(user, folder): sorted subjects}."""
    found = {}
    for user in (ANA, LUIS):
        for folder in ("INBOX", "Archive", "Sent", "Trash"):
            if user == LUIS and folder != "INBOX":
                continue
            found[(user, folder)] = sorted(dovecot.subjects(user, folder))
    return found


def scenario(desktop, program_path, out):
    dovecot = DovecotRig({ANA: ANA_PASSWORD, LUIS: LUIS_PASSWORD, EVA: EVA_PASSWORD, FIO: FIO_PASSWORD},
                         protocols=("imap", "pop3"))
    smtp = None
    try:
        smtp = Smtp(out, dovecot, user=ANA, password=ANA_PASSWORD, starttls=True)
        dovecot.seed(ANA, "INBOX", [raw_message(i, i, s) for i, s in enumerate(INBOX_SUBJECTS)])
        for folder in ("Archive", "Sent", "Trash"):
            dovecot.create_folder(ANA, folder)
        dovecot.seed(LUIS, "INBOX", [raw_message("pop-%d" % i, i, s, to=LUIS) for i, s in enumerate(POP3_SUBJECTS)]
                     + [raw_message("aviso-%d" % i, i, s, to=LUIS, day="Sun, 13") for i, s in enumerate(POP3_FILLERS)])
        config_home = os.path.join(desktop.root, "accounts-config")
        os.makedirs(config_home, mode=0o700)
        env = dict(desktop.env, XDG_CONFIG_HOME=config_home, SSL_CERT_FILE=dovecot.ca_file)
        env.pop("SSL_CERT_DIR", None)
        desktop.start_services(host=True)
        run = Run(desktop, program_path, env)
        steps = {"first": lambda: (first_run(run, dovecot, smtp), idle_run(run, dovecot), kill_run(run, dovecot)),
                 "trust": lambda: trust_run(desktop, program_path, dovecot, out)}
        for step in selected(steps):
            step()
    finally:
        stop_all(smtp, dovecot)


def first_run(run, dovecot, smtp):
    app = run.start("accounts-first")
    started = settle(lambda: app.eval("main", "return !!document.querySelector('[data-getting-started]');"))
    check("a first start without accounts shows the way to add one", started)
    press(app, "[data-getting-started] [data-guide-add]")
    gone, problems, outcomes = run_wizard(app, ANA, "Ana", ANA_PASSWORD, "imap",
                                          {"imap": (dovecot.imaps_port, "tls"), "smtp": (smtp.port, "starttls")},
                                          test_servers=True)
    check("the wizard's tests sign in to Dovecot over TLS and to aiosmtpd after STARTTLS",
          [o and o[0] for o in (outcomes.get("imap"), outcomes.get("smtp"))] == ["acct-outcome acct-outcome--ok"] * 2,
          outcomes)
    check("the wizard with a password account finishes", gone, problems)
    to_desk(app)
    drawn = settle(lambda: sorted(desk_subjects(app)) == sorted(INBOX_SUBJECTS))
    check("the seeded inbox is drawn on the desk", drawn, desk_subjects(app))
    still(app)  # the envelopes' entrance animation ends before the picture
    run.desktop.screenshot("accounts-inbox.png")  # for a person to look at
    ids = account_ids(run.db_file)
    check("the account is stored as acc-1", ids.get(ANA) == "acc-1", ids)
    check("the password is in the keyring, named by the address", keyring_users() == {"account:" + ANA: True},
          list(keyring_users()))
    check("pelmora.db holds no password", ANA_PASSWORD.encode() not in open(run.db_file, "rb").read())

    # Reading a letter: opening it marks it read, here and on the server.
    opened = open_envelope(app, "Viaje a Lisboa")
    seen = settle(lambda: "\\Seen" in dovecot.subjects(ANA, "INBOX").get("Viaje a Lisboa", []))
    check("opening a letter sets \\Seen on the server", opened and seen, dovecot.subjects(ANA, "INBOX"))
    check("the other letters stay unseen on the server", all(
        "\\Seen" not in flags for s, flags in dovecot.subjects(ANA, "INBOX").items() if s != "Viaje a Lisboa"),
        dovecot.subjects(ANA, "INBOX"))

    # Marking it unread and read again from the letter travels both ways.
    toggle = "[data-testid=\"letter-actions\"] [data-action=\"read\"]"
    press(app, toggle)
    unseen = settle(lambda: "\\Seen" not in dovecot.subjects(ANA, "INBOX").get("Viaje a Lisboa", ["\\Seen"]))
    press(app, toggle)
    seen = settle(lambda: "\\Seen" in dovecot.subjects(ANA, "INBOX").get("Viaje a Lisboa", []))
    check("marking it unread clears \\Seen on the server, marking it read sets it again", unseen and seen,
          dovecot.subjects(ANA, "INBOX"))

    # Archiving it from the letter moves it on the server.
    press(app, "[data-testid=\"letter-actions\"] [data-action=\"archive\"]")
    moved = settle(lambda: "Viaje a Lisboa" in dovecot.subjects(ANA, "Archive")
                   and "Viaje a Lisboa" not in dovecot.subjects(ANA, "INBOX"))
    check("archiving a letter moves it to Archive on the server", moved, server_mail(dovecot))
    stored = settle(lambda: rows(run.db_file, "subject = ? AND folder = 'archive'", ("Viaje a Lisboa",)))
    check("pelmora.db keeps it once, in the archive, read", stored == [("Viaje a Lisboa", "archive", 0, 0)],
          rows(run.db_file, "subject = ?", ("Viaje a Lisboa",)))

    # The copy the move made is the one the next syncs find: nothing new comes.
    record_syncs(app)
    before, after, first, second = two_refreshes(app, run.db_file, "move")
    check("after the move the syncs store nothing new", after == before and not duplicated(
        [r[0] for r in after]), (before, after))
    check("the sync after the next one fetches nothing", second and all(s["ok"] and s["count"] == 0 for s in second),
          (first, second))

    # A letter written and sent here: out through aiosmtpd, its copy appended to Sent, and
    # the syncs after it find that copy instead of bringing a second one.
    press(app, "[data-new-mail]")
    wait_for("the compose panel", lambda: app.eval(
        "main", "return !!document.querySelector('[data-testid=\"compose-panel\"]');"), timeout=STATE_WAIT)
    type_into(app, [("[data-testid=\"compose-to\"]", "eva@pelmora.test"),
                    ("[data-testid=\"compose-subject\"]", SENT_SUBJECT),
                    ("[data-testid=\"compose-body\"] textarea", "Hola Eva, te escribo desde Pelmora.")])
    press(app, "[data-testid=\"compose-send\"]")
    delivered = settle(lambda: [e for e in smtp.events() if e["event"] == "message"], timeout=60)
    check("sending a letter hands it to the SMTP server, signed in as the account",
          len(delivered) == 1 and delivered[0]["rcpt_tos"] == ["eva@pelmora.test"] and delivered[0]["login"] == ANA
          and SENT_SUBJECT.encode() in base64.b64decode(delivered[0]["data"]), smtp.events())
    appended = settle(lambda: dovecot.subjects(ANA, "Sent").get(SENT_SUBJECT), timeout=60)
    check("its copy is appended to Sent on the server, seen", appended and "\\Seen" in appended,
          dovecot.subjects(ANA, "Sent"))
    before, after, first, second = two_refreshes(app, run.db_file, "send")
    check("after the append the syncs store nothing new",
          after == before and [r for r in after if r[0] == SENT_SUBJECT] == [(SENT_SUBJECT, "sent", 0, 0)],
          (before, after))
    check("after the append the next sync fetches nothing", second and all(s["ok"] and s["count"] == 0 for s in second),
          (first, second))

    # A second account over POP3, from the settings; the band's texts are written down as it fills.
    app.eval("main", """window.__bands = []; new MutationObserver(() => {
        const pill = document.querySelector('.syncband__pill');
        if (pill && window.__bands.at(-1) !== pill.textContent) window.__bands.push(pill.textContent);
      }).observe(document.body, {subtree: true, childList: true, characterData: true}); return true;""")
    press(app, "[data-app-spine] button[aria-label=\"Ajustes\"]")
    press(app, "[data-account-add]")
    gone, problems = run_wizard(app, LUIS, "Luis", LUIS_PASSWORD, "pop3",
                                {"pop3": (dovecot.pop3s_port, "tls"), "smtp": (smtp.port, "starttls")})
    check("the wizard adds a POP3 account", gone, problems)
    check("both passwords are in the keyring", keyring_users() == {"account:" + ANA: True, "account:" + LUIS: True},
          list(keyring_users()))
    added = time.time()
    everything = sorted(POP3_SUBJECTS + POP3_FILLERS)
    stored = lambda: sorted(r[0] for r in rows(run.db_file, "account_id = 'acc-2'"))
    # Within one 120 s poll: three or more fetches in that time can only have come back to back.
    filled = settle(lambda: stored() == everything, timeout=110)
    took = time.time() - added
    pop3 = [s for s in syncs(app) if s["cmd"] == "mail_pop3_sync"]
    note("POP3 mailbox of %d filled in s, and its calls" % len(everything), (round(took, 1), pop3))
    check("the POP3 account fills pelmora.db with its %d letters, each once, in back-to-back fetches well "
          "within one 120 s poll" % len(everything), filled and len(pop3) >= 3,
          (round(took, 1), len(stored()), len(set(stored())), pop3))
    bands = app.eval("main", "return window.__bands ?? [];")
    check("the sync band counts the POP3 mailbox filling", any("de %d mensajes" % len(everything) in b for b in bands),
          bands)
    logins = dovecot.log().count("pop3-login: Info: Login: user=<%s>" % LUIS)
    note("POP3 logins of %s so far (the wizard's check and the fill)" % LUIS, logins)
    check("the fill's batches share one login", 0 < logins < len(pop3), (logins, len(pop3)))
    to_desk(app)
    shown = settle(lambda: set(POP3_SUBJECTS + [POP3_FILLERS[-1]]) <= set(desk_subjects(app)))
    check("the POP3 letters, the last batch's too, are drawn on the desk beside the IMAP ones, none twice",
          shown and not duplicated(desk_subjects(app)), desk_subjects(app))
    check("the POP3 server keeps its mail", sorted(dovecot.subjects(LUIS, "INBOX")) == everything)
    code = run.quit(app)
    check("the first run ends cleanly", code == 0, code)


def idle_run(run, dovecot):
    """Watchers start with the program: a message delivered now arrives without a click."""
    app = run.start("accounts-idle")
    to_desk(app)
    settle(lambda: "Presupuesto de la obra" in desk_subjects(app))
    record_syncs(app)
    wait_for("the watcher's session in IDLE", lambda: dovecot.idling(ANA), timeout=60)
    dovecot.deliver(ANA, "INBOX", raw_message("idle", 200, "Llegó sin pedirlo"))
    arrived = settle(lambda: "Llegó sin pedirlo" in desk_subjects(app), timeout=60)
    took = time.time() - run.started
    check("a message delivered while the program runs appears without a click (IDLE)",
          arrived and took < 110, (took, desk_subjects(app)))
    # The desk draws it before the save that follows: waited for, not read at once.
    check("the arrival is stored once", settle(lambda: rows(run.db_file, "subject = ?", ("Llegó sin pedirlo",)) ==
                                               [("Llegó sin pedirlo", "inbox", 1, 0)]),
          rows(run.db_file, "subject = ?", ("Llegó sin pedirlo",)))
    code = run.quit(app)
    check("the second run ends cleanly", code == 0, code)


def bulk(dovecot, first, count):
    dovecot.seed(ANA, "INBOX", [raw_message("bulk-%d" % i, 300 + i, "Lote %03d" % i, body=BULK_BODY)
                                for i in range(first, first + count)])


def stored_once(run, dovecot, what):
    """After a restart: pelmora.db is sound and holds every server message of the account once."""
    total = sum(len(dovecot.uids(ANA, folder)) for folder in ("INBOX", "Archive", "Sent", "Trash"))
    complete = settle(lambda: len(rows(run.db_file, "account_id = 'acc-1'")) >= total, timeout=120)
    stored = rows(run.db_file, "account_id = 'acc-1'")
    subjects = [r[0] for r in stored]
    sound = query(run.db_file, "PRAGMA integrity_check")[0][0]
    check("%s: pelmora.db is sound and holds every server message of the account once" % what,
          complete and sound == "ok" and len(stored) == total and not duplicated(subjects),
          (sound, len(stored), total, duplicated(subjects)[:5]))


def kill_run(run, dovecot):
    """SIGKILL while a long sync runs, with a local change made meanwhile; then start again.
    Then once more just as a sync's answer lands, while it is merged and saved."""
    app = run.start("accounts-kill")
    to_desk(app)
    settle(lambda: "Acta de la reunión" in desk_subjects(app))
    record_syncs(app)
    wait_for("the watcher's session in IDLE", lambda: dovecot.idling(ANA), timeout=60)
    bulk(dovecot, 0, BULK)
    # The watcher hears the new files; the sync starts and runs for a while.
    wait_for("the bulk sync to start", lambda: any(not s["done"] for s in syncs(app)), timeout=60, step=0.05)
    opened = open_envelope(app, "Acta de la reunión")
    starred = opened and press(app, "[data-testid=\"letter-actions\"] [data-action=\"star\"]", timeout=STATE_WAIT)
    # The change is handed to the push after the save's debounce; the push waits behind the fetch.
    # Opening the letter queued its read mark first: the kill waits for the star itself.
    settle(lambda: star_recorded(run.db_file, "Acta de la reunión"), timeout=10, step=0.05)
    at_kill = syncs(app)
    running = any(not s["done"] for s in at_kill)
    run.kill()
    saved = len(rows(run.db_file, "subject LIKE 'Lote %'"))
    note("the syncs at the first kill", at_kill)
    # On a quick machine the answer may have come already; the sync still ran while the page
    # merged and saved it.
    check("the program was killed before the sync's letters were all saved, after starring a letter",
          starred and (running or saved < BULK), (starred, running, saved))
    flags_at_kill = dovecot.subjects(ANA, "INBOX").get("Acta de la reunión")
    note("server flags of the starred letter at the kill", flags_at_kill)

    app = run.start("accounts-after-kill")
    stored_once(run, dovecot, "killed during the sync")
    flagged = settle(lambda: "\\Flagged" in dovecot.subjects(ANA, "INBOX").get("Acta de la reunión", []), timeout=60)
    check("the star set before the kill reaches the server", flagged,
          (flags_at_kill, dovecot.subjects(ANA, "INBOX").get("Acta de la reunión")))
    # The row is written when the server has answered the push: waited for, not read at once.
    kept = settle(lambda: [r[3] for r in rows(run.db_file, "subject = ?", ("Acta de la reunión",))] == [1], timeout=30)
    check("the star set before the kill is kept in pelmora.db", kept,
          rows(run.db_file, "subject = ?", ("Acta de la reunión",)))
    to_desk(app)
    shown = desk_subjects(app)
    check("the desk draws no letter twice", shown and not duplicated(shown), duplicated(shown))

    record_syncs(app)
    wait_for("the watcher's session in IDLE", lambda: dovecot.idling(ANA), timeout=60)
    bulk(dovecot, BULK, BULK // 3)
    landed = wait_for("the second bulk sync to answer", lambda: (lambda seen: seen if any(
        s["done"] and s["count"] for s in seen) else None)(syncs(app)), timeout=90, step=0.02)
    run.kill()
    note("the syncs the second kill followed", landed)
    note("bulk messages stored at the second kill", len(rows(run.db_file, "subject LIKE 'Lote %'")))
    app = run.start("accounts-after-second-kill")
    stored_once(run, dovecot, "killed as the answer landed")

    # Removing both accounts keeps every server message.
    on_server = server_mail(dovecot)
    for account in ("acc-2", "acc-1"):
        press(app, "[data-app-spine] button[aria-label=\"Ajustes\"]")
        press(app, "[data-account-row=\"%s\"] [data-account-remove-open]" % account)
        press(app, "[data-remove-anyway]")
        wait_for(account + " removed", lambda: not app.eval(
            "main", "return !!document.querySelector('[data-account-row=\"%s\"]');" % account), timeout=STATE_WAIT)
    emptied = settle(lambda: not rows(run.db_file))
    check("removing the accounts empties pelmora.db", emptied, len(rows(run.db_file)))
    time.sleep(3.0)  # room for a wrong push to reach the servers
    check("removing the accounts forgets their passwords", settle(lambda: keyring_users() == {}),
          list(keyring_users()))
    check("removing the accounts keeps every server message", server_mail(dovecot) == on_server,
          "server mail changed")
    code = run.quit(app)
    check("the last run ends cleanly", code == 0, code)
    reports = run.desktop.sanitizer_reports("accounts-")
    check("no run of the program reported a sanitizer fault", not reports, reports)

# Accounts a user can trust: the wizard's failures, live mail, mended passwords, outages,
# changes made elsewhere, drafts ---------------------------------------------------------

def step3_text(app):
    return app.eval("main", "const w = document.querySelector(%s); return w ? w.textContent : '';" % json.dumps(WIZARD))


def wizard_to_step3(app, email, name, imaps_port, smtp_port, password):
    """Steps 1 and 2 without a password (nothing is tested there), the password on step 3."""
    wait_for("the wizard", lambda: app.eval("main", "return !!document.querySelector(%s);" % json.dumps(WIZARD)),
             timeout=STATE_WAIT)
    type_into(app, [(WIZARD + " [data-field=\"email\"] input", email), (WIZARD + " [data-field=\"name\"] input", name),
                    (WIZARD + " [data-field=\"fromName\"] input", name + " " + SURNAME)])
    press(app, WIZARD + " [data-wizard-next]")
    wait_for("step 2", lambda: app.eval("main", "return !!document.querySelector('[data-wizard-step=\"2\"]');"),
             timeout=STATE_WAIT)
    for protocol, (port, security) in {"imap": (imaps_port, "tls"), "smtp": (smtp_port, "starttls")}.items():
        box = WIZARD + " [data-server=\"%s\"]" % protocol
        press(app, box + " [data-value=\"%s\"]" % security)
        type_into(app, [(box + " [data-field=\"%s.host\"] input" % protocol, "127.0.0.1"),
                        (box + " [data-field=\"%s.port\"] input" % protocol, str(port))])
    press(app, WIZARD + " [data-wizard-next]")
    wait_for("step 3", lambda: app.eval("main", "return !!document.querySelector('[data-wizard-step=\"3\"]');"),
             timeout=STATE_WAIT)
    type_into(app, [(WIZARD + " [data-field=\"password\"] input", password)])


def alert_line(app):
    return app.eval("main", "const a = document.querySelector('.alertbar__line');"
                            "return a ? [a.textContent, a.dataset.alertCode, a.title] : null;")


def looks(desktop, app, name):
    """The same screen in Night and in Daylight."""
    desktop.screenshot(name + "-night.png")
    app.eval("main", "document.documentElement.classList.toggle('dark', false); return true;")
    time.sleep(0.4)
    desktop.screenshot(name + "-day.png")
    app.eval("main", "document.documentElement.classList.toggle('dark', true); return true;")


def trust_run(desktop, program_path, dovecot, out):
    eva_smtp = Smtp(out, dovecot, user=EVA, password=EVA_PASSWORD, starttls=True)
    try:
        trust_steps(desktop, program_path, dovecot, eva_smtp)
    finally:
        stop_all(eva_smtp)


def trust_steps(desktop, program_path, dovecot, smtp):
    for user in (EVA, FIO):
        for folder in ("Archive", "Sent", "Trash", "Drafts"):
            dovecot.create_folder(user, folder)
    dovecot.seed(EVA, "INBOX", [raw_message("eva-%d" % i, i, s, to=EVA) for i, s in enumerate(["Plano del patio", "Turno del taller"])])
    dovecot.seed(FIO, "INBOX", [raw_message("fio-0", 1, "Carta para Fio", to=FIO)])
    config_home = os.path.join(desktop.root, "trust-config")
    os.makedirs(config_home, mode=0o700)
    env = dict(desktop.env, XDG_CONFIG_HOME=config_home, SSL_CERT_FILE=dovecot.ca_file)
    env.pop("SSL_CERT_DIR", None)
    desktop.start_services(host=True)
    run = Run(desktop, program_path, env)
    app = run.start("accounts-trust")
    # The welcome card of a first start is put away, so the pictures show the screens under it.
    press(app, "[data-first-run-start]")
    press(app, "[data-getting-started] [data-guide-add]")

    # A wrong password: finishing tests it, and step 3 says what failed instead of "ready".
    wizard_to_step3(app, EVA, "Eva", dovecot.imaps_port, smtp.port, "no-es-la-clave")
    press(app, WIZARD + " [data-wizard-finish]")
    failed = settle(lambda: app.eval("main", "return !!document.querySelector('[data-wizard-failed]');"))
    text = step3_text(app)
    note("step 3 after the failed tests", text)
    check("a wizard with a wrong password ends on step 3 saying the tests failed and what failed, not that all is ready",
          failed and "Revisá lo que falló" in text and "El servidor rechazó las credenciales" in text
          and "El buzón ya puede entrar y salir" not in text and "CAPABILITY" not in text, text)
    check("the failed account is not saved behind the user's back", not account_ids(run.db_file).get(EVA), account_ids(run.db_file))
    looks(desktop, app, "accounts-wizard-failed")

    # The right password is tested again and saved; the mailbox is live at once.
    type_into(app, [(WIZARD + " [data-field=\"password\"] input", EVA_PASSWORD)])
    press(app, WIZARD + " [data-wizard-finish]")
    gone = settle(lambda: app.eval("main", "return !document.querySelector(%s);" % json.dumps(WIZARD)))
    check("with the right password the wizard tests again and finishes", gone, step3_text(app))
    to_desk(app)
    shown = settle(lambda: {"Plano del patio", "Turno del taller"} <= set(desk_subjects(app)))
    check("the new account's mail is drawn without a click", shown, desk_subjects(app))
    wait_for("Eva's watcher in IDLE", lambda: dovecot.idling(EVA), timeout=60)
    dovecot.deliver(EVA, "INBOX", raw_message("eva-live", 30, "Llegó al minuto", to=EVA))
    live = settle(lambda: "Llegó al minuto" in desk_subjects(app), timeout=60)
    check("after the wizard a letter delivered to Dovecot shows without a click, well before the 120 s poll", live,
          desk_subjects(app))

    # A second account saved with a wrong password, then mended in the editor.
    press(app, "[data-app-spine] button[aria-label=\"Ajustes\"]")
    press(app, "[data-account-add]")
    wizard_to_step3(app, FIO, "Fio", dovecot.imaps_port, smtp.port, "tampoco")
    press(app, WIZARD + " [data-wizard-finish]")
    settle(lambda: app.eval("main", "return !!document.querySelector('[data-wizard-failed]');"))
    press(app, WIZARD + " [data-wizard-finish]")
    saved = settle(lambda: account_ids(run.db_file).get(FIO))
    check("a failed account is saved when the user asks a second time", saved, account_ids(run.db_file))
    fio = saved or "acc-2"
    alert = settle(lambda: (alert_line(app) or [""])[0])
    note("the alert of the account with the wrong password", alert)
    press(app, "[data-account-row=\"%s\"] [data-account-edit]" % fio)
    type_into(app, [("[data-account-edit-form] [data-field=\"password\"] input", FIO_PASSWORD)])
    press(app, "[data-account-edit-form] [data-account-save]")
    to_desk(app)
    synced = settle(lambda: "Carta para Fio" in desk_subjects(app), timeout=60)
    check("fixing the password in the editor starts the sync", synced, desk_subjects(app))
    wait_for("Fio's watcher in IDLE", lambda: dovecot.idling(FIO), timeout=60)
    dovecot.deliver(FIO, "INBOX", raw_message("fio-live", 31, "Para Fio, en vivo", to=FIO))
    check("and its watcher: a letter delivered then shows without a click",
          settle(lambda: "Para Fio, en vivo" in desk_subjects(app), timeout=60), desk_subjects(app))
    check("the alert of the mended account is gone", settle(lambda: alert_line(app) is None), alert_line(app))

    # A flag set by another client shows without a restart, and a later star here keeps it.
    dovecot.doveadm("flags", "add", "-u", EVA, "\\Seen", "mailbox", "INBOX", "HEADER", "Subject", "Plano del patio")
    refresh = "[data-testid=\"refresh\"]"
    # A press while another fetch holds the window's guard (a watcher's, the mended account's) is dropped,
    # as it is for a user, who would press again.
    read = False
    for _ in range(4):
        press(app, refresh)
        read = settle(lambda: rows(run.db_file, "subject = ?", ("Plano del patio",)) == [("Plano del patio", "inbox", 0, 0)],
                      timeout=STATE_WAIT / 3)
        if read:
            break
    check("a \\Seen set with doveadm while the program runs shows without a restart", read,
          rows(run.db_file, "subject = ?", ("Plano del patio",)))
    opened = open_envelope(app, "Plano del patio")
    press(app, "[data-testid=\"letter-actions\"] [data-action=\"star\"]")
    flags = settle(lambda: "\\Flagged" in dovecot.subjects(EVA, "INBOX").get("Plano del patio", []))
    check("a later star made here is not pushed with the stale unread state: \\Seen stays on the server",
          opened and flags and "\\Seen" in dovecot.subjects(EVA, "INBOX").get("Plano del patio", []),
          dovecot.subjects(EVA, "INBOX"))

    # A draft reaches the server as a draft.
    press(app, "[data-new-mail]")
    wait_for("the compose panel", lambda: app.eval(
        "main", "return !!document.querySelector('[data-testid=\"compose-panel\"]');"), timeout=STATE_WAIT)
    type_into(app, [("[data-testid=\"compose-to\"]", "ana@pelmora.test"),
                    ("[data-testid=\"compose-subject\"]", "Borrador de prueba"),
                    ("[data-testid=\"compose-body\"] textarea", "Todavía no lo mando.")])
    # Closing asks what to do with the text: the user keeps it as a draft.
    press(app, "[data-testid=\"compose-close\"]")
    wait_for("the keep-draft choice", lambda: app.eval("main", "const b = [...document.querySelectorAll('button')].find("
                                                             "(e) => e.textContent.trim() === 'Guardar borrador');"
                                                             "if (b) b.click(); return !!b;"), timeout=STATE_WAIT)
    drafted = settle(lambda: dovecot.subjects(EVA, "Drafts").get("Borrador de prueba")
                     or dovecot.subjects(FIO, "Drafts").get("Borrador de prueba"), timeout=60)
    check("a draft is stored on the server carrying \\Draft", drafted and "\\Draft" in drafted,
          (dovecot.subjects(EVA, "Drafts"), dovecot.subjects(FIO, "Drafts")))
    to_desk(app)

    # The server goes away: the alert names the account and the cause; a change waits and goes
    # out within seconds of the server's return.
    os.killpg(dovecot.proc.pid, signal.SIGKILL)
    dovecot.proc.wait()
    dovecot.proc = None
    alert = settle(lambda: (lambda a: a if a and a[1] == "unreachable" else None)(alert_line(app)), timeout=60)
    note("the alert while Dovecot is down", alert)
    check("with Dovecot stopped the alert names the account and the cause in the user's language",
          alert and "No se puede llegar al buzón" in alert[0] and ("«Eva»" in alert[0] or "«Fio»" in alert[0])
          and "El servidor no contesta" in alert[0], alert)
    looks(desktop, app, "accounts-outage")
    letter_open = lambda: app.eval("main", "return !!document.querySelector("
                                           "'[data-testid=\"letter-actions\"] [data-action=\"star\"]');")
    wait_for("the starred letter open", lambda: letter_open() or (open_envelope(app, "Plano del patio") and False),
             timeout=STATE_WAIT, step=1.5)
    press(app, "[data-testid=\"letter-actions\"] [data-action=\"star\"]")
    waiting = settle(lambda: queued_ops(run.db_file))
    check("the change made meanwhile waits in the queue", waiting, waiting)
    dovecot.start()
    back = time.time()
    pushed = settle(lambda: "\\Flagged" not in dovecot.subjects(EVA, "INBOX").get("Plano del patio", ["\\Flagged"]),
                    timeout=60)
    took = time.time() - back
    note("seconds from Dovecot's return to the change on the server", round(took, 1))
    check("once Dovecot answers again the queued change reaches it within seconds (not the 120 s poll)",
          pushed and took < 45, (round(took, 1), dovecot.subjects(EVA, "INBOX")))
    check("the outage alert is gone once the server answers", settle(lambda: alert_line(app) is None), alert_line(app))

    code = run.quit(app)
    check("the trust run ends cleanly", code == 0, code)
    reports = desktop.sanitizer_reports("accounts-trust")
    check("no sanitizer fault in the trust run", not reports, reports)


def main():
    program_path, out = sys.argv[1], sys.argv[2]
    if not os.environ.get("PELMORA_KEYRING_SESSION"):
        print("run me through tests/servers/with-keyring", file=sys.stderr)
        return 2
    return run_rig(out, lambda desktop: scenario(desktop, program_path, out), failure_picture="accounts-failure.png")


if __name__ == "__main__":
    sys.exit(main())
