#!/usr/bin/python3
"""The mail views end to end in the real program on a private desktop, against a loopback
Dovecot whose inbox holds more letters than a first sync keeps: the desk's button brings the
older ones part by part until it says the folder has no more, an old letter is then found by a
search typed without its accent, a plain-text letter shows its paragraphs, an envelope's link chip
reaches the system's browser, a timeline attachment opens through the risk gate (a disguised
program does not), the message menu saves and edits the sender's contact, and the contacts page
carries its menu. A stamp made from a letter ("Pegarla a los que coincidan") marks the sender's
other letters; the Sent view names whom the user wrote to and shows none of it unread; a reply's
To keeps the sender's name.
Run me inside tests/servers/with-keyring (it gives the session bus and the keyring).

usage: mail_views_e2e.py PROGRAM OUTDIR SQL-BRIDGE
"""
import datetime
import email.message
import email.policy
import email.utils
import json
import os
import sqlite3
import sys
import time

import mail_servers
from page_actions import TYPE, press, still
from pelmora_db import query, stored_messages
from program_rig import APP, check, launch, run_rig, seed_profile, selected, settle, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
SEED = os.path.join(HERE, "seed_mailviews.ts")
ADDRESS = "pelmora@pelmora.test"
# More than the newest 200 that a first sync keeps, and more than one part of older mail.
LETTERS = 330
OLD = "Feliz cumpleaños, Lucía"
PLAIN = "La factura de noviembre"
PLAIN_BODY = "Hola Lucía,\r\n\r\nTe adjuntamos la factura de noviembre.\r\nVence el día 20.\r\n\r\nSaludos,\r\nEstudio Contable Ruiz\r\n"
LINKED = "El enlace de la obra"
LINK = "https://planos.example.test/obra/42"
FILES = "Planos de la obra"
PDF = b"%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n"
SENDER = "Estudio Contable Ruiz"


SENT = "Presupuesto para la oficina"


def sent_letter():
    """Written by the user elsewhere and left on the server's Sent without the seen flag."""
    when = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0) - datetime.timedelta(hours=2)
    return ("From: Yo Pruebas <%s>\r\nTo: \"Ana P\u00e9rez\" <ana@destino.test>\r\nCc: Bea <bea@destino.test>\r\n"
            "Subject: %s\r\nDate: %s\r\nMessage-ID: <sent-1@pelmora.test>\r\nMIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\nVa el presupuesto.\r\n"
            % (ADDRESS, SENT, email.utils.format_datetime(when))).encode()


def letter(key, subject, when, body="Hola.\r\n"):
    return ("From: Estudio Contable Ruiz <facturas@estudio.test>\r\nTo: Yo <%s>\r\nSubject: %s\r\nDate: %s\r\n"
            "Message-ID: <%s@origen.test>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
            "Content-Transfer-Encoding: 8bit\r\n\r\n%s"
            % (ADDRESS, subject, email.utils.format_datetime(when), key, body)).encode()


def with_files(key, subject, when):
    """A letter with a PDF and a program disguised as one."""
    msg = email.message.EmailMessage()
    msg["From"] = "%s <facturas@estudio.test>" % SENDER
    msg["To"] = "Yo <%s>" % ADDRESS
    msg["Subject"] = subject
    msg["Date"] = email.utils.format_datetime(when)
    msg["Message-ID"] = "<%s@origen.test>" % key
    msg.set_content("Hola,\n\nVan los planos adjuntos.\n")
    msg.add_attachment(PDF, maintype="application", subtype="pdf", filename="plano.pdf")
    msg.add_attachment(b"MZ\x90\x00", maintype="application", subtype="octet-stream", filename="factura.pdf.exe")
    return msg.as_bytes(policy=email.policy.SMTP)


def inbox_letters():
    """Oldest first, one a day back from now: the birthday letter is the oldest of all."""
    now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
    out = []
    for n in range(LETTERS):
        when = now - datetime.timedelta(days=LETTERS - n, hours=1)
        if n == 0:
            out.append(letter("old-0", OLD, when))
        elif n == LETTERS - 1:
            out.append(letter("plain-1", PLAIN, now - datetime.timedelta(minutes=5), PLAIN_BODY))
        elif n == LETTERS - 2:
            out.append(letter("link-1", LINKED, now - datetime.timedelta(minutes=8), "Hola,\r\n\r\nEstá todo en %s\r\n" % LINK))
        elif n == LETTERS - 3:
            out.append(with_files("files-1", FILES, now - datetime.timedelta(minutes=11)))
        else:
            out.append(letter("n-%d" % n, "Aviso número %d" % n, when))
    return out


