#!/usr/bin/python3
"""Sync to screen: a new account's mail on the desk, timed from the wizard's "Terminar".

The real program (a build with the Testing object: the bench drives the page as the e2e rigs do) on
a private desktop, a loopback Dovecot over TLS whose inbox holds LETTERS letters (5,000), and, in
the same run, the floors for the same folder: one raw `UID FETCH 1:* (BODY.PEEK[])` over TLS, and
mbsync pulling it into an empty Maildir. Printed, in seconds from the click:

- the newest letter drawn on the desk, and the newest 200 stored (what a first sync keeps);
- every letter stored and the desk saying the folder has no more, after pressing
  "Traer más antiguos" until it does;
- a search for the oldest letter's subject answering in the palette.

Run through bench/sync/run [LETTERS] (inside tests/servers/with-keyring).
usage: screen.py PROGRAM OUTDIR [LETTERS]
"""
import datetime
import email.utils
import imaplib
import json
import os
import shutil
import sqlite3
import ssl
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "shell", "e2e"))
import mail_servers  # noqa: E402
from page_actions import press, type_into  # noqa: E402
from pelmora_db import db_path  # noqa: E402
from program_rig import check, launch, run_rig, settle, wait_for  # noqa: E402

ADDRESS = "yo@pelmora.test"
OLDEST = "Feliz cumpleaños, Lucía"
NEWEST = "La última del día"
FIRST_KEPT = 200
# Each wait is a ceiling on a loaded machine, not a measure.
CEILING = 900
WIZARD = "[data-add-account-wizard]"


def letter(key, subject, when, body):
    return ("From: Estudio Contable Ruiz <facturas@estudio.test>\r\nTo: Yo <%s>\r\nSubject: %s\r\nDate: %s\r\n"
            "Message-ID: <%s@origen.test>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
            "Content-Transfer-Encoding: 8bit\r\n\r\n%s"
            % (ADDRESS, subject, email.utils.format_datetime(when), key, body)).encode()


def inbox_letters(count):
    """Oldest first, one an hour back from now; every 17th longer."""
    now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
    out = []
    for n in range(count):
        when = now - datetime.timedelta(hours=count - n)
        body = ("Una línea de texto para que la carta pese algo.\r\n" * (60 if n % 17 == 0 else 4))
        subject = OLDEST if n == 0 else NEWEST if n == count - 1 else "Aviso número %d" % n
        out.append(letter("n-%d" % n, subject, when, body))
    return out


def stored(db_file):
    if not os.path.exists(db_file):
        return 0
    db = sqlite3.connect("file:%s?mode=ro" % db_file, uri=True, timeout=10)
    try:
        return db.execute("SELECT count(*) FROM messages WHERE folder = 'inbox'").fetchone()[0]
    except sqlite3.Error:
        return 0
    finally:
        db.close()


def desk_text(app):
    """The subjects of the envelopes drawn on the desk, one a line."""
    return app.eval("main", "return [...document.querySelectorAll('button.env [data-testid=\"subject\"]')]"
                            ".map((e) => e.textContent).join('\\n');")


def exists(app, selector):
    return app.eval("main", "return !!document.querySelector(%s);" % json.dumps(selector))


def raw_fetch(dovecot):
    """One UID FETCH of every whole letter over TLS: the protocol's floor. Answers (seconds, letters)."""
    context = ssl.create_default_context(cafile=dovecot.ca_file)
    began = time.monotonic()
    imap = imaplib.IMAP4_SSL("127.0.0.1", dovecot.imaps_port, ssl_context=context)
    imap.login(ADDRESS, mail_servers.PASSWORD)
    imap.select("INBOX", readonly=True)
    kind, data = imap.uid("FETCH", "1:*", "(BODY.PEEK[])")
    imap.logout()
    return time.monotonic() - began, sum(1 for d in data if isinstance(d, tuple)) if kind == "OK" else 0


