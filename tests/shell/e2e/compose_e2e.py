#!/usr/bin/python3
"""Writing letters end to end in the real program on a private desktop: an IMAP + SMTP
account on loopback Dovecot and aiosmtpd, its password in the keyring, letters written
through the page's compose window, and the compose window's close request.
Run me inside tests/servers/with-keyring (it gives the session bus and the keyring).

usage: compose_e2e.py PROGRAM OUTDIR SQL-BRIDGE
"""
import base64
import contextlib
import email
import email.policy
import imaplib
import json
import os
import ssl
import sys
import urllib.parse

import mail_servers
from page_actions import TYPE, press, type_into
from pelmora_db import db_path, query, stored_messages
from program_rig import (check, launch, pelmora_windows, run_rig, seed_profile, selected, settle, wait_for,
                         x_window_sized, xdo)

HERE = os.path.dirname(os.path.abspath(__file__))
SEED = os.path.join(HERE, "seed_account.ts")
ADDRESS = "pelmora@pelmora.test"
REJECTED = "rechazo@destino.test"

# A 2x2 PNG and a one-page PDF, small enough to travel inside a page script.
PNG = base64.b64decode("iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP4z8AARAwQCgAf7gP9i18U1AAAAABJRU5ErkJggg==")
PDF = (b"%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj 2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj "
       b"3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 60 60]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n")

# Page helpers, prefixed to the scripts run in a compose window.
PAGE = TYPE + r"""
const q = (sel) => document.querySelector(sel);
const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
"""


def seed(desktop, bridge_path, imaps_port, smtps_port):
    seed_profile(desktop, SEED, bridge_path, imaps_port, smtps_port)
    return db_path(desktop.env["XDG_CONFIG_HOME"])


def imap_folder(ca, port, folder):
    """[(flags, message)] of one folder on the Dovecot, read with imaplib on loopback."""
    client = imaplib.IMAP4_SSL("127.0.0.1", port, ssl_context=ssl.create_default_context(cafile=ca))
    try:
        client.login(mail_servers.USER, mail_servers.PASSWORD)
        client.select('"%s"' % folder, readonly=True)
        _, ids = client.search(None, "ALL")
        out = []
        for n in ids[0].split():
            _, data = client.fetch(n, "(FLAGS RFC822)")
            flags = imaplib.ParseFlags(data[0][0])
            out.append(([f.decode() for f in flags], email.message_from_bytes(data[0][1], policy=email.policy.default)))
        return out
    finally:
        client.logout()


def open_compose(app, label, url):
    """Opens a compose window the way the page does (same arguments as openComposeWindow)."""
    answer = app.call("main", "window:create", {
        "label": label, "url": url, "title": "Pelmora", "width": 760, "height": 880, "minWidth": 420,
        "minHeight": 460, "resizable": True, "decorations": False, "transparent": True, "focus": True})
    if not answer.get("ok"):
        raise RuntimeError("compose window not created: %r" % answer)
    app.wait_loaded(label)
    wait_for(label + " panel", lambda: app.eval(label, "return !!document.querySelector('[data-testid=compose-send]')"),
             timeout=60)


def press_alt_f4(desktop, xid):
    """The window manager's close (WM_DELETE_WINDOW), as the user's Alt+F4."""
    xdo(desktop.env, "windowactivate", "--sync", xid)
    # Sent through XTEST, not to the window: the window manager holds the Alt+F4 binding.
    xdo(desktop.env, "key", "alt+F4")