def stored_count(db_file):
    db = sqlite3.connect("file:%s?mode=ro" % db_file, uri=True, timeout=10)
    try:
        return db.execute("SELECT count(*) FROM messages WHERE folder = 'inbox'").fetchone()[0]
    finally:
        db.close()


def click(app, selector, text=None):
    return app.eval("main", "const el = [...document.querySelectorAll(%s)].find((e) => %s === null || "
                            "e.textContent.trim() === %s || e.getAttribute('aria-label') === %s);"
                            "if (!el || el.disabled) return false; setTimeout(() => el.click(), 0); return true;"
                    % (json.dumps(selector), json.dumps(text), json.dumps(text), json.dumps(text)))


def exists(app, selector):
    return app.eval("main", "return !!document.querySelector(%s);" % json.dumps(selector))


def run_older(desktop, app, db_file):
    first = settle(lambda: (lambda n: n if n >= 200 else None)(stored_count(db_file)), 120)
    check("a first sync keeps the newest 200 letters of the inbox", first == 200, first)
    shown = settle(lambda: exists(app, "[data-desk-older] button"), 60)
    check("the desk offers to bring older mail from the server", shown)
    desktop.screenshot("older-button.png")
    presses = 0
    while presses < 10 and not exists(app, "[data-older-done]"):
        if click(app, "[data-desk-older] button"):
            presses += 1
            # the button is disabled while the part is on its way, and comes back after it
            settle(lambda: exists(app, "[data-older-done]") or exists(app, "[data-desk-older] button:not([disabled])"), 120)
        else:
            time.sleep(0.2)
    done = app.eval("main", "const e = document.querySelector('[data-older-done]'); return e ? e.textContent : null;")
    check("paging back ends with \"No hay más correo en esta carpeta\"", done == "No hay más correo en esta carpeta", done)
    # The last part is saved a moment after the page draws it.
    count = settle(lambda: (lambda n: n if n == LETTERS else None)(stored_count(db_file)), 60) or stored_count(db_file)
    check("every letter of the server's inbox is now in pelmora.db (%d presses)" % presses, count == LETTERS, count)
    # the line stands under the periods: the desk scrolled to its end, in Night and in Daylight
    app.eval("main", "const s = document.querySelector('[data-desk-scroll]'); s.scrollTop = s.scrollHeight; return true;")
    settle(lambda: app.eval("main", "const e = document.querySelector('[data-older-done]'); if (!e) return false;"
                                    "const r = e.getBoundingClientRect(); return r.top > 0 && r.bottom < innerHeight;"), 20)
    # the periods at the end are drawn in place of their spacers once the scroll is followed
    last = settle(lambda: app.eval("main", "return [...document.querySelectorAll('[data-period]')].some((el) => {"
                                           "const r = el.getBoundingClientRect();"
                                           "return r.bottom > 0 && r.top < innerHeight && el.innerText.includes(%s); });"
                                           % json.dumps(OLD)), 20)
    check("scrolled to its end, the desk draws the oldest letter's period in sight", last)
    still(app)  # the envelopes' entrance ends before the picture
    desktop.screenshot("older-done-night.png")
    click(app, "button", "Tema")
    time.sleep(0.8)
    desktop.screenshot("older-done-daylight.png")
    click(app, "button", "Tema")

    app.eval("main", "document.querySelector('.topsearch__open').click(); return true;")
    wait_for("palette", lambda: exists(app, ".pal input"), timeout=30)
    app.eval("main", "const i = document.querySelector('.pal input');"
                     "const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
                     "set.call(i, 'cumpleanos'); i.dispatchEvent(new Event('input', {bubbles: true})); return true;")
    found = settle(lambda: OLD in app.eval("main", "const p = document.querySelector('.pal'); return p ? p.innerText : '';"), 30)
    check("the oldest letter, brought by the button, is found by \"cumpleanos\"", found)
    desktop.screenshot("search-palette.png")
    app.eval("main", "document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}));"
                     "document.querySelector('.pal input')?.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}));"
                     "return true;")
    settle(lambda: not exists(app, ".pal"), 10)
    on_desk = settle(lambda: OLD in app.eval("main", "const d = document.querySelector('[data-desk]'); return d ? d.innerText : '';"), 30)
    check("the desk, filtered by the search, shows the old letter", on_desk)
    app.eval("main", "const i = document.querySelector('.topsearch__open'); i.click(); return true;")
    wait_for("palette", lambda: exists(app, ".pal input"), timeout=30)
    app.eval("main", "const i = document.querySelector('.pal input');"
                     "const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
                     "set.call(i, 'zzqx nada'); i.dispatchEvent(new Event('input', {bubbles: true})); return true;")
    app.eval("main", "document.querySelector('.pal input')?.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}));"
                     "return true;")
    settle(lambda: not exists(app, ".pal"), 10)
    empty = settle(lambda: (lambda t: t if "Sin coincidencias" in t else None)(
        app.eval("main", "const d = document.querySelector('[data-desk]'); return d ? d.innerText : '';")), 20)
    check("a search that finds nothing says so on the desk", bool(empty) and "No queda nada por leer" not in empty, empty)
    desktop.screenshot("search-empty.png")
    app.eval("main", "document.querySelector('.topsearch__clear')?.click(); return true;")