def mbsync(dovecot, folder):
    """mbsync pulling the inbox into an empty Maildir. Answers (seconds, letters)."""
    os.makedirs(os.path.join(folder, "Maildir"))
    with open(os.path.join(folder, "password"), "w") as f:
        f.write(mail_servers.PASSWORD)
    rc = os.path.join(folder, "mbsyncrc")
    with open(rc, "w") as f:
        f.write("FSync no\n\nIMAPAccount bench\nHost localhost\nPort %d\nUser %s\nPassCmd \"cat %s\"\nSSLType IMAPS\n"
                "CertificateFile %s\n\nIMAPStore far\nAccount bench\n\nMaildirStore near\nPath %s/\nInbox %s\n\n"
                "Channel bench\nFar :far:INBOX\nNear :near:\nSync Pull\nCreate Near\nExpunge None\nSyncState *\n"
                % (dovecot.imaps_port, ADDRESS, os.path.join(folder, "password"), dovecot.ca_file,
                   os.path.join(folder, "Maildir"), os.path.join(folder, "Maildir", "INBOX")))
    began = time.monotonic()
    done = subprocess.run(["mbsync", "-q", "-c", rc, "bench"], capture_output=True, timeout=CEILING)
    seconds = time.monotonic() - began
    if done.returncode != 0:
        print("mbsync failed: %s" % done.stderr.decode(errors="replace").strip(), file=sys.stderr)
        return seconds, 0
    inbox = os.path.join(folder, "Maildir", "INBOX")
    return seconds, sum(len(os.listdir(os.path.join(inbox, part))) for part in ("cur", "new"))


def to_step3(app, imaps_port, smtp_port):
    """The wizard's steps 1 and 2 with the loopback servers, the password on step 3."""
    wait_for("the wizard", lambda: exists(app, WIZARD), timeout=120)
    fields = [("email", ADDRESS), ("name", "Yo"), ("fromName", "Yo Mismo")]
    type_into(app, [(WIZARD + " [data-field=\"%s\"] input" % name, value) for name, value in fields
                    if exists(app, WIZARD + " [data-field=\"%s\"] input" % name)])
    press(app, WIZARD + " [data-wizard-next]")
    wait_for("step 2", lambda: exists(app, "[data-wizard-step=\"2\"]"), timeout=120)
    for protocol, (port, security) in {"imap": (imaps_port, "tls"), "smtp": (smtp_port, "starttls")}.items():
        box = WIZARD + " [data-server=\"%s\"]" % protocol
        press(app, box + " [data-value=\"%s\"]" % security)
        type_into(app, [(box + " [data-field=\"%s.host\"] input" % protocol, "127.0.0.1"),
                        (box + " [data-field=\"%s.port\"] input" % protocol, str(port))])
    press(app, WIZARD + " [data-wizard-next]")
    wait_for("step 3", lambda: exists(app, "[data-wizard-step=\"3\"]"), timeout=120)
    type_into(app, [(WIZARD + " [data-field=\"password\"] input", mail_servers.PASSWORD)])


def search_answers(app, word, expected):
    app.eval("main", "document.querySelector('.topsearch__open').click(); return true;")
    wait_for("the search palette", lambda: exists(app, ".pal input"), timeout=60)
    began = time.monotonic()
    app.eval("main", "const i = document.querySelector('.pal input');"
                     "const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
                     "set.call(i, %s); i.dispatchEvent(new Event('input', {bubbles: true})); return true;" % json.dumps(word))
    found = settle(lambda: expected in app.eval("main", "const p = document.querySelector('.pal'); return p ? p.innerText : '';"),
                   120)
    seconds = time.monotonic() - began
    app.eval("main", "document.querySelector('.pal input')?.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}));"
                     "return true;")
    return seconds if found else None