def run_close_veto(desktop, app):
    open_compose(app, "compose-new", "index.html?compose=new&account=acc-imap")
    xid = wait_for("compose window 760 x 880 on the screen", lambda: x_window_sized(desktop.env, 760, 880))
    check("a compose window opens 760 x 880", bool(xid), xid)
    answer = app.call("compose-new", "window:start_resize_dragging", {"direction": "SouthEast"})
    check("a compose window may start the frameless resize", answer.get("ok") is True, answer)
    check("the compose window shows its resize grips",
          app.eval("compose-new", "return document.querySelectorAll('[data-grip]').length") == 8)

    app.eval("compose-new", PAGE + "type(q('[data-testid=compose-subject]'), 'Sin terminar'); return true;")
    app.record_events("compose-new")
    app.record_events("main")
    press_alt_f4(desktop, xid)
    asked = settle(lambda: app.eval("compose-new", "return !!document.querySelector('[data-testid=compose-close-dialog]')"))
    check("closing a compose window with unsaved text asks first", asked and "compose-new" in app.windows(),
          app.windows().keys())
    events = [e.get("event") for e in app.seen("compose-new")]
    check("the close request reaches that compose window", "window:close-requested" in events, events)
    check("and no other window", "window:close-requested" not in [e.get("event") for e in app.seen("main")])
    press(app, "[data-testid=compose-close-dialog] button", "Descartar y cerrar", label="compose-new")
    gone = settle(lambda: "compose-new" not in app.windows())
    check("discarding in the dialog closes the window without asking again", gone, app.windows().keys())

    open_compose(app, "compose-new", "index.html?compose=new&account=acc-imap")
    xid = wait_for("empty compose window", lambda: x_window_sized(desktop.env, 760, 880))
    press_alt_f4(desktop, xid)
    check("an empty compose window closes at once", settle(lambda: "compose-new" not in app.windows()),
          app.windows().keys())


def run_drag_payload(app):
    open_compose(app, "compose-new", "index.html?compose=new&account=acc-imap")
    kind = "application/x-pelmora-attachment"
    data = json.dumps({"id": "a1", "name": "plano.pdf", "size": 10, "kind": "pdf"})
    put = app.call("main", "window:drag_payload_set", {"type": kind, "data": data})
    first = app.call("compose-new", "window:drag_payload_take", {"type": kind})
    second = app.call("compose-new", "window:drag_payload_take", {"type": kind})
    check("an attachment dragged in one window is taken once in another", put.get("ok") and
          first == {"ok": True, "value": data} and second == {"ok": True, "value": None}, (put, first, second))
    app.post("compose-new", "window:close")
    settle(lambda: "compose-new" not in app.windows())


def write_letter(app, label, to, bcc, subject, with_files):
    script = PAGE + """
    type(q('[data-testid=compose-to]'), %s);
    q('.compose-copies')?.click();
    await new Promise((r) => setTimeout(r, 50));
    if (%s) type(q('[data-testid=compose-bcc]'), %s);
    type(q('[data-testid=compose-subject]'), %s);
    type(q('[data-testid=compose-body] textarea'), 'Adjunto el plano y una foto.\\nUn saludo.');
    if (%s) {
      const dt = new DataTransfer();
      dt.items.add(new File([bytes(%s)], 'foto.png', { type: 'image/png' }));
      dt.items.add(new File([bytes(%s)], 'plano.pdf', { type: 'application/pdf' }));
      q('[data-testid=compose-panel]').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }
    return true;
    """ % (json.dumps(to), json.dumps(bool(bcc)), json.dumps(bcc or ""), json.dumps(subject), json.dumps(with_files),
           json.dumps(base64.b64encode(PNG).decode()), json.dumps(base64.b64encode(PDF).decode()))
    app.eval(label, script)
    if with_files:
        attached = settle(lambda: app.eval(label, "return document.body.innerText.includes('plano.pdf') && "
                                                  "document.body.innerText.includes('foto.png')"))
        check("the picture and the PDF are attached in the compose window", attached)
    press(app, "[data-testid=compose-send]", label=label)


def run_send(desktop, app, smtp, dovecot, ca, db_file):
    open_compose(app, "compose-new", "index.html?compose=new&account=acc-imap")
    subject = "Plano de la obra"
    write_letter(app, "compose-new", "ana@destino.test, luis@destino.test", "oculto@destino.test", subject, True)
    sent = settle(lambda: [m for m in smtp.messages() if subject.encode() in base64.b64decode(m["data"])], 60)
    check("the letter reaches the SMTP server", bool(sent), smtp.events()[-5:])
    if not sent:
        return
    got = sent[0]
    raw = base64.b64decode(got["data"])
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    check("RCPT for both recipients and the Bcc", sorted(got["rcpt_tos"]) == [
        "ana@destino.test", "luis@destino.test", "oculto@destino.test"], got["rcpt_tos"])
    check("no Bcc header leaves", msg["Bcc"] is None and b"oculto@destino.test" not in raw)
    check("signed in as the account, from its address", got["login"] == mail_servers.USER
          and got["mail_from"] == ADDRESS, (got["login"], got["mail_from"]))
    parts = {p.get_filename(): p for p in msg.iter_attachments()}
    check("the picture and the PDF travel with their bytes",
          parts.get("foto.png") is not None and parts["foto.png"].get_content() == PNG
          and parts.get("plano.pdf") is not None and parts["plano.pdf"].get_content() == PDF, list(parts))
    check("the compose window closes after sending", settle(lambda: "compose-new" not in app.windows()))

    in_sent = settle(lambda: [f for f, m in imap_folder(ca, dovecot.imaps_port, "Sent") if m["Subject"] == subject], 90)
    check("the letter appears in Sent on the server, seen", bool(in_sent) and "\\Seen" in in_sent[0], in_sent)
    desk = settle(lambda: stored_messages(db_file).get(subject, {}).get("folder") == "sent")
    check("the desk shows it as sent", desk, stored_messages(db_file).get(subject))


