#!/usr/bin/python3
"""Organising end to end in the real program on a private desktop: a rule files a letter
arriving from a loopback Dovecot into a box (its badge, its window), the rules are
exported through the system's folder dialog and imported back from that file, and the
settings are visited section by section in both languages, with pictures into docs/.
Run me inside tests/servers/with-keyring (it gives the session bus and the keyring).

usage: organise_e2e.py PROGRAM OUTDIR SQL-BRIDGE DOCS-DIR
"""
import datetime
import email.utils
import json
import os
import subprocess
import sys

import mail_servers
from page_actions import click, press, still, text_of
from pelmora_db import db_path, query, stored_settings
from program_rig import (check, launch, run_rig, seed_profile, selected, settle, wait_for, window_pixels, window_still,
                         xdo)

HERE = os.path.dirname(os.path.abspath(__file__))
SEED = os.path.join(HERE, "seed_organise.ts")
ADDRESS = "pelmora@pelmora.test"
FILED = "Factura de diciembre"
KEPT = "Cena del viernes"

SECTIONS = ["welcome", "accounts", "appearance", "colors", "envelopes", "notifications", "inbox", "calendar",
            "writing", "organization", "privacy", "data"]
LABELS = {
    "es": ["Bienvenido", "Cuentas", "Apariencia", "Colores", "Sobres", "Notificaciones", "Bandeja", "Calendario",
           "Escritura", "Organización", "Privacidad", "Datos"],
    "en": ["Welcome", "Accounts", "Appearance", "Colours", "Envelopes", "Notifications", "Inbox", "Calendar",
           "Writing", "Organization", "Privacy", "Data"],
}


def letter(key, sender, subject):
    date = email.utils.format_datetime(datetime.datetime.now(datetime.timezone.utc))
    return ("From: %s\r\nTo: Yo <%s>\r\nSubject: %s\r\nDate: %s\r\nMessage-ID: <%s@origen.test>\r\n"
            "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nHola.\r\n"
            % (sender, ADDRESS, subject, date, key)).encode()


def seed(desktop, bridge_path, imaps_port):
    seed_profile(desktop, SEED, bridge_path, imaps_port)
    return db_path(desktop.env["XDG_CONFIG_HOME"])


def stored(db_file):
    """{subject: (folder, message)} and the rules of what pelmora.db holds now."""
    rows = query(db_file, "SELECT id, subject, folder, payload FROM messages")
    labels = query(db_file, "SELECT message_id, label_id FROM message_labels")
    meta = (query(db_file, "SELECT payload FROM mailbox_meta") or [None])[0]
    # Labels live in their own table, not in the message's payload.
    by_message = {}
    for message_id, label_id in labels:
        by_message.setdefault(message_id, []).append(label_id)
    messages = {subject: (folder, dict(json.loads(payload or "{}"), labels=by_message.get(mid, [])))
                for mid, subject, folder, payload in rows}
    return messages, json.loads(meta[0]).get("rules", []) if meta else []


def toasts(app):
    return app.eval("main", "return document.body.innerText;")


def shrink_into(desktop, name, target):
    """A picture of the screen, halved, kept for people to look at."""
    path = desktop.screenshot(name)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    subprocess.run(["convert", path, "-resize", "50%", target], check=True, timeout=60)


def run_box(desktop, app, dovecot, db_file, docs):
    dovecot.deliver(mail_servers.USER, "INBOX", letter("factura-12", "Proveedor <facturas@proveedor.test>", FILED))
    dovecot.deliver(mail_servers.USER, "INBOX", letter("cena-1", "Eva <eva@amigos.test>", KEPT))
    press(app, '[data-testid="refresh"]', later=True)
    badge = settle(lambda: text_of(app, '[data-box="box-1"] .box__news'), 90)
    check("the letter filed by the rule makes the box's badge read 1", badge == "1", badge)
    filed = settle(lambda: (lambda m: m if m and m[0] == "box" else None)(stored(db_file)[0].get(FILED)), 30)
    filed = filed or stored(db_file)[0].get(FILED)
    messages, _ = stored(db_file)
    check("the rule filed the supplier's letter into the box, with its label",
          filed is not None and filed[0] == "box" and filed[1].get("boxId") == "box-1"
          and "lab-invoices" in filed[1].get("labels", []), filed)
    check("the other letter stays in the inbox", (messages.get(KEPT) or ("",))[0] == "inbox", messages.get(KEPT))

    click(app, '[data-box="box-1"] .box__label', later=True)
    # Empty tiles stand in for the mail while the window grows.
    shown = settle(lambda: app.eval("main", "const w = document.querySelector('[data-box-window=\"box-1\"]');"
                                            "return w && !w.querySelector('[data-box-placeholder]') ? w.innerText : null;"))
    check("the box opens in its window with the filed letter", bool(shown) and FILED in shown and KEPT not in shown,
          shown)
    still(app)  # the opening has ended
    shrink_into(desktop, "box-window.png", os.path.join(docs, "box-window.png"))
    select_in_box(desktop, app)
    click(app, "[data-box-window] button", "Volver a la mesa", later=True)
    check("the way back closes the box window",
          settle(lambda: app.eval("main", "return !document.querySelector('[data-box-window]');")))