def scenario(desktop, program_path, out, letters):
    dovecot = mail_servers.dovecot(users={ADDRESS: mail_servers.PASSWORD})
    smtp = None
    figures = {}
    try:
        smtp = mail_servers.Smtp(out, dovecot, user=ADDRESS, starttls=True)
        dovecot.seed(ADDRESS, "INBOX", inbox_letters(letters))
        figures["raw UID FETCH 1:* (BODY.PEEK[])"], fetched = raw_fetch(dovecot)
        check("the raw fetch brings every letter", fetched == letters, fetched)
        peer = os.path.join(out, "mbsync")
        shutil.rmtree(peer, ignore_errors=True)
        figures["mbsync"], pulled = mbsync(dovecot, peer)
        check("mbsync pulls every letter", pulled == letters, pulled)

        config_home = os.path.join(desktop.root, "sync-config")
        os.makedirs(config_home, mode=0o700)
        env = dict(desktop.env, XDG_CONFIG_HOME=config_home, SSL_CERT_FILE=dovecot.ca_file)
        env.pop("SSL_CERT_DIR", None)
        db_file = db_path(config_home)
        desktop.start_services(host=True)
        _, app = launch(desktop, program_path, "sync-screen", env=env)
        wait_for("the first-run page", lambda: exists(app, "[data-getting-started]"), timeout=120)
        press(app, "[data-getting-started] [data-guide-add]")
        to_step3(app, dovecot.imaps_port, smtp.port)

        clicked = time.monotonic()
        press(app, WIZARD + " [data-wizard-finish]")
        ended = lambda: app.eval("main", "return !document.querySelector(%s) ? 'gone' : "
                                         "document.querySelector('[data-wizard-failed]') ? 'failed' : null;" % json.dumps(WIZARD))
        if settle(ended, CEILING) == "failed":
            # A server the finishing test did not sign in to: saved anyway with a second press, as a user may.
            failed = app.eval("main", "return document.querySelector(%s)?.textContent ?? '';" % json.dumps(WIZARD))
            print("the wizard's test at finishing failed: %s" % failed, file=sys.stderr)
            press(app, WIZARD + " [data-wizard-finish]")
        gone = settle(lambda: not exists(app, WIZARD), CEILING)
        check("the wizard finishes", gone, desk_text(app) if not gone else "")
        press(app, "[data-spine=\"folder-inbox\"]")
        newest = settle(lambda: NEWEST in desk_text(app), CEILING)
        figures["newest letter drawn on the desk"] = time.monotonic() - clicked if newest else None
        kept = settle(lambda: stored(db_file) >= min(FIRST_KEPT, letters), CEILING)
        figures["newest %d stored" % FIRST_KEPT] = time.monotonic() - clicked if kept else None

        presses = 0
        offered = settle(lambda: exists(app, "[data-older-done]") or exists(app, "[data-desk-older] button"), 120)
        check("the desk offers \"Traer más antiguos\" or says the folder is done", offered)
        while offered and presses < letters // 50 + 10 and not exists(app, "[data-older-done]"):
            if app.eval("main", "const b = document.querySelector('[data-desk-older] button');"
                                "if (!b || b.disabled) return false; b.click(); return true;"):
                presses += 1
            if not settle(lambda: exists(app, "[data-older-done]") or exists(app, "[data-desk-older] button:not([disabled])"),
                          CEILING):
                break
        every = offered and settle(lambda: stored(db_file) == letters, CEILING)
        figures["every letter stored, the folder done (%d presses)" % presses] = time.monotonic() - clicked if every else None
        check("every letter of the inbox is stored", every, stored(db_file))

        if every:
            figures["a search for the oldest letter answering"] = search_answers(app, "cumpleanos", OLDEST)
        else:  # without the older mail, a search over what the first sync kept
            figures["a search for the newest letter answering"] = search_answers(app, "ultima", NEWEST)
    finally:
        mail_servers.stop_all(smtp, dovecot)
        report(figures, letters)


def report(figures, letters):
    """The figures taken so far: a run that fails part way still shows what it measured."""
    print("sync to screen, %d letters (seconds; the program's from the wizard's \"Terminar\")" % letters)
    print("| measure | seconds |")
    print("|---|---:|")
    for name, value in figures.items():
        print("| %s | %s |" % (name, "-" if value is None else "%.2f" % value))
    first = figures.get("newest letter drawn on the desk")
    everything = next((v for k, v in figures.items() if k.startswith("every letter")), None)
    if first is not None:
        print("aim: the newest on screen within 1.5 s of the click: %.2f s" % first)
    if everything is not None and figures.get("mbsync"):
        print("aim: everything within 1.5x mbsync's time: %.2fx" % (everything / figures["mbsync"]))


def main():
    program_path, out = sys.argv[1], sys.argv[2]
    letters = int(sys.argv[3]) if len(sys.argv) > 3 else 5000
    if not os.environ.get("PELMORA_KEYRING_SESSION"):
        print("run me through tests/servers/with-keyring (bench/sync/run does)", file=sys.stderr)
        return 2
    return run_rig(out, lambda desktop: scenario(desktop, program_path, out, letters), failure_picture="sync-failure.png")


if __name__ == "__main__":
    sys.exit(main())