def run_rejected(app, smtp, db_file):
    open_compose(app, "compose-new", "index.html?compose=new&account=acc-imap")
    subject = "Carta rechazada"
    write_letter(app, "compose-new", REJECTED, None, subject, False)
    stored = settle(lambda: (lambda m: m if m.get("folder") == "outbox" and m.get("sendError") == "rejected" and m.get("sendAfter") else None)(
        stored_messages(db_file).get(subject, {})), 60)
    check("a 550 leaves the letter in the outbox, rejected, with its next attempt", bool(stored), stored_messages(db_file).get(subject))
    if not stored:
        return
    letter = open_letter(app, stored["id"])
    panel = settle(lambda: app.eval(letter, "const p = document.querySelector('[data-testid=letter-send-error]');"
                                            "return p ? p.innerText : null;"))
    check("the letter on the desk says \"El servidor rechazó el mensaje.\" and when it tries again",
          bool(panel) and "El servidor rechazó el mensaje." in panel and "—" not in panel, panel)
    app.post(letter, "window:close")
    settle(lambda: letter not in app.windows())


def open_letter(app, message_id):
    """Opens a letter window the way the page does; answers its label."""
    label = "letter-" + message_id
    answer = app.call("main", "window:create", {
        "label": label, "url": "index.html?letter=" + urllib.parse.quote(message_id, safe=""), "title": "Pelmora",
        "width": 720, "height": 820, "minWidth": 380, "minHeight": 420, "decorations": False, "transparent": True})
    if not answer.get("ok"):
        raise RuntimeError("letter window not created: %r" % answer)
    app.wait_loaded(label)
    return label


PICTURE_LETTER = (
    "From: Eva <eva@origen.test>\r\nTo: Yo <pelmora@pelmora.test>\r\nSubject: Fotos del viaje\r\n"
    "Date: Mon, 14 Dec 2026 10:00:00 +0000\r\nMessage-ID: <carta-1@origen.test>\r\n"
    "References: <hilo-0@origen.test>\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/related; boundary=\"b1\"\r\n\r\n"
    "--b1\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
    "<p>Mira <b>la foto</b> del <i>faro</i>:</p><p><img src=\"cid:foto1@origen.test\" alt=\"foto\"></p>\r\n"
    "--b1\r\nContent-Type: image/png\r\nContent-ID: <foto1@origen.test>\r\nContent-Transfer-Encoding: base64\r\n"
    "Content-Disposition: inline; filename=\"foto1.png\"\r\n\r\n%s\r\n--b1--\r\n"
    % base64.b64encode(PNG).decode()).encode()