def run_rules_file(desktop, app, db_file):
    press(app, ".spine__btn", "Reglas", later=True)
    wait_for("rules page", lambda: app.eval("main", "return !!document.querySelector('[data-rules-page]');"))
    folder = os.path.join(desktop.root, "reglas-exportadas")
    os.makedirs(folder)
    # The shell's answers to the folder write are kept in the page for the report of a failure.
    app.eval("main", """const h = window.webkit.messageHandlers.pelmora, post = h.postMessage.bind(h);
      window.__writes = []; window.__wrappedHandler = h;
      h.postMessage = async (m) => { const r = await post(m); if (m.cmd === 'backup_write_to') window.__writes.push(r); return r; };
      return true;""")
    check("export starts", click(app, "[data-rules-page] button", "Exportar", later=True))
    dialog = settle(lambda: xdo(desktop.env, "search", "--onlyvisible", "--name", "Guardar las reglas").stdout.split(), 30)
    check("the export asks for a folder in the system's dialog titled \"Guardar las reglas\"", bool(dialog))
    if not dialog:
        return
    xdo(desktop.env, "windowactivate", "--sync", dialog[0])
    # A "/" opens the chooser's location field; the whole path is typed once it shows. Each key
    # waits for the dialog to have drawn what the one before did.
    before = window_still(desktop.env, dialog[0])
    xdo(desktop.env, "type", "/")
    settle(lambda: window_pixels(desktop.env, dialog[0]) != before, 30)
    window_still(desktop.env, dialog[0])
    xdo(desktop.env, "key", "--clearmodifiers", "ctrl+a")
    xdo(desktop.env, "type", "--delay", "30", folder + "/")
    window_still(desktop.env, dialog[0])
    # Return may first take the field's completion; each key waits for the dialog to go, and only
    # when it stays is the next tried.
    for keys in (["Return"], ["Return"], ["alt+o"]):
        xdo(desktop.env, "key", "--clearmodifiers", *keys)
        if settle(lambda: not xdo(desktop.env, "search", "--onlyvisible", "--name", "Guardar las reglas").stdout.split(),
                  10):
            break
    name = "pelmora-reglas-%s.json" % datetime.date.today().isoformat()
    path = os.path.join(folder, name)
    written = settle(lambda: os.path.isfile(path), 20)
    check("the rules file is written in the chosen folder as " + name, written,
          app.eval("main", "return window.__writes;"))
    if not written:
        return
    text = open(path, encoding="utf-8").read()
    data = json.loads(text)
    check("the file starts with its format, version and time and ends with one newline",
          text.startswith('{\n  "format": "pelmora.rules",\n  "version": 1,\n  "exportedAt": "')
          and text.endswith('\n  "stamps": []\n}\n'), text[:80] + " … " + text[-40:])
    check("the file carries the rule, its box and its label",
          [r["name"] for r in data["rules"]] == ["Facturas del proveedor"]
          and data["boxes"] == [{"id": "box-1", "name": "Facturas", "tone": "ocre"}]
          and [l["id"] for l in data["labels"]] == ["lab-invoices"], data)
    check("the page says the rules were exported, with the path", settle(lambda: path in toasts(app)))

    click(app, "[data-rules-page] button", "Eliminar: Facturas del proveedor", later=True)
    gone = settle(lambda: stored(db_file)[1] == [])
    check("deleting the rule on the page removes it from pelmora.db", gone, stored(db_file)[1])

    app.eval("main", "const input = document.querySelector('[data-rules-file]'); const dt = new DataTransfer();"
                     "dt.items.add(new File([%s], %s, {type: 'application/json'})); input.files = dt.files;"
                     "input.dispatchEvent(new Event('change', {bubbles: true})); return true;"
             % (json.dumps(text), json.dumps(name)))
    report = settle(lambda: "Reglas importadas" in toasts(app) and "Nuevas: 1 · Reemplazadas: 0 · Etiquetas: 0 · Cajas: 0"
                    in toasts(app))
    check("importing the file back reports one new rule and nothing created", report, toasts(app)[-400:])
    rules = settle(lambda: stored(db_file)[1], 20)
    check("the imported rule files into the same box again, under a new id",
          len(rules) == 1 and rules[0]["id"] == "rule-rule-file" and rules[0]["actions"][0] == {"kind": "move", "value": "box-1"},
          rules)
    chips = app.eval("main", "return document.querySelector('[data-rules-page]').innerText;")
    check("the rules page shows the rule with its box by name", "Mover a · Facturas" in chips, chips)