def run_plain(desktop, app):
    opened = settle(lambda: app.eval("main", "const t = [...document.querySelectorAll('[data-message-drag]')]"
                                             ".find((e) => e.innerText.includes(%s)); if (!t) return false;"
                                             "const b = t.querySelector('button.env'); if (!b) return false; b.click(); return true;"
                                             % json.dumps(PLAIN)), 60)
    check("the plain-text letter is on the desk", opened)
    paragraphs = settle(lambda: app.eval("main", "const b = document.querySelector('[data-testid=\"letter-text\"]');"
                                                 "return b ? [...b.querySelectorAll('p')].map((p) => p.textContent) : null;"), 30)
    check("the plain-text letter shows its paragraphs, its lines kept",
          paragraphs == ["Hola Lucía,", "Te adjuntamos la factura de noviembre.\nVence el día 20.", "Saludos,\nEstudio Contable Ruiz"],
          paragraphs)
    toggle = app.eval("main", "return !!document.querySelector('[data-action=\"text-html\"]');")
    check("a plain-text letter offers no HTML view", not toggle)
    time.sleep(0.8)
    desktop.screenshot("plain-letter.png")


def watch_toasts(app):
    """Records every toast the page shows from now on (one may time out before a poll)."""
    app.eval("main", """window.__toasts = []; const seen = new WeakSet();
      new MutationObserver(() => { for (const t of document.querySelectorAll('[data-sonner-toast]')) {
        if (!seen.has(t) && t.innerText.trim()) { seen.add(t); window.__toasts.push(t.innerText); } } })
        .observe(document.body, {subtree: true, childList: true, characterData: true}); return true;""")


def toast_seen(app, text):
    return settle(lambda: any(text in t for t in app.eval("main", "return window.__toasts;")), 30)


def found(finder):
    """A page script that right-clicks the element `finder` (a script expression) gives."""
    return ("const el = %s; if (!el) return false; const r = el.getBoundingClientRect();"
            "el.dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, cancelable: true, button: 2,"
            " clientX: r.left + Math.min(r.width / 2, 40), clientY: r.top + Math.min(r.height / 2, 30)})); return true;" % finder)


def envelope_of(subject):
    return ("[...document.querySelectorAll('[data-message-drag]')].find((e) => e.innerText.includes(%s))"
            % json.dumps(subject))


def menu_entries(app):
    """The open menu's entries: [id, disabled, text]."""
    return app.eval("main", "return [...document.querySelectorAll('[role=menu] [data-menu-id]')].map((e) =>"
                            " [e.dataset.menuId, e.getAttribute('aria-disabled') === 'true', e.textContent.replace('›', '').trim()]);")


def open_menu(app, finder):
    app.eval("main", "document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true})); return true;")
    return settle(lambda: app.eval("main", found(finder)) and menu_entries(app), 30)


def choose(app, entry):
    return click(app, "[role=menu] [data-menu-id=%s]" % json.dumps(entry))


def dark(app):
    return app.eval("main", "return document.documentElement.classList.contains('dark');")


def theme_pictures(desktop, app, name):
    """The screen in Night, then in Daylight, then back."""
    time.sleep(0.8)
    desktop.screenshot(name + "-night.png")
    settle(lambda: click(app, "button", "Tema") and settle(lambda: not dark(app), 10), 30)
    time.sleep(0.8)
    desktop.screenshot(name + "-daylight.png")
    settle(lambda: click(app, "button", "Tema") and settle(lambda: dark(app), 10), 30)


def close_letter(app):
    app.eval("main", "document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true})); return true;")
    return settle(lambda: not exists(app, '[data-testid="letter-sheet"]'), 20)