def run_reply(app, smtp, db_file):
    row = settle(lambda: (lambda m: m if m.get("folder") == "inbox" else None)(
        stored_messages(db_file).get("Fotos del viaje", {})), 90)
    check("the letter with a picture arrives on the desk from the IMAP server", bool(row), row)
    if not row:
        return
    letter = open_letter(app, row["id"])
    wait_for("reply button", lambda: app.eval(letter, "return !!document.querySelector('button[data-action=reply]')"),
             timeout=60)
    press(app, "button[data-action=reply]", label=letter)
    label = "compose-reply-%s-reply" % row["id"]
    opened = settle(lambda: label in app.windows(), 60)
    check("the reply opens in a compose window", opened, list(app.windows()))
    if not opened:
        return
    app.wait_loaded(label)
    press(app, "[data-testid=compose-send]", label=label)
    sent = settle(lambda: [m for m in smtp.messages() if b"Fotos del viaje" in base64.b64decode(m["data"])
                           and m["rcpt_tos"] == ["eva@origen.test"]], 60)
    check("the reply reaches the SMTP server", bool(sent), smtp.events()[-3:])
    if not sent:
        return
    msg = email.message_from_bytes(base64.b64decode(sent[0]["data"]), policy=email.policy.default)
    # The chain is the parent's own References followed by the parent.
    check("the reply keeps In-Reply-To and References", msg["In-Reply-To"] == "<carta-1@origen.test>"
          and (msg["References"] or "").split() == ["<hilo-0@origen.test>", "<carta-1@origen.test>"],
          (msg["In-Reply-To"], msg["References"]))
    pictures = [p for p in msg.walk() if p.get_content_type() == "image/png"]
    html = next((p.get_content() for p in msg.walk() if p.get_content_type() == "text/html"), "")
    cids = [(p["Content-ID"] or "").strip("<>") for p in pictures]
    check("the quoted picture travels with the reply", any(p.get_content() == PNG for p in pictures)
          and any(c and ("cid:" + c) in html for c in cids), (cids, html[:300]))
    quote = html[html.find("<blockquote"):]
    check("the reply quotes the letter's formatting and its picture inside the quote",
          "<b>la foto</b>" in quote and "<i>faro</i>" in quote and any(c and ("cid:" + c) in quote for c in cids),
          html[:600])


PLANS_LETTER = (
    "From: Eva <eva@origen.test>\r\nTo: Yo <pelmora@pelmora.test>\r\nSubject: Planos para revisar\r\n"
    "Date: Mon, 14 Dec 2026 11:00:00 +0000\r\nMessage-ID: <planos-1@origen.test>\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"b2\"\r\n\r\n"
    "--b2\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nVan los planos.\r\n"
    "--b2\r\nContent-Type: application/pdf; name=\"planta.pdf\"\r\nContent-Transfer-Encoding: base64\r\n"
    "Content-Disposition: attachment; filename=\"planta.pdf\"\r\n\r\n%s\r\n--b2--\r\n"
    % base64.b64encode(PDF).decode()).encode()

TOO_BIG_TOAST = "El archivo pasa los 25 MB: entra al borrador, pero todavía no puede viajar"


def chooser_windows(env):
    """The visible X windows that are not the program's own (a file chooser it opened)."""
    return set(xdo(env, "search", "--onlyvisible", "--name", ".").stdout.split()) - set(pelmora_windows(env))


def pick_file(desktop, app, label, path, button="Adjuntar un archivo"):
    """The compose window's paperclip, then GTK's file chooser answered as a user does: the path
    typed into its location field and Enter."""
    before = chooser_windows(desktop.env)
    press(app, "button[aria-label]", button, label=label, later=True)
    dialog = wait_for("the file chooser", lambda: sorted(chooser_windows(desktop.env) - before), timeout=60)[0]

    # The chooser completes names while they are typed and may take a key meant for the path: when
    # Enter does not close it, the location field is selected whole and the path typed again.
    def taken():
        if dialog not in chooser_windows(desktop.env):
            return True
        xdo(desktop.env, "windowactivate", "--sync", dialog)
        xdo(desktop.env, "key", "--clearmodifiers", "ctrl+l")
        xdo(desktop.env, "key", "--clearmodifiers", "ctrl+a")
        xdo(desktop.env, "type", "--delay", "40", path)
        xdo(desktop.env, "key", "Return")
        return settle(lambda: dialog not in chooser_windows(desktop.env), 10)
    wait_for("the file chooser closed", taken, timeout=120)


def toasts(app, label):
    """The texts of the toasts a window shows now."""
    return app.eval(label, "return [...document.querySelectorAll('[data-sonner-toast]')].map((t) => t.innerText);")


def chips(app, label):
    """[(name, dashed)] of the compose window's attachments."""
    return app.eval(label, "return [...document.querySelectorAll('[data-testid=compose-attachments] li')].map((li) =>"
                           " [li.querySelector('.compose-attachment-name').textContent, li.classList.contains('is-too-big')]);")


def remove_chip(app, label, name):
    return app.eval(label, "const li = [...document.querySelectorAll('[data-testid=compose-attachments] li')].find((li) =>"
                           " li.querySelector('.compose-attachment-name').textContent === %s);"
                           " if (!li) return false; li.querySelector('button').click(); return true;" % json.dumps(name))


