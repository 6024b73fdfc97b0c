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
from program_rig import APP, STATE_WAIT, check, launch, run_rig, settle, wait_for

ANA = "ana@pelmora.test"
ANA_PASSWORD = 'se"cr\\et 1'  # a quote, a backslash, a space: the secret travels intact
LUIS = "luis@pelmora.test"
LUIS_PASSWORD = "pop-clave-9"
INBOX_SUBJECTS = ["Presupuesto de la obra", "Viaje a Lisboa", "Acta de la reunión", "Fotos del sábado"]
POP3_SUBJECTS = ["Factura de marzo", "Turno del dentista"]
# More than one POP3 batch (60 a call): the mailbox fills in back-to-back fetches. Dated the
# day before, older than every IMAP letter, so the desk's first lines stay as they were.
POP3_FILLERS = ["Aviso %03d" % i for i in range(148)]
SENT_SUBJECT = "Enviado desde Pelmora"
# Enough mail that its sync is still running when the program is killed.
BULK = 300
BULK_BODY = ("Una línea de relleno para que el mensaje pese. " * 8 + "\r\n") * 40


def raw_message(key, minute, subject, to=ANA, body="Un saludo.", day="Mon, 14"):
    return ("Message-ID: <e2e-%s@pelmora.test>\r\nDate: %s Dec 2026 %02d:%02d:00 +0000\r\n"
            "From: Eva <eva@pelmora.test>\r\nTo: <%s>\r\nSubject: %s\r\nMIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n%s\r\n"
            % (key, day, 8 + minute // 60 % 12, minute % 60, to, subject, body)).encode()


# Page scripts -------------------------------------------------------------------------

# React reads typed text from the input event; the native setter makes the value its own.
TYPE = """const type = async (selector, value) => {
  const el = document.querySelector(selector);
  if (!el) throw new Error('no field ' + selector);
  const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, value);
  el.dispatchEvent(new Event('input', {bubbles: true}));
  await new Promise((r) => setTimeout(r, 60));
};"""


def type_into(app, fields):
    """Types each (selector, text) in order, letting the page draw between fields."""
    app.eval("main", TYPE + "for (const [s, v] of %s) await type(s, v); return true;" % json.dumps(fields))


def press(app, selector):
    """Clicks the element; answers whether it was there and enabled."""
    return app.eval("main", "const el = document.querySelector(%s); if (!el || el.disabled) return false;"
                            "el.click(); await new Promise((r) => setTimeout(r, 60)); return true;"
                    % json.dumps(selector))


def press_when_ready(app, selector, what):
    wait_for(what, lambda: press(app, selector), timeout=STATE_WAIT, step=0.2)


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
    press_when_ready(app, "[data-testid=\"refresh\"]", "the refresh button")
    wait_for("the refresh to end", lambda: app.eval(
        "main", "const b = document.querySelector('[data-testid=\"refresh\"]'); return !!b && !b.disabled;")
        and len(syncs(app)) > before and all(s["done"] for s in syncs(app)), timeout=STATE_WAIT, step=0.2)
    return syncs(app)[before:]


# pelmora.db ---------------------------------------------------------------------------

def rows(db_file, where="1", args=()):
    """(subject, folder, unread, starred) of the stored messages matching the condition."""
    db = sqlite3.connect("file:%s?mode=ro" % db_file, uri=True, timeout=10)
    try:
        return db.execute("SELECT subject, folder, unread, starred FROM messages WHERE " + where, args).fetchall()
    finally:
        db.close()


def star_recorded(db_file, subject):
    """The star is in pelmora.db: queued for the push, or already on the stored row."""
    return any(op.get("message", {}).get("subject") == subject and op["message"].get("starred")
               for op in queued_ops(db_file)) or [r[3] for r in rows(db_file, "subject = ?", (subject,))] == [1]


def queued_ops(db_file):
    """The operations pelmora.db holds for the next push."""
    db = sqlite3.connect("file:%s?mode=ro" % db_file, uri=True, timeout=10)
    try:
        row = db.execute("SELECT payload FROM sync_queue WHERE id = 1").fetchone()
    except sqlite3.OperationalError:
        return []  # no table yet
    finally:
        db.close()
    return json.loads(row[0]) if row else []


def account_ids(db_file):
    db = sqlite3.connect("file:%s?mode=ro" % db_file, uri=True, timeout=10)
    try:
        return {row[0]: row[1] for row in db.execute("SELECT email, id FROM accounts")}
    finally:
        db.close()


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
    type_into(app, [(WIZARD + " [data-field=\"email\"] input", email), (WIZARD + " [data-field=\"name\"] input", name)])
    press_when_ready(app, WIZARD + " [data-wizard-next]", "detect")
    wait_for("step 2", lambda: app.eval("main", "return !!document.querySelector('[data-wizard-step=\"2\"]');"),
             timeout=STATE_WAIT)
    if receipt == "pop3":
        press_when_ready(app, WIZARD + " [role=\"tab\"][data-value=\"pop3\"]", "the POP3 choice")
    for protocol, (port, security) in host_ports.items():
        box = WIZARD + " [data-server=\"%s\"]" % protocol
        press_when_ready(app, box + " [data-value=\"%s\"]" % security, protocol + " security")
        type_into(app, [(box + " [data-field=\"%s.host\"] input" % protocol, "127.0.0.1"),
                        (box + " [data-field=\"%s.port\"] input" % protocol, str(port))])
    press_when_ready(app, WIZARD + " [data-wizard-next]", "continue")
    wait_for("step 3", lambda: app.eval("main", "return !!document.querySelector('[data-wizard-step=\"3\"]');"),
             timeout=STATE_WAIT)
    type_into(app, [(WIZARD + " [data-field=\"password\"] input", password)])
    outcomes = {}
    if test_servers:
        press_when_ready(app, WIZARD + " [data-wizard-back]", "back")
        for protocol in host_ports:
            box = WIZARD + " [data-server=\"%s\"]" % protocol
            press_when_ready(app, box + " [data-test-protocol]", protocol + " test")
            outcomes[protocol] = settle(lambda: app.eval("main", (
                "const o = document.querySelector(%s); return o ? [o.className, o.textContent] : null;")
                % json.dumps(WIZARD + " [data-outcome=\"%s\"]" % protocol)))
        press_when_ready(app, WIZARD + " [data-wizard-next]", "continue")
    press_when_ready(app, WIZARD + " [data-wizard-finish]", "finish")
    gone = settle(lambda: app.eval("main", "return !document.querySelector(%s);" % json.dumps(WIZARD)))
    problems = app.eval("main", "return [...document.querySelectorAll('%s [role=\"alert\"], %s [role=\"status\"]')]"
                                ".map((e) => e.textContent);" % (WIZARD, WIZARD))
    return (gone, problems, outcomes) if test_servers else (gone, problems)


def to_desk(app):
    press_when_ready(app, "[data-spine=\"folder-inbox\"]", "the inbox button")


# The scenario -------------------------------------------------------------------------

class Run:
    """The program over one configuration folder, started and stopped as the user would."""

    def __init__(self, desktop, program_path, env):
        self.desktop, self.program_path, self.env = desktop, program_path, env
        self.proc = None
        self.started = 0.0
        self.db_file = os.path.join(env["XDG_CONFIG_HOME"], APP, "pelmora.db")

    def start(self, tag):
        self.started = time.time()
        self.proc, app = launch(self.desktop, self.program_path, tag, env=self.env)
        return app

    def quit(self, app):
        return app.quit(self.proc)

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait(10)


def dovecot_log(dovecot):
    path = os.path.join(dovecot.root, "dovecot.log")
    return open(path, errors="replace").read() if os.path.exists(path) else ""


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
    dovecot = DovecotRig({ANA: ANA_PASSWORD, LUIS: LUIS_PASSWORD}, protocols=("imap", "pop3"))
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
        first_run(run, dovecot, smtp)
        idle_run(run, dovecot)
        kill_run(run, dovecot)
    finally:
        stop_all(smtp, dovecot)


def first_run(run, dovecot, smtp):
    app = run.start("accounts-first")
    started = settle(lambda: app.eval("main", "return !!document.querySelector('[data-getting-started]');"))
    check("a first start without accounts shows the way to add one", started)
    press_when_ready(app, "[data-getting-started] [data-guide-add]", "the guide's add button")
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
    time.sleep(1.5)  # the envelopes' entrance animation ends before the picture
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
    press_when_ready(app, toggle, "mark unread")
    unseen = settle(lambda: "\\Seen" not in dovecot.subjects(ANA, "INBOX").get("Viaje a Lisboa", ["\\Seen"]))
    press_when_ready(app, toggle, "mark read")
    seen = settle(lambda: "\\Seen" in dovecot.subjects(ANA, "INBOX").get("Viaje a Lisboa", []))
    check("marking it unread clears \\Seen on the server, marking it read sets it again", unseen and seen,
          dovecot.subjects(ANA, "INBOX"))

    # Archiving it from the letter moves it on the server.
    press_when_ready(app, "[data-testid=\"letter-actions\"] [data-action=\"archive\"]", "the archive action")
    moved = settle(lambda: "Viaje a Lisboa" in dovecot.subjects(ANA, "Archive")
                   and "Viaje a Lisboa" not in dovecot.subjects(ANA, "INBOX"))
    check("archiving a letter moves it to Archive on the server", moved, server_mail(dovecot))
    stored = settle(lambda: rows(run.db_file, "subject = ? AND folder = 'archive'", ("Viaje a Lisboa",)))
    check("pelmora.db keeps it once, in the archive, read", stored == [("Viaje a Lisboa", "archive", 0, 0)],
          rows(run.db_file, "subject = ?", ("Viaje a Lisboa",)))

    # The copy the move made is the one the next syncs find: nothing new comes.
    record_syncs(app)
    before = sorted(rows(run.db_file))
    first = refresh_and_wait(app)
    second = refresh_and_wait(app)
    after = sorted(rows(run.db_file))
    note("syncs of the two refreshes after the move", [first, second])
    check("after the move the syncs store nothing new", after == before and not duplicated(
        [r[0] for r in after]), (before, after))
    check("the sync after the next one fetches nothing", second and all(s["ok"] and s["count"] == 0 for s in second),
          (first, second))

    # A letter written and sent here: out through aiosmtpd, its copy appended to Sent, and
    # the syncs after it find that copy instead of bringing a second one.
    press_when_ready(app, "[data-new-mail]", "the new letter button")
    wait_for("the compose panel", lambda: app.eval(
        "main", "return !!document.querySelector('[data-testid=\"compose-panel\"]');"), timeout=STATE_WAIT)
    type_into(app, [("[data-testid=\"compose-to\"]", "eva@pelmora.test"),
                    ("[data-testid=\"compose-subject\"]", SENT_SUBJECT),
                    ("[data-testid=\"compose-body\"] textarea", "Hola Eva, te escribo desde Pelmora.")])
    press_when_ready(app, "[data-testid=\"compose-send\"]", "send")
    delivered = settle(lambda: [e for e in smtp.events() if e["event"] == "message"], timeout=60)
    check("sending a letter hands it to the SMTP server, signed in as the account",
          len(delivered) == 1 and delivered[0]["rcpt_tos"] == ["eva@pelmora.test"] and delivered[0]["login"] == ANA
          and SENT_SUBJECT.encode() in base64.b64decode(delivered[0]["data"]), smtp.events())
    appended = settle(lambda: dovecot.subjects(ANA, "Sent").get(SENT_SUBJECT), timeout=60)
    check("its copy is appended to Sent on the server, seen", appended and "\\Seen" in appended,
          dovecot.subjects(ANA, "Sent"))
    before = sorted(rows(run.db_file))
    first = refresh_and_wait(app)
    second = refresh_and_wait(app)
    after = sorted(rows(run.db_file))
    note("syncs of the two refreshes after the send", [first, second])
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
    press_when_ready(app, "[data-app-spine] button[aria-label=\"Ajustes\"]", "the settings button")
    press_when_ready(app, "[data-account-add]", "the add button")
    gone, problems = run_wizard(app, LUIS, "Luis", LUIS_PASSWORD, "pop3",
                                {"pop3": (dovecot.pop3s_port, "tls"), "smtp": (smtp.port, "starttls")})
    check("the wizard adds a POP3 account", gone, problems)
    check("both passwords are in the keyring", keyring_users() == {"account:" + ANA: True, "account:" + LUIS: True},
          list(keyring_users()))
    added = time.time()
    everything = sorted(POP3_SUBJECTS + POP3_FILLERS)
    stored = lambda: sorted(r[0] for r in rows(run.db_file, "account_id = 'acc-2'"))
    filled = settle(lambda: stored() == everything, timeout=110)
    took = time.time() - added
    pop3 = [s for s in syncs(app) if s["cmd"] == "mail_pop3_sync"]
    note("POP3 mailbox of %d filled in s, and its calls" % len(everything), (round(took, 1), pop3))
    check("the POP3 account fills pelmora.db with its %d letters, each once, in back-to-back fetches well "
          "within one 120 s poll" % len(everything), filled and took < 60 and len(pop3) >= 3,
          (round(took, 1), len(stored()), len(set(stored())), pop3))
    bands = app.eval("main", "return window.__bands ?? [];")
    check("the sync band counts the POP3 mailbox filling", any("de %d mensajes" % len(everything) in b for b in bands),
          bands)
    logins = dovecot_log(dovecot).count("pop3-login: Info: Login: user=<%s>" % LUIS)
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
    time.sleep(2.0)  # the watcher's session reaches IDLE
    dovecot.deliver(ANA, "INBOX", raw_message("idle", 200, "Llegó sin pedirlo"))
    arrived = settle(lambda: "Llegó sin pedirlo" in desk_subjects(app), timeout=60)
    took = time.time() - run.started
    check("a message delivered while the program runs appears without a click (IDLE)",
          arrived and took < 110, (took, desk_subjects(app)))
    check("the arrival is stored once", rows(run.db_file, "subject = ?", ("Llegó sin pedirlo",)) ==
          [("Llegó sin pedirlo", "inbox", 1, 0)], rows(run.db_file, "subject = ?", ("Llegó sin pedirlo",)))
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
    db = sqlite3.connect("file:%s?mode=ro" % run.db_file, uri=True, timeout=10)
    try:
        sound = db.execute("PRAGMA integrity_check").fetchone()[0]
    finally:
        db.close()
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
    time.sleep(2.0)
    bulk(dovecot, 0, BULK)
    # The watcher hears the new files; the sync starts and runs for a while.
    wait_for("the bulk sync to start", lambda: any(not s["done"] for s in syncs(app)), timeout=60, step=0.05)
    opened = open_envelope(app, "Acta de la reunión")
    starred = opened and wait_for("the star action", lambda: press(
        app, "[data-testid=\"letter-actions\"] [data-action=\"star\"]"), timeout=STATE_WAIT)
    # The change is handed to the push after the save's debounce; the push waits behind the fetch.
    # Opening the letter queued its read mark first: the kill waits for the star itself.
    deadline = time.time() + 10
    while time.time() < deadline and not star_recorded(run.db_file, "Acta de la reunión"):
        time.sleep(0.05)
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
    time.sleep(2.0)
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
        press_when_ready(app, "[data-app-spine] button[aria-label=\"Ajustes\"]", "the settings button")
        press_when_ready(app, "[data-account-row=\"%s\"] [data-account-remove-open]" % account, "remove " + account)
        press_when_ready(app, "[data-remove-anyway]", "remove anyway")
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


def main():
    program_path, out = sys.argv[1], sys.argv[2]
    if not os.environ.get("PELMORA_KEYRING_SESSION"):
        print("run me through tests/servers/with-keyring", file=sys.stderr)
        return 2
    return run_rig(out, lambda desktop: scenario(desktop, program_path, out), failure_picture="accounts-failure.png")


if __name__ == "__main__":
    sys.exit(main())