def run_chips(desktop, app):
    click(app, '[data-spine="view-desk"]')
    close_letter(app)
    app.eval("main", "const s = document.querySelector('[data-desk-scroll]'); if (s) s.scrollTop = 0; return true;")
    watch_toasts(app)
    chip = settle(lambda: app.eval("main", "const t = %s; const c = t && t.querySelector('[data-link-chip]');"
                                           "return c ? [c.dataset.linkChip, c.querySelector('.chip__name').textContent] : null;" % envelope_of(LINKED)), 60)
    check("the envelope of a letter with a link carries a link chip naming its host",
          chip == [LINK, "planos.example.test"], chip)
    theme_pictures(desktop, app, "chips-desk")
    before = len(desktop.opened_urls())
    app.eval("main", "const t = %s; t.querySelector('[data-link-chip]').click(); return true;" % envelope_of(LINKED))
    opened = settle(lambda: desktop.opened_urls()[before:])
    check("a click on the link chip hands the address to the system's browser", opened == [LINK], opened)
    letter_open = app.eval("main", "return !!document.querySelector('[data-testid=\"letter-sheet\"]');")
    check("the link chip does not open the letter it sits on", not letter_open)

    click(app, '[data-spine="view-timeline"]')
    card = "[...document.querySelectorAll('.tcard')].find((c) => c.innerText.includes(%s))" % json.dumps(FILES)
    gate = ("[...(%s)?.querySelectorAll('[data-attachment]') ?? []].find((a) => a.textContent.includes(%%s))" % card)
    shown = settle(lambda: app.eval("main", "const p = %s; const x = %s; return p && x ? [p.dataset.openable, x.dataset.openable,"
                                            " x.textContent.includes('Peligro')] : null;"
                                    % (gate % json.dumps("plano.pdf"), gate % json.dumps("factura.pdf.exe"))), 60)
    check("the timeline card shows both attachments; the disguised program is held behind its risk badge",
          shown == ["true", "false", True], shown)
    theme_pictures(desktop, app, "chips-timeline")
    before = len(desktop.opened_urls())
    app.eval("main", "%s.click(); return true;" % (gate % json.dumps("factura.pdf.exe")))
    app.eval("main", "%s.click(); return true;" % (gate % json.dumps("plano.pdf")))
    opened = settle(lambda: desktop.opened_urls()[before:], 60)
    path = opened[0].replace("file://", "") if opened else ""
    check("the PDF opens through the gate from the attachment cache, fetched from the server; the program never opens",
          len(opened) == 1 and path.endswith("plano.pdf") and os.path.isfile(path) and open(path, "rb").read() == PDF,
          opened)
    check("opening it says \"Adjunto abierto\"", toast_seen(app, "Adjunto abierto"))


def run_menus(desktop, app):
    click(app, '[data-spine="view-desk"]')
    watch_toasts(app)
    envelope = "%s?.querySelector('button.env')" % envelope_of(FILES)
    entries = open_menu(app, envelope)
    ids = [e[0] for e in entries or []]
    check("the envelope of an unknown sender offers to save the sender, not to edit a contact",
          "save-sender" in ids and "edit-sender" not in ids, entries)
    choose(app, "save-sender")
    check("saving the sender says \"Contacto guardado\"", toast_seen(app, "Contacto guardado"))
    entries = settle(lambda: (lambda e: e if "edit-sender" in [x[0] for x in e or []] else None)(open_menu(app, envelope)), 30)
    edit = [e for e in entries or [] if e[0] == "edit-sender"]
    check("now the menu reads \"Editar el contacto\", enabled", edit == [["edit-sender", False, "Editar el contacto"]], entries)
    choose(app, "edit-sender")
    name = settle(lambda: app.eval("main", "const e = document.querySelector('[data-contact-editor] [data-contact-name]');"
                                           "return e ? e.value : null;"), 30)
    check("\"Editar el contacto\" opens the contact editor on the sender", name == SENDER, name)
    theme_pictures(desktop, app, "contact-editor")
    app.eval("main", "const i = document.querySelector('[data-contact-editor] [data-contact-name]');"
                     "Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(i, 'Estudio Ruiz');"
                     "i.dispatchEvent(new Event('input', {bubbles: true})); return true;")
    click(app, "[data-contact-editor] [data-contact-save]")
    check("saving the editor renames the contact (\"Nombre actualizado\")", toast_seen(app, "Nombre actualizado"))

    click(app, '[data-spine="page-contacts"]')
    contact_card = "[...document.querySelectorAll('[data-contact]')].find((c) => c.innerText.includes('Estudio Ruiz'))"
    entries = open_menu(app, contact_card)
    check("a contact card on the contacts page opens the contact menu",
          [e[2] for e in entries or []] == ["Escribir", "Ver sus correos", "Editar el contacto", "Copiar la dirección",
                                            "Exportar el contacto", "Eliminar el contacto"], entries)
    theme_pictures(desktop, app, "contact-menu")
    choose(app, "edit-contact")
    name = settle(lambda: app.eval("main", "const e = document.querySelector('[data-contact-editor] [data-contact-name]');"
                                           "return e ? e.value : null;"), 30)
    check("its \"Editar el contacto\" opens the editor on that contact", name == "Estudio Ruiz", name)
    app.eval("main", "document.querySelector('[data-contact-editor]').dispatchEvent("
                     "new KeyboardEvent('keydown', {key: 'Escape', bubbles: true})); return true;")
    settle(lambda: not exists(app, "[data-contact-editor]"), 20)
    open_menu(app, contact_card)
    choose(app, "find-mails")
    shown = settle(lambda: app.eval("main", "const t = document.querySelector('.timeline'); return t && t.innerText.includes(%s);"
                                    % json.dumps(FILES)), 30)
    check("its \"Ver sus correos\" shows the sender's letters in the timeline", shown)
    app.eval("main", "document.querySelector('.topsearch__clear')?.click(); return true;")
    click(app, '[data-spine="view-desk"]')