def sent_with(smtp, subject):
    return [email.message_from_bytes(base64.b64decode(m["data"]), policy=email.policy.default) for m in smtp.messages()
            if subject.encode() in base64.b64decode(m["data"])]


def files_of(msg):
    return {p.get_filename(): p.get_content() for p in msg.iter_attachments()}


def run_too_big(desktop, app, smtp, db_file):
    home = desktop.env["HOME"]
    big, small = os.path.join(home, "video-obra.mp4"), os.path.join(home, "plano.pdf")
    with open(big, "wb") as f:
        f.truncate(30 * 1024 * 1024)
    with open(small, "wb") as f:
        f.write(PDF)
    label, subject = "compose-new", "Video de la obra"
    open_compose(app, label, "index.html?compose=new&account=acc-imap")
    type_into(app, [("[data-testid=compose-to]", "ana@destino.test"), ("[data-testid=compose-subject]", subject)], label)
    pick_file(desktop, app, label, big)
    told = settle(lambda: [t for t in toasts(app, label) if TOO_BIG_TOAST in t and "video-obra.mp4" in t])
    check("a 30 MB file picked in the file chooser says at once that it cannot travel", told, toasts(app, label))
    check("and stays in the letter, marked", chips(app, label) == [["video-obra.mp4", True]], chips(app, label))

    press(app, "[data-testid=compose-send]", label=label)
    refused = settle(lambda: [t for t in toasts(app, label) if "Este correo no puede salir" in t and "video-obra.mp4" in t])
    check("\"Sellar y enviar\" refuses a letter that cannot go and says which file", refused, toasts(app, label))
    check("the window stays open with the letter, ready to send again", label in app.windows()
          and settle(lambda: app.eval(label, "return !document.querySelector('[data-testid=compose-send]').disabled"))
          and chips(app, label) == [["video-obra.mp4", True]])
    check("nothing went to the outbox", subject not in stored_messages(db_file), stored_messages(db_file).get(subject))

    check("the big file can be taken out", remove_chip(app, label, "video-obra.mp4"))
    pick_file(desktop, app, label, small)
    check("a file picked again enters with its bytes", settle(lambda: chips(app, label) == [["plano.pdf", False]]),
          chips(app, label))
    press(app, "[data-testid=compose-send]", label=label)
    sent = settle(lambda: sent_with(smtp, subject), 60)
    check("the mended letter reaches the SMTP server once, with the picked file's bytes only",
          len(sent) == 1 and files_of(sent[0]) == {"plano.pdf": PDF}, [files_of(m).keys() for m in sent])
    check("and its window closes", settle(lambda: label not in app.windows()))