def stored_box(db_file, box_id):
    meta = (query(db_file, "SELECT payload FROM mailbox_meta WHERE id = 1") or [None])[0]
    boxes = json.loads(meta[0]).get("boxes", []) if meta else []
    return next((b for b in boxes if b.get("id") == box_id), None)


def run_choices(desktop, app, db_file):
    """The density of Appearance and a box's own tint on the boxes page reach pelmora.db."""
    press(app, ".spine__btn", "Ajustes", later=True)
    wait_for("settings page", lambda: app.eval("main", "return !!document.querySelector('[data-settings-nav]');"))
    click(app, '[data-settings-section="appearance"]', later=True)
    for choice, value in (("Compacta", "compacta"), ("Cómoda", "comoda")):
        press(app, '[role="tab"]', choice, later=True)
        density = settle(lambda: (lambda d: d if d == value else None)(stored_settings(db_file).get("density")), 20)
        check("choosing the density \"%s\" stores %s" % (choice, value), density == value, stored_settings(db_file).get("density"))
    click(app, '[data-settings-section="organization"]', later=True)
    press(app, "button", "Ordenar las cajas", later=True)
    switch = '[data-box-card="box-1"] [role="switch"]'
    wait_for("the box's card", lambda: app.eval("main", "return !!document.querySelector(%s);" % json.dumps(switch)))
    press(app, switch, later=True)
    own = settle(lambda: (lambda b: b if b and b.get("tint") is False else None)(stored_box(db_file, "box-1")), 20)
    check("the card's tint switch gives the box a tint of its own, off", own is not None, stored_box(db_file, "box-1"))
    desktop.screenshot("boxes-tint.png")
    press(app, switch, later=True)
    back = settle(lambda: (lambda b: b if b and "tint" not in b else None)(stored_box(db_file, "box-1")), 20)
    check("switching it back to the desk's tint clears the box's own", back is not None, stored_box(db_file, "box-1"))


def run_settings(desktop, app, docs):
    press(app, ".spine__btn", "Ajustes", later=True)
    wait_for("settings page", lambda: app.eval("main", "return !!document.querySelector('[data-settings-nav]');"))
    for language in ("es", "en"):
        if language == "en":
            click(app, '[data-settings-section="appearance"]', later=True)
            settle(lambda: click(app, '[role="tab"]', "English", later=True))
            settle(lambda: text_of(app, ".settings-section__title") == "Appearance")
        titles = []
        for section in SECTIONS:
            click(app, '[data-settings-section="%s"]' % section, later=True)
            want = LABELS[language][SECTIONS.index(section)]
            titles.append(settle(lambda: (lambda t: t if t == want else None)(text_of(app, ".settings-section__title"))))
            settle(lambda: app.eval("main", "const c = document.querySelector('.settings-page__column');"
                                            "return !!c && c.getAnimations().length === 0;"))
            still(app, timeout=10)  # the underline has slid under it
            shrink_into(desktop, "settings-%s-%s.png" % (language, section),
                        os.path.join(docs, "settings", "%s-%s.png" % (language, section)))
        check("every settings section opens with its title in %s" % language, titles == LABELS[language], titles)
    click(app, '[data-settings-section="appearance"]', later=True)
    settle(lambda: click(app, '[role="tab"]', "Español", later=True))


def run_welcome(desktop, app, docs):
    """The legal documents open from the page itself, and the credits list the shipped drawings."""
    press(app, ".spine__btn", "Ajustes", later=True)
    wait_for("settings page", lambda: app.eval("main", "return !!document.querySelector('[data-settings-nav]');"))
    click(app, '[data-settings-section="welcome"]', later=True)
    press(app, "button", "Leer: Política de privacidad", later=True)
    headings = settle(lambda: app.eval("main", "const d = document.querySelector('[data-legal-dialog]');"
                                               "return d ? [...d.querySelectorAll('h4')].map((h) => h.textContent) : null;"))
    check("the privacy policy opens in a dialog with its eight sections", bool(headings) and len(headings) == 8, headings)
    updated = text_of(app, "[data-legal-dialog] .org-modal__hint")
    check("the dialog says when the policy was last revised", updated == "Actualizado el 15 de diciembre de 2026", updated)
    still(app, timeout=10)
    shrink_into(desktop, "settings-es-legal.png", os.path.join(docs, "settings", "es-legal.png"))
    xdo(desktop.env, "key", "Escape")
    check("Escape closes the document", settle(lambda: app.eval("main", "return !document.querySelector('[data-legal-dialog]');")))
    credits = app.eval("main", "const g = [...document.querySelectorAll('section[aria-label]')]"
                               ".find((s) => s.getAttribute('aria-label') === 'Créditos');"
                               "return g ? [...g.querySelectorAll('a')].map((a) => a.textContent) : null;")
    check("the credits list the five drawings with their links", credits == ["pelmora.app"] * 5, credits)