def run_undo_trash(app, db_file):
    """The menu's delete sends a letter to the trash; the toast's "Deshacer" brings it back."""
    click(app, '[data-spine="view-desk"]')
    watch_toasts(app)
    folder = lambda: (stored_messages(db_file).get(FILES) or {}).get("folder")  # noqa: E731
    open_menu(app, "%s?.querySelector('button.env')" % envelope_of(FILES))
    choose(app, "delete")
    check("the menu's delete says \"Enviado a la papelera\"", toast_seen(app, "Enviado a la papelera"))
    check("the letter is in the trash in pelmora.db", settle(lambda: folder() == "trash", 30), folder())
    press(app, "[data-sonner-toast] button", "Deshacer")
    check("the toast's \"Deshacer\" puts it back in the inbox", settle(lambda: folder() == "inbox", 30), folder())
    check("and on the desk", settle(lambda: app.eval("main", "return !!%s;" % envelope_of(FILES)), 30))


def escape(app):
    app.eval("main", "window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true})); return true;")


def open_letter(app, subject):
    """Opens the desk's envelope whose text holds the subject; answers whether the letter is shown."""
    opened = settle(lambda: app.eval("main", "const t = [...document.querySelectorAll('[data-message-drag]')]"
                                             ".find((e) => e.innerText.includes(%s)); if (!t) return false;"
                                             "const b = t.querySelector('button.env'); if (!b) return false; b.click(); return true;"
                                             % json.dumps(subject)), 60)
    return bool(opened) and bool(settle(lambda: exists(app, '[data-testid="letter-actions"]'), 30))


def run_stamp(desktop, app, db_file):
    escape(app)
    settle(lambda: not exists(app, '[data-testid="letter-actions"]'), 10)
    check("the plain-text letter opens", open_letter(app, PLAIN))
    press(app, '[data-action="stamps"]')
    press(app, '[data-action="stamp-rule"]')
    shown = settle(lambda: exists(app, "[data-stamp-editor]"), 20)
    check("\"Pegarla a los que coincidan\" opens the stamp editor", shown)
    press(app, "[data-stamp-editor] button", "Por correo")
    app.eval("main", TYPE + "type('[data-stamp-editor] label input', 'Estudio'); return true;")
    pressed = settle(lambda: (lambda v: v if v == "true" else None)(app.eval(
        "main", "const b = [...document.querySelectorAll('[data-stamp-editor] button')]"
                ".find((e) => e.textContent.trim() === 'Por correo'); return b ? b.getAttribute('aria-pressed') : null;")))
    check("the sender's address is the chosen condition", pressed == "true", pressed)
    theme_pictures(desktop, app, "stamp-rule")
    press(app, "[data-stamp-editor] button", "Guardar")
    toast = settle(lambda: "Estampilla pegada" in app.eval("main", "return document.body.innerText;"), 20)
    check("saving says \"Estampilla pegada\"", toast)

    def saved():
        meta = (query(db_file, "SELECT payload FROM mailbox_meta") or [None])[0]
        stamps = json.loads(meta[0]).get("stamps", []) if meta else []
        return next((st for st in stamps if st.get("name") == "Estudio"), None)
    stamp = settle(saved, 30)
    check("pelmora.db keeps the stamp with the sender's address as its condition",
          bool(stamp) and stamp.get("match") == {"field": "from", "op": "contains", "value": "facturas@estudio.test"}
          and stamp.get("enabled") is True, stamp)
    escape(app)
    settle(lambda: not exists(app, '[data-testid="letter-actions"]'), 10)
    # Every letter on the desk is the same sender's: each now wears the stamp, not only the one it was made from.
    marked = settle(lambda: (lambda n: n if n >= 5 else None)(app.eval(
        "main", "return document.querySelectorAll('[data-message-drag] .env__stamps .stamp[data-stamp-motif=\"oficial\"]').length;")), 30)
    check("the sender's other letters on the desk carry the new stamp (%s)" % marked, bool(marked), marked)
    theme_pictures(desktop, app, "stamped-desk")


