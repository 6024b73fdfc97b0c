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
import sqlite3
import subprocess
import sys
import time

from desktop_e2e import APP, UI, Desktop, Program, check, results, settle, wait_for
import mail_servers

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
    folder = os.path.join(desktop.env["XDG_CONFIG_HOME"], APP)
    os.makedirs(folder, mode=0o700, exist_ok=True)
    done = subprocess.run(["npx", "--no-install", "vite-node", SEED, "--", bridge_path, folder, str(imaps_port)],
                          cwd=UI, env=desktop.env, capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise RuntimeError("seeding pelmora.db failed: " + done.stderr[-800:])
    return os.path.join(folder, "pelmora.db")


def stored(db_file):
    """{subject: (folder, message)} and the rules of what pelmora.db holds now."""
    db = sqlite3.connect("file:%s?mode=ro" % db_file, uri=True, timeout=10)
    try:
        rows = db.execute("SELECT id, subject, folder, payload FROM messages").fetchall()
        labels = db.execute("SELECT message_id, label_id FROM message_labels").fetchall()
        meta = db.execute("SELECT payload FROM mailbox_meta").fetchone()
    finally:
        db.close()
    # Labels live in their own table, not in the message's payload.
    by_message = {}
    for message_id, label_id in labels:
        by_message.setdefault(message_id, []).append(label_id)
    messages = {subject: (folder, dict(json.loads(payload or "{}"), labels=by_message.get(mid, [])))
                for mid, subject, folder, payload in rows}
    return messages, json.loads(meta[0]).get("rules", []) if meta else []


def click(app, selector, text=None):
    """Clicks the first element that matches (and holds the text); answers whether there was one.
    The click is left to a timer so a call that opens a system dialog does not hold the answer."""
    return app.eval("main", "const el = [...document.querySelectorAll(%s)].find((e) => %s === null || "
                            "e.textContent.trim() === %s || e.getAttribute('aria-label') === %s);"
                            "if (!el || el.disabled) return false; setTimeout(() => el.click(), 0); return true;"
                    % (json.dumps(selector), json.dumps(text), json.dumps(text), json.dumps(text)))


def press(app, selector, text=None):
    """Clicks once the element is there and enabled."""
    return wait_for("%s %s" % (selector, text or ""), lambda: click(app, selector, text), timeout=60, step=0.2)


def text_of(app, selector):
    return app.eval("main", "const e = document.querySelector(%s); return e ? e.textContent : null;" % json.dumps(selector))


def toasts(app):
    return app.eval("main", "return document.body.innerText;")


def xdo(desktop, *args):
    return subprocess.run(["xdotool", *args], env=desktop.env, capture_output=True, text=True, timeout=20)


def shrink_into(desktop, name, target):
    """A picture of the screen, halved, kept for people to look at."""
    path = desktop.screenshot(name)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    subprocess.run(["convert", path, "-resize", "50%", target], check=True, timeout=60)


def run_box(desktop, app, dovecot, db_file, docs):
    dovecot.deliver("INBOX", letter("factura-12", "Proveedor <facturas@proveedor.test>", FILED))
    dovecot.deliver("INBOX", letter("cena-1", "Eva <eva@amigos.test>", KEPT))
    wait_for("refresh button", lambda: click(app, '[data-testid="refresh"]'), timeout=60, step=0.3)
    badge = settle(lambda: text_of(app, '[data-box="box-1"] .box__news'), 90)
    check("the letter filed by the rule makes the box's badge read 1", badge == "1", badge)
    filed = settle(lambda: (lambda m: m if m and m[0] == "box" else None)(stored(db_file)[0].get(FILED)), 30)
    filed = filed or stored(db_file)[0].get(FILED)
    messages, _ = stored(db_file)
    check("the rule filed the supplier's letter into the box, with its label",
          filed is not None and filed[0] == "box" and filed[1].get("boxId") == "box-1"
          and "lab-invoices" in filed[1].get("labels", []), filed)
    check("the other letter stays in the inbox", (messages.get(KEPT) or ("",))[0] == "inbox", messages.get(KEPT))

    click(app, '[data-box="box-1"] .box__label')
    shown = settle(lambda: app.eval("main", "const w = document.querySelector('[data-box-window=\"box-1\"]');"
                                            "return w ? w.innerText : null;"))
    check("the box opens in its window with the filed letter", bool(shown) and FILED in shown and KEPT not in shown,
          shown)
    time.sleep(0.8)  # the opening has ended
    shrink_into(desktop, "box-window.png", os.path.join(docs, "box-window.png"))
    click(app, "[data-box-window] button", "Volver a la mesa")
    check("the way back closes the box window",
          settle(lambda: app.eval("main", "return !document.querySelector('[data-box-window]');")))


def run_rules_file(desktop, app, db_file, root):
    press(app, ".spine__btn", "Reglas")
    wait_for("rules page", lambda: app.eval("main", "return !!document.querySelector('[data-rules-page]');"))
    folder = os.path.join(desktop.root, "reglas-exportadas")
    os.makedirs(folder)
    # The shell's answers to the folder write are kept in the page for the report of a failure.
    app.eval("main", """const h = window.webkit.messageHandlers.pelmora, post = h.postMessage.bind(h);
      window.__writes = []; window.__wrappedHandler = h;
      h.postMessage = async (m) => { const r = await post(m); if (m.cmd === 'backup_write_to') window.__writes.push(r); return r; };
      return true;""")
    check("export starts", click(app, "[data-rules-page] button", "Exportar"))
    dialog = settle(lambda: xdo(desktop, "search", "--onlyvisible", "--name", "Guardar las reglas").stdout.split(), 30)
    check("the export asks for a folder in the system's dialog titled \"Guardar las reglas\"", bool(dialog))
    if not dialog:
        return
    xdo(desktop, "windowactivate", "--sync", dialog[0])
    # A "/" opens the chooser's location field; the whole path is typed once it is there.
    xdo(desktop, "type", "/")
    time.sleep(1)
    xdo(desktop, "key", "--clearmodifiers", "ctrl+a")
    xdo(desktop, "type", "--delay", "30", folder + "/")
    time.sleep(1)
    for keys in (["Return"], ["Return"], ["alt+o"]):
        xdo(desktop, "key", "--clearmodifiers", *keys)
        time.sleep(1.5)
        if not xdo(desktop, "search", "--onlyvisible", "--name", "Guardar las reglas").stdout.split():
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

    click(app, "[data-rules-page] button", "Eliminar: Facturas del proveedor")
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


def run_settings(desktop, app, docs):
    press(app, ".spine__btn", "Ajustes")
    wait_for("settings page", lambda: app.eval("main", "return !!document.querySelector('[data-settings-nav]');"))
    for language in ("es", "en"):
        if language == "en":
            click(app, '[data-settings-section="appearance"]')
            settle(lambda: click(app, '[role="tab"]', "English"))
            settle(lambda: text_of(app, ".settings-section__title") == "Appearance")
        titles = []
        for section in SECTIONS:
            click(app, '[data-settings-section="%s"]' % section)
            want = LABELS[language][SECTIONS.index(section)]
            titles.append(settle(lambda: (lambda t: t if t == want else None)(text_of(app, ".settings-section__title")), 10))
            settle(lambda: app.eval("main", "const c = document.querySelector('.settings-page__column');"
                                            "return !!c && c.getAnimations().length === 0;"), 10)
            time.sleep(0.5)  # the underline has slid under it
            shrink_into(desktop, "settings-%s-%s.png" % (language, section),
                        os.path.join(docs, "settings", "%s-%s.png" % (language, section)))
        check("every settings section opens with its title in %s" % language, titles == LABELS[language], titles)
    click(app, '[data-settings-section="appearance"]')
    settle(lambda: click(app, '[role="tab"]', "Español"))


def main():
    program_path, out, bridge_path, docs = sys.argv[1:5]
    os.makedirs(out, exist_ok=True)
    root = mail_servers.new_root()
    desktop = dovecot = None
    try:
        ca, cert, key = mail_servers.make_ca(root)
        dovecot = mail_servers.Dovecot(root, cert, key)
        desktop = Desktop(out)
        desktop.env["SSL_CERT_FILE"] = ca
        db_file = seed(desktop, bridge_path, dovecot.imaps_port)
        desktop.start_services(host=True)
        desktop.start_program(program_path, "organise")
        app = Program(desktop)
        app.wait_loaded("main")
        saved = app.call("main", "mail_credential_save", {"reference": "account:" + ADDRESS,
                                                           "secret": mail_servers.PASSWORD})
        check("the account's password goes to the keyring", saved.get("ok") is True, saved)
        app.eval("main", "location.reload(); return true;")
        time.sleep(0.5)
        app.wait_loaded("main")
        only = [n for n in os.environ.get("PELMORA_E2E_ONLY", "").split(",") if n]
        scenarios = {
            "box": lambda: run_box(desktop, app, dovecot, db_file, docs),
            "rules_file": lambda: run_rules_file(desktop, app, db_file, root),
            "settings": lambda: run_settings(desktop, app, docs),
        }
        for name, scenario in scenarios.items():
            if not only or name in only:
                scenario()
    except Exception as e:
        check("rig ran to the end", False, repr(e))
        if desktop:
            desktop.screenshot("organise-failure.png")
    finally:
        if desktop:
            desktop.close()
        if dovecot:
            dovecot.stop()
        mail_servers.remove(root)
    failed = sum(1 for _, ok in results if not ok)
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