def main_window(desktop):
    return next(iter(xdo(desktop.env, "search", "--onlyvisible", "--name", "^Pelmora$").stdout.split()), None)


def spot(app, script):
    """A point of the page (CSS pixels from the window's top left) that the script answers, or None."""
    answer = app.eval("main", script)
    return (int(answer[0]), int(answer[1])) if answer else None


def selection_bar(app):
    return app.eval("main", "const b = document.querySelector('[data-box-window] [role=toolbar]'); return b ? b.innerText : null;")


def select_in_box(desktop, app):
    """With the real pointer: Ctrl-click takes the letter into the selection without opening it, a
    second one lets it go, and a band drawn over the box's table takes it again."""
    xid = main_window(desktop)
    tile = spot(app, "const t = document.querySelector('[data-box-window] [data-message-drag] button.env');"
                     "if (!t) return null; const r = t.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];")
    check("the filed letter stands in the box window", xid is not None and tile is not None, tile)
    ctrl_click = ["mousemove", "--window", xid, tile[0], tile[1], "keydown", "ctrl", "click", "1", "keyup", "ctrl"]
    xdo(desktop.env, *ctrl_click)
    chosen = settle(lambda: selection_bar(app), 20)
    opened = app.eval("main", "return !!document.querySelector('.letter-sheet, [data-testid=\"letter-actions\"]');")
    check("Ctrl-click in the box window selects the letter instead of opening it",
          bool(chosen) and chosen.startswith("1 ") and not opened, (chosen, opened))
    desktop.screenshot("box-selected-night.png")
    xdo(desktop.env, *ctrl_click)
    check("a second Ctrl-click lets it go", settle(lambda: selection_bar(app) is None, 20))
    # A band from the table's empty space beside the letter, across it.
    start = spot(app, "const g = document.querySelector('[data-box-grid]'), t = g && g.querySelector('[data-message-drag]');"
                      "if (!g || !t) return null; const a = g.getBoundingClientRect(), b = t.getBoundingClientRect();"
                      "const x = Math.min(a.right - 8, b.right + 40), y = b.top + b.height / 2;"
                      "const hit = document.elementFromPoint(x, y);"
                      "return hit && g.contains(hit) && !hit.closest('[data-message-drag]') ? [x, y] : null;")
    check("the box's table has empty space beside the letter to start a band", start is not None, start)
    if start is None:
        return
    xdo(desktop.env, "mousemove", "--window", xid, start[0], start[1], "mousedown", "1")
    for k in range(1, 7):
        xdo(desktop.env, "mousemove", "--window", xid, start[0] + (tile[0] - start[0]) * k // 6,
            start[1] + (tile[1] - start[1] + 20) * k // 6)
    xdo(desktop.env, "mouseup", "1")
    banded = settle(lambda: selection_bar(app), 20)
    check("a band drawn over the box's table selects the letter under it", bool(banded) and banded.startswith("1 "), banded)
    click(app, "[data-box-window] [role=toolbar] button", "Cerrar", later=True)
    check("the selection bar's close lets the selection go", settle(lambda: selection_bar(app) is None, 20))


def scenarios(desktop, program_path, bridge_path, docs):
    dovecot = mail_servers.dovecot()
    try:
        desktop.env["SSL_CERT_FILE"] = dovecot.ca_file
        db_file = seed(desktop, bridge_path, dovecot.imaps_port)
        desktop.start_services(host=True)
        _, app = launch(desktop, program_path, "organise")
        app.sign_in(ADDRESS, mail_servers.PASSWORD)
        for step in selected({
            "box": lambda: run_box(desktop, app, dovecot, db_file, docs),
            "rules_file": lambda: run_rules_file(desktop, app, db_file),
            "choices": lambda: run_choices(desktop, app, db_file),
            "settings": lambda: run_settings(desktop, app, docs),
            "welcome": lambda: run_welcome(desktop, app, docs),
        }):
            step()
    finally:
        dovecot.stop()


def main():
    program_path, out, bridge_path, docs = sys.argv[1:5]
    return run_rig(out, lambda desktop: scenarios(desktop, program_path, bridge_path, docs),
                   failure_picture="organise-failure.png")


if __name__ == "__main__":
    sys.exit(main())