def run_sent(desktop, app):
    escape(app)
    press(app, '[data-spine="folder-sent"]')
    card = settle(lambda: app.eval("main", "const t = [...document.querySelectorAll('[data-message-drag]')]"
                                           ".find((e) => e.innerText.includes(%s)); if (!t) return null;"
                                           "const s = t.querySelector('.env__sender');"
                                           "return {who: s ? s.textContent : null, unread: !!t.querySelector('.env--unread, .env__seal, .env__dot')};"
                                           % json.dumps(SENT)), 90)
    check("the Sent view's envelope names whom it went to", bool(card) and card["who"] == "Para Ana y 1 más", card)
    check("a sent letter the server holds unseen does not show as unread", bool(card) and not card["unread"], card)
    theme_pictures(desktop, app, "sent-desk")
    check("the sent letter opens", open_letter(app, SENT))
    check("a sent letter offers no \"Unsubscribe\"", not exists(app, '[data-action="unsubscribe"]'))
    escape(app)
    settle(lambda: not exists(app, '[data-testid="letter-actions"]'), 10)
    press(app, '[data-spine="folder-inbox"]')


def run_reply(desktop, app):
    escape(app)
    settle(lambda: not exists(app, '[data-testid="letter-actions"]'), 10)
    check("the plain-text letter opens", open_letter(app, PLAIN))
    press(app, '[data-action="reply"]')
    to = settle(lambda: app.eval("main", "const i = document.querySelector('[data-testid=\"compose-to\"]'); return i ? i.value : null;"), 30)
    check("a reply's To keeps the sender's name from the header", to == "Estudio Contable Ruiz <facturas@estudio.test>", to)
    theme_pictures(desktop, app, "reply-to")


def scenarios(desktop, program_path, bridge_path):
    dovecot = mail_servers.dovecot()
    try:
        desktop.env["SSL_CERT_FILE"] = dovecot.ca_file
        dovecot.seed(mail_servers.USER, "INBOX", inbox_letters())
        dovecot.seed(mail_servers.USER, "Sent", [sent_letter()])
        seed_profile(desktop, SEED, bridge_path, dovecot.imaps_port)
        # the stand-in browser opens PDF files as well, so an opened attachment is written down
        with open(os.path.join(desktop.env["XDG_CONFIG_HOME"], "mimeapps.list"), "a") as f:
            f.write("application/pdf=e2e-browser.desktop\n")
        db_file = os.path.join(desktop.env["XDG_CONFIG_HOME"], APP, "pelmora.db")
        desktop.start_services(host=True)
        _, app = launch(desktop, program_path, "mailviews")
        app.sign_in(ADDRESS, mail_servers.PASSWORD)
        for step in selected({
            "older": lambda: run_older(desktop, app, db_file),
            "plain": lambda: run_plain(desktop, app),
            "chips": lambda: run_chips(desktop, app),
            "menus": lambda: run_menus(desktop, app),
            "undo_trash": lambda: run_undo_trash(app, db_file),
            "stamp": lambda: run_stamp(desktop, app, db_file),
            "sent": lambda: run_sent(desktop, app),
            "reply": lambda: run_reply(desktop, app),
        }):
            step()
    finally:
        dovecot.stop()


def main():
    program_path, out, bridge_path = sys.argv[1:4]
    return run_rig(out, lambda desktop: scenarios(desktop, program_path, bridge_path), failure_picture="mailviews-failure.png")


if __name__ == "__main__":
    sys.exit(main())