def run_mend_outbox(desktop, app, smtp, db_file):
    row = settle(lambda: (lambda m: m if m.get("folder") == "inbox" else None)(
        stored_messages(db_file).get("Planos para revisar", {})), 90)
    parts = row and query(db_file, "SELECT id, name, size, kind FROM attachments WHERE message_id = ?", (row["id"],))
    check("the letter with a PDF arrives on the desk from the IMAP server", bool(parts), (row, parts))
    if not parts:
        return
    part = dict(zip(("id", "name", "size", "kind"), parts[0]))
    # A letter's attachment dropped on compose from another window comes through the shell's carrier;
    # never opened, its bytes are not in the cache, so the letter cannot leave as it is.
    label, subject = "compose-new", "Los planos, reenviados"
    open_compose(app, label, "index.html?compose=new&account=acc-imap")
    app.call("main", "window:drag_payload_set", {"type": "application/x-pelmora-attachment", "data": json.dumps(
        {"id": part["id"], "name": part["name"], "size": part["size"], "kind": part["kind"]})})
    app.eval(label, "document.querySelector('[data-testid=compose-panel]').dispatchEvent(new DragEvent('drop',"
                    " { dataTransfer: new DataTransfer(), bubbles: true, cancelable: true })); return true;")
    check("the dropped attachment is in the letter", settle(lambda: chips(app, label) == [["planta.pdf", False]]),
          chips(app, label))
    type_into(app, [("[data-testid=compose-to]", "luis@destino.test"), ("[data-testid=compose-subject]", subject)], label)
    press(app, "[data-testid=compose-send]", label=label)
    stuck = settle(lambda: (lambda m: m if m.get("folder") == "outbox" and m.get("sendError") == "attachments" else None)(
        stored_messages(db_file).get(subject, {})), 60)
    check("a letter whose file is missing waits in the outbox with \"attachments\"", bool(stuck),
          stored_messages(db_file).get(subject))
    settle(lambda: label not in app.windows())
    if not stuck:
        return

    letter = open_letter(app, stuck["id"])
    press(app, "[data-action=mend-outbox]", label=letter)
    mend = "compose-" + stuck["id"]
    opened = settle(lambda: mend in app.windows(), 60)
    check("\"Abrir para corregir\" opens the letter in a compose window", opened, list(app.windows()))
    if not opened:
        return
    app.wait_loaded(mend)
    check("with its attachment", settle(lambda: chips(app, mend) == [["planta.pdf", False]]), chips(app, mend))
    check("the letter went back to the drafts",
          settle(lambda: stored_messages(db_file).get(subject, {}).get("folder") == "drafts"),
          stored_messages(db_file).get(subject))
    check("the file can be taken out", remove_chip(app, mend, "planta.pdf"))
    again = os.path.join(desktop.env["HOME"], "plano-corregido.pdf")
    with open(again, "wb") as f:
        f.write(PDF)
    pick_file(desktop, app, mend, again)
    check("and picked again from disk", settle(lambda: chips(app, mend) == [["plano-corregido.pdf", False]]),
          chips(app, mend))
    press(app, "[data-testid=compose-send]", label=mend)
    sent = settle(lambda: sent_with(smtp, subject), 60)
    check("the mended letter reaches the SMTP server with the file's bytes",
          len(sent) == 1 and files_of(sent[0]) == {"plano-corregido.pdf": PDF}
          and [a.addr_spec for a in sent[0]["To"].addresses] == ["luis@destino.test"],
          [(m["To"], files_of(m).keys()) for m in sent])
    check("it leaves the outbox for Sent", settle(lambda: stored_messages(db_file).get(subject, {}).get("folder") == "sent"),
          stored_messages(db_file).get(subject))


@contextlib.contextmanager
def signed_in(desktop, program_path, bridge_path, tag, letter, reject=(), more=()):
    """The program with the IMAP + SMTP account seed_account.ts writes, signed in, on loopback
    Dovecot (`letter`, then `more`, delivered to its inbox) and aiosmtpd (`reject` refused at RCPT);
    yields (app, smtp, dovecot, pelmora.db) and stops the servers after."""
    dovecot = mail_servers.dovecot()
    smtp = None
    try:
        smtp = mail_servers.Smtp(desktop.out, dovecot, reject=reject)
        for each in (letter, *more):
            dovecot.deliver(mail_servers.USER, "INBOX", each)
        desktop.env["SSL_CERT_FILE"] = dovecot.ca_file
        db_file = seed(desktop, bridge_path, dovecot.imaps_port, smtp.port)
        desktop.start_services(host=True)
        _, app = launch(desktop, program_path, tag)
        app.sign_in(ADDRESS, mail_servers.PASSWORD)
        yield app, smtp, dovecot, db_file
    finally:
        mail_servers.stop_all(smtp, dovecot)


def scenarios(desktop, program_path, bridge_path):
    with signed_in(desktop, program_path, bridge_path, "compose", PICTURE_LETTER, reject=[REJECTED],
                   more=[PLANS_LETTER]) as (
            app, smtp, dovecot, db_file):
        for step in selected({
            "close_veto": lambda: run_close_veto(desktop, app),
            "drag_payload": lambda: run_drag_payload(app),
            "send": lambda: run_send(desktop, app, smtp, dovecot, dovecot.ca_file, db_file),
            "rejected": lambda: run_rejected(app, smtp, db_file),
            "reply": lambda: run_reply(app, smtp, db_file),
            "too_big": lambda: run_too_big(desktop, app, smtp, db_file),
            "mend_outbox": lambda: run_mend_outbox(desktop, app, smtp, db_file),
        }):
            step()


def main():
    program_path, out, bridge_path = sys.argv[1], sys.argv[2], sys.argv[3]
    return run_rig(out, lambda desktop: scenarios(desktop, program_path, bridge_path), failure_picture="compose-failure.png")


if __name__ == "__main__":
    sys.exit(main())
