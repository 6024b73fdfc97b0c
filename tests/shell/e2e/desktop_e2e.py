#!/usr/bin/python3
"""End-to-end checks of the real program on a private desktop: Xvfb, openbox,
our notification server and StatusNotifier host on this session bus (run me
inside dbus-run-session). The program's test build exports a D-Bus object
through which page scripts run in a window by label, the way a page would.

usage: desktop_e2e.py PROGRAM OUTDIR SQL-BRIDGE
"""
import base64
import json
import os
import socket
import sqlite3
import urllib.request
import subprocess
import sys
import time

import dbus

from clamd_rig import Clamd
from hit_recorder import HitRecorder
from mail_servers import dovecot as start_dovecot
from page_actions import click, envelope_id, press, refresh
from pelmora_db import db_path, query, stored_settings
from program_rig import (APP, STATE_WAIT, Program, check, exit_code, launch, pelmora_windows, picture_is_not_blank,
                         run_rig, seed_profile, selected, settle, start_keyring, stop_keyring, wait_for, window_pixels,
                         window_geometry, window_still, x_window_sized, xdo)
# Scenarios written before program_rig took these from here.
from program_rig import TESTING, UI, Desktop, results  # noqa: F401,E402

HERE = os.path.dirname(os.path.abspath(__file__))
SEED = os.path.join(HERE, "seed_mailbox.ts")
SEED_LETTERS = os.path.join(HERE, "seed_letters.ts")
APP_FOLDER = "app.pelmora.desktop"  # the program's folder under XDG_CONFIG_HOME
DARK, LIGHT = (14, 18, 36), (245, 245, 244)  # the start look's backgrounds
PASSWORD = "clave de prueba"  # the IMAP account's, as the letter seeds name its user


def main():
    program_path, out, bridge_path = sys.argv[1], sys.argv[2], sys.argv[3]

    def scenarios(desktop):
        for step in selected({
            "with_tray": lambda: run_with_tray(desktop, program_path),
            "without_tray": lambda: run_without_tray(desktop, program_path),
            "main_stays_home": lambda: run_main_stays_home(desktop, program_path),
            "start_look": lambda: run_start_look(desktop, program_path),
            "letter_window": lambda: run_letter_window(desktop, program_path, bridge_path),
            "window_look": lambda: run_window_look(desktop, program_path, bridge_path),
            "language": lambda: run_language(desktop, program_path, bridge_path),
            "letter_html": lambda: run_letter_html(desktop, program_path, bridge_path),
            "letter_from_dovecot": lambda: run_letter_from_dovecot(desktop, program_path, bridge_path),
            "scan_settings": lambda: run_scan_settings(desktop, program_path, bridge_path),
            "without_session_bus": lambda: run_without_session_bus(desktop, program_path),
            "under_webdriver": lambda: run_under_webdriver(desktop, program_path),
            "save_in_parts": lambda: run_save_in_parts(desktop, program_path),
            "quit_saves": lambda: run_quit_saves(desktop, program_path, bridge_path),
            "load_in_parts": lambda: run_load_in_parts(desktop, program_path, bridge_path),
        }):
            step()
    return run_rig(out, scenarios)


def run_with_tray(desktop, program_path):
    desktop.start_services(host=True)
    proc, app = launch(desktop, program_path, "first")
    main = app.windows()["main"]
    check("main window titled Pelmora on our page", main["title"] == "Pelmora" and main["visible"]
          and main["uri"] == "pelmora://app/index.html", main)
    check("main window 1440 x 900", (main["width"], main["height"]) == (1440, 900), main)
    shown = pelmora_windows(desktop.env)
    check("the X server shows a window named Pelmora", len(shown) >= 1, shown)
    busy, deviation = settle(lambda: (lambda r: r if r[0] else None)(
        picture_is_not_blank(desktop.screenshot("main.png")))) or (False, "blank")
    check("screenshot is not a blank window", busy, deviation)

    # The page itself: scripts ran under the policy, styles applied, storage and crypto work.
    check("every stylesheet of the page is applied", app.eval(
        "main", "const sheets = [...document.styleSheets]; return sheets.length > 0 && "
                "sheets.every(s => s.cssRules.length > 0);"))
    check("inline script is blocked by the policy", app.eval(
        "main", "const s = document.createElement('script'); s.textContent = 'window.__inline = 1';"
                "document.body.append(s); return window.__inline === undefined;"))
    check("localStorage and crypto.subtle work on our scheme", app.eval(
        "main", "localStorage.setItem('pelmora.e2e', 'x'); const d = await crypto.subtle.digest('SHA-256', "
                "new TextEncoder().encode('a')); return localStorage.getItem('pelmora.e2e') === 'x' && "
                "d.byteLength === 32;"))

    # Commands through the bridge.
    answer = app.call("main", "app_close_behavior_set", {"behavior": "tray"})
    behavior_file = os.path.join(desktop.env["XDG_CONFIG_HOME"], APP, "window-behavior.txt")
    written = open(behavior_file).read() if os.path.exists(behavior_file) else None
    check("a page command answers and acts", answer == {"ok": True, "value": None} and written == "tray",
          (answer, written))
    answer = app.call("main", "app_tray_status_set", {"unread": -1, "tooltip": "t", "status": "s"})
    check("bad argument answers the reader's text", answer.get("ok") is False and answer["error"].startswith(
        "invalid args `unread` for command `app_tray_status_set`"), answer)
    answer = app.call("main", "Lock_read")
    check("unknown command answers not found", answer == {"ok": False, "error": "Command Lock_read not found"},
          answer)
    answer = app.call("main", "app_close_behavior_set", {"behavior": "quit"}, key="A" * 20)
    check("a wrong channel key is refused", answer == {"ok": False, "error": "IPC refusado"}, answer)
    check("the refused call changed nothing", open(behavior_file).read() == "tray")
    order = app.eval("main", (
        "const key = window.__PELMORA__.key, seen = [];"
        "const post = (cmd, args, i) => window.webkit.messageHandlers.pelmora.postMessage({cmd, args, key})"
        "  .then(() => seen.push(i));"
        "await Promise.all([post('scan_api_key_has', {}, 'blocking'), post('lock_read', {}, 'sync'),"
        "  post('app_close_behavior_set', {behavior: 'tray'}, 'sync after')]);"
        "return seen;"))
    check("calls after a blocking command wait for it, in order", order == ["blocking", "sync", "sync after"],
          order)
    answer = app.call("main", "lock_read")
    check("lock_read answers null without a lock", answer == {"ok": True, "value": None}, answer)
    db = {"db": "sqlite:pelmora.db"}
    steps = [app.call("main", "sql:load", db),
             app.call("main", "sql:execute", dict(db, query="CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)",
                                                  values=[])),
             app.call("main", "sql:execute", dict(db, query="INSERT INTO t (name) VALUES (?)", values=["Ana"])),
             app.call("main", "sql:select", dict(db, query="SELECT id, name FROM t WHERE name = $1",
                                                 values=["Ana"]))]
    db_file = db_path(desktop.env["XDG_CONFIG_HOME"])
    check("the page's SQL goes through the bridge to pelmora.db", all(x.get("ok") for x in steps)
          and steps[-1]["value"] == [{"id": 1, "name": "Ana"}] and os.path.exists(db_file), steps)
    # A page text cut inside an emoji holds a lone surrogate; the call must not be refused for it.
    cut = app.call("main", "sql:select", dict(db, query="SELECT ? AS v", values=["corte \ud83d"]))
    check("a text cut inside an emoji still reaches the database",
          cut == {"ok": True, "value": [{"v": "corte \ufffd"}]}, cut)
    answer = app.call("main", "app:version")
    check("app:version answers", answer.get("ok") is True and isinstance(answer.get("value"), str), answer)

    # A notice shown while the main window has the focus leaves the focus where it was.
    def active_window():
        return xdo(desktop.env, "getactivewindow").stdout.strip()
    before = wait_for("an active window", active_window)
    answer = app.call("main", "notify_show", {"payload": {"key": "e2e", "width": 400, "placement": "top-left"}})
    app.wait_loaded("notify")
    notice = wait_for("the notice window shown", lambda: app.windows().get("notify", {}).get("visible") and
                      app.windows()["notify"])
    check("a notice window is shown without taking the focus",
          answer.get("ok") is True and notice and before and active_window() == before, (answer, notice, before))
    answer = app.call("main", "notify_pending")
    check("the notice window's page can pick up its card", answer == {"ok": True, "value": {
        "key": "e2e", "width": 400, "placement": "top-left"}}, answer)
    app.call("main", "notify_hide")

    # Windows by label and events.
    answer = app.call("main", "window:create", {"label": "letter-t1", "url": "index.html?letter=t1",
                                                "title": "Pelmora", "width": 720, "height": 820,
                                                "minWidth": 380, "minHeight": 420, "decorations": False,
                                                "transparent": True})
    check("window:create makes a letter window", answer == {"ok": True, "value": None}, answer)
    app.wait_loaded("letter-t1")
    check("letter window on its own address",
          app.windows()["letter-t1"]["uri"] == "pelmora://app/index.html?letter=t1", app.windows())
    for label in ("main", "letter-t1"):
        app.record_events(label)
    app.call("main", "event:emit", {"event": "letter-dock", "payload": {"id": "t1"}, "target": "letter-t1"})
    app.call("letter-t1", "event:emit", {"event": "mail-operations", "payload": [1], "target": "main",
                                         "source": "forged"})
    app.call("main", "event:emit", {"event": "mailbox-changed", "payload": None})
    settle(lambda: len(app.seen("main")) >= 2 and len(app.seen("letter-t1")) >= 2)
    time.sleep(0.3)  # room for a stray third one
    main_seen, letter_seen = app.seen("main"), app.seen("letter-t1")
    check("an event to one label reaches only that window",
          [e["event"] for e in letter_seen] == ["letter-dock", "mailbox-changed"]
          and [e["event"] for e in main_seen] == ["mail-operations", "mailbox-changed"], (main_seen, letter_seen))
    check("the shell sets the source label", letter_seen[0]["source"] == "main"
          and main_seen[0]["source"] == "letter-t1", (main_seen, letter_seen))
    app.post("letter-t1", "window:close")
    wait_for("letter closed", lambda: "letter-t1" not in app.windows(), timeout=STATE_WAIT)
    closed = settle(lambda: [e for e in app.seen("main") if e["event"] == "letter-closed"])
    check("closing a letter window tells main its id", closed == [{"event": "letter-closed", "payload": "t1",
                                                                   "source": "native"}], closed)

    # Permissions: a notice window may not reach SQL, the opener or the process.
    app.call("main", "window:create", {"label": "notify", "url": "index.html?surface=notify", "title": "Pelmora",
                                       "width": 380, "height": 200, "visible": False})
    app.wait_loaded("notify")
    answer = app.call("notify", "opener:open_url", {"url": "https://example.com/"})
    check("a notice window may not use the opener", answer.get("ok") is False
          and "no tiene permiso" in answer.get("error", ""), answer)
    answer = app.call("notify", "process:exit", {"code": 3})
    check("a notice window may not end the process", answer.get("ok") is False
          and "no tiene permiso" in answer.get("error", "") and proc.poll() is None, answer)
    answer = app.call("notify", "sql:select", dict(db, query="SELECT 1", values=[]))
    check("a notice window may not reach the database", answer.get("ok") is False
          and "no tiene permiso" in answer.get("error", ""), answer)
    answer = app.call("main", "opener:open_url", {"url": "file:///etc/passwd"})
    check("the opener refuses a file address", answer.get("ok") is False, answer)

    # The opener's link script: which clicks leave for the system.
    clicks = [("https://example.com/blank", "_blank", {}), ("mailto:ana@example.com", "_blank", {}),
              ("http://example.com/ctrl", "", {"ctrlKey": True}), ("https://example.com/shift", "", {"shiftKey": True}),
              ("https://example.com/middle", "_blank", {"button": 1}), ("https://example.com/alt", "_blank",
                                                                          {"altKey": True}),
              ("https://example.com/plain", "", {}), ("ftp://example.com/file", "_blank", {})]
    script = ("for (const [href, target, init] of %s) {"
              " const a = document.createElement('a'); a.href = href; if (target) a.target = target;"
              " a.textContent = 'x'; document.body.append(a);"
              " a.dispatchEvent(new MouseEvent('click', Object.assign({bubbles: true, cancelable: true}, init)));"
              " a.remove(); } return true;") % json.dumps(clicks)
    app.eval("main", script)
    app.eval("notify", script.replace("https://example.com/blank", "https://example.com/from-notice"))
    expected = ["https://example.com/blank", "mailto:ana@example.com", "http://example.com/ctrl",
                "https://example.com/shift"]
    settle(lambda: len(desktop.opened_urls()) >= len(expected))
    time.sleep(1.0)  # room for a wrong extra one to show up
    opened = desktop.opened_urls()
    check("the link script hands _blank, Ctrl and Shift web and mail links to the system, nothing else",
          sorted(opened) == sorted(expected), opened)
    check("the page stayed home after the clicks", app.windows()["main"]["uri"].startswith("pelmora://app/"))
    # The program sets WebKit's and GDK's switches for its own views; a browser it starts gets the user's.
    users = {"%s=%s" % (k, v) for k, v in desktop.env.items() if k.startswith(("GDK_", "WEBKIT_"))}
    check("a program the opener starts gets the user's GDK and WebKit settings and none of the program's own",
          "WEBKIT_DISABLE_COMPOSITING_MODE=1" in users and desktop.opened_environment() == users,
          (desktop.opened_environment(), users))

    # Navigation and new windows stay home.
    app.eval("main", "location.href = 'https://example.com/'; return true;")
    time.sleep(1.0)  # room for a wrong navigation to happen
    check("navigation away from our origin is denied",
          app.windows()["main"]["uri"].startswith("pelmora://app/"), app.windows()["main"])
    check("window.open gives nothing", app.eval("main", "return window.open('https://example.com/') === null;"))

    # System notifications.
    answer = app.call("main", "notification:is_permission_granted")
    check("notifications are granted with a server", answer == {"ok": True, "value": True}, answer)
    app.record_events("main")
    answer = app.call("main", "notification:notify", {"id": 42, "title": "Nuevo correo", "body": "Hola"})
    shown = json.loads(desktop.test.Notifications())
    check("notification reaches the server", answer.get("ok") and shown and shown[-1]["summary"] == "Nuevo correo"
          and "default" in shown[-1]["actions"], (answer, shown))
    if shown:
        desktop.test.InvokeAction(shown[-1]["id"], "default")
        taps = wait_for("tap event", lambda: [e for e in app.seen("main") if e["event"] == "notification:action"],
                        timeout=STATE_WAIT)
        check("a click on it reaches the page as a tap", taps[0]["payload"] == {"id": 42, "actionId": "tap"}, taps)

    # The tray.
    wait_for("tray item", lambda: json.loads(desktop.test.Items()), timeout=STATE_WAIT)
    item = json.loads(desktop.test.Item(0))
    # The page pushes its own labels as soon as it starts, so only the shape is fixed here.
    shape = [(m["type"] == "separator", m["enabled"]) for m in item["menu"]]
    check("tray menu: status line (disabled), separator, show, compose, quit",
          shape == [(False, False), (True, True), (False, True), (False, True), (False, True)], item)
    check("tray icon shown with behaviour tray", item["status"] == "Active" and item["id"] == "pelmora-tray", item)
    icon_file = os.path.join(item["iconThemePath"], "hicolor", "scalable", "apps", item["iconName"] + ".svg")
    check("the tray wears Pelmora's own icon, installed beside the program",
          item["iconName"] == "pelmora" and os.path.isfile(icon_file)
          and os.path.commonpath([icon_file, os.path.dirname(os.path.abspath(program_path))])
          == os.path.dirname(os.path.abspath(program_path))
          and "<svg" in open(icon_file).read(), item)
    check("the icon also comes drawn, at the sizes panels use",
          [(w, h) for w, h, _ in item["pixmaps"]] == [(16, 16), (22, 22), (32, 32), (48, 48)]
          and all(n == w * h * 4 for w, h, n in item["pixmaps"]), item["pixmaps"])
    with open(f"/proc/{proc.pid}/maps") as maps:
        renderers = sorted({line.split()[-1] for line in maps if "librsvg" in line or "pixbufloader-svg" in line})
    check("the windows and the tray read the icon's drawn sizes: no SVG renderer in the program's memory",
          renderers == [], renderers)
    check("a left click activates rather than opening the menu", item["itemIsMenu"] is False, item)
    app.call("main", "app_tray_status_set", {"unread": 3, "tooltip": "Pelmora · 3", "status": "3 sin leer"})
    app.call("main", "app_tray_labels_set", {"show": "Mostrar", "compose": "Escribir", "quit": "Cerrar"})
    item = settle(lambda: (lambda i: i if i["menu"][-1]["label"] == "Cerrar" and i["title"] != "Pelmora" else None)(
        json.loads(desktop.test.Item(0)))) or json.loads(desktop.test.Item(0))
    labels = [m["label"] for m in item["menu"] if m["type"] != "separator"]
    check("tray texts follow the page", item["title"] == "Pelmora · 3" and item["toolTip"] == "Pelmora · 3"
          and labels == ["3 sin leer", "Mostrar", "Escribir", "Cerrar"], item)
    app.call("main", "app_close_behavior_set", {"behavior": "quit"})
    check("behaviour quit hides the icon",
          settle(lambda: json.loads(desktop.test.Item(0))["status"] == "Passive"))
    app.call("main", "app_close_behavior_set", {"behavior": "tray"})

    # Close to the tray, a second start brings the window back, tray quit ends it.
    app.call("main", "window:close")
    wait_for("main hidden", lambda: not app.windows()["main"]["visible"], timeout=STATE_WAIT)
    check("closing main hides it and the program goes on", proc.poll() is None and not app.windows()["main"]["visible"])
    desktop.test.Activate(0)
    wait_for("main shown by a left click", lambda: app.windows()["main"]["visible"], timeout=STATE_WAIT)
    check("a left click on the icon brings main back", app.windows()["main"]["visible"])
    app.call("main", "window:close")
    wait_for("main hidden again", lambda: not app.windows()["main"]["visible"], timeout=STATE_WAIT)
    desktop.test.SecondaryActivate(0)
    wait_for("main shown by the tray", lambda: app.windows()["main"]["visible"], timeout=STATE_WAIT)
    check("the tray's secondary activation shows main", app.windows()["main"]["visible"])
    app.call("main", "window:minimize")
    wait_for("main minimised", lambda: app.windows()["main"]["iconified"], timeout=STATE_WAIT)
    second = desktop.start_program(program_path, "second")
    code = exit_code(second, 30)
    check("a second start exits at once with 0", code == 0, code)
    try:
        wait_for("main brought forward", lambda: not app.windows()["main"]["iconified"]
                 and app.windows()["main"]["visible"], timeout=STATE_WAIT)
    except TimeoutError:
        pass
    check("the second start brought main forward", app.windows()["main"]["visible"]
          and not app.windows()["main"]["iconified"], app.windows()["main"])
    desktop.test.ClickMenu(0, "Cerrar")
    code = exit_code(proc, 20)
    check("tray quit ends the program with 0", code == 0, code)
    err = open(os.path.join(desktop.out, "first.err")).read()
    check("no tray complaint with a host present", "no se pudo poner el icono" not in err, err[-500:])
    desktop.stop_services()


def run_without_tray(desktop, program_path):
    desktop.start_services(host=False)
    proc, app = launch(desktop, program_path, "trayless")
    line = "Pelmora: no se pudo poner el icono en la barra del sistema: "
    err = settle(lambda: (lambda e: e if line in e else None)(open(os.path.join(desktop.out, "trayless.err")).read())) \
        or open(os.path.join(desktop.out, "trayless.err")).read()
    check("without a StatusNotifier host the one line goes to stderr", line in err, err[-500:])
    pid = proc.pid
    try:
        app.post("main", "process:relaunch")
    except dbus.exceptions.DBusException:
        pass  # the program may go before the script's answer
    wait_for("relaunched", lambda: open(os.path.join(desktop.out, "trayless.err")).read().count(line) == 2,
             timeout=60)
    app = Program(desktop)
    app.wait_loaded("main")
    check("process:relaunch starts the program again in place", proc.poll() is None and proc.pid == pid
          and app.windows()["main"]["visible"], app.windows())
    try:
        app.post("main", "window:close")
    except dbus.exceptions.DBusException:
        pass  # the program may end before the script's answer comes back
    code = exit_code(proc, 20)
    check("without a tray closing main quits with 0", code == 0, code)
    desktop.stop_services()


def run_main_stays_home(desktop, program_path):
    """Main's frame cannot be led off our page: a document that loads without a response
    (about:blank) sends it back to its page, a blob: page of our own making is refused."""
    desktop.start_services(host=True)
    proc, app = launch(desktop, program_path, "home")
    home = app.windows()["main"]["uri"]
    away = {"about:blank": "'about:blank'",
            "a blob: page": "URL.createObjectURL(new Blob(['<p id=\"away\">fuera</p>'], {type: 'text/html'}))"}

    def look():
        """(the window's address, the document's, our page with its bridge and nothing else)"""
        try:
            page = app.eval("main", "return [document.URL, !!window.__PELMORA__ && !document.getElementById('away'),"
                                    " window.__left === true];")
        except dbus.exceptions.DBusException:
            return None  # between documents
        return [app.windows()["main"]["uri"]] + page

    for name, target in away.items():
        app.eval("main", "window.__left = true; setTimeout(() => { location.href = %s; }, 0); return true;" % target)
        # Whatever happens to the frame happens within this: a page of our own loads in milliseconds.
        settle(lambda: (lambda seen: seen and not seen[3])(look()), timeout=5)
        seen = settle(lambda: (lambda seen: seen if seen and seen[0] == home and seen[1] == home and seen[2] else None)(
            look()), timeout=30) or look()
        check("led to %s, main stays on or goes back to its own page" % name,
              seen and seen[0] == home and seen[1] == home and seen[2], seen)
        app.wait_loaded("main")
    check("the program ends cleanly after being led away", app.quit(proc, 20) == 0)
    desktop.stop_services()


def run_save_in_parts(desktop, program_path):
    """A save sent in parts through the real bridge: another write waits for it instead of failing
    or stopping it, and a page that goes mid-save leaves nothing of it and frees the database."""
    desktop.start_services(host=True)
    proc, app = launch(desktop, program_path, "parts")
    db = "sqlite:pelmora.db"

    def sql(cmd, args):
        return app.call("main", "sql:" + cmd, dict(args, db=db))

    def part(tid, number, last, ids):
        statements = [{"query": "INSERT INTO e2e_parts VALUES (?)", "values": [i]} for i in ids]
        return sql("batch", {"statements": statements, "transaction": {"id": tid, "part": number, "last": last}})

    def ids():
        rows = sql("select", {"query": "SELECT id FROM e2e_parts ORDER BY id"})
        return [r["id"] for r in rows.get("value", [])] if rows.get("ok") else rows

    check("a scratch table is made", sql("execute", {"query": "CREATE TABLE e2e_parts (id TEXT PRIMARY KEY)"})
          .get("ok") is True)
    check("the first part is taken", part("t1", 0, False, ["a"]).get("ok") is True)
    # Not awaited: it waits for the write lock the parts hold, in the window's ordinary line.
    app.eval("main", "window.__write = null; window.webkit.messageHandlers.pelmora.postMessage({cmd: 'sql:execute',"
                     " args: {db: %s, query: \"INSERT INTO e2e_parts VALUES ('w')\"}, key: window.__PELMORA__.key})"
                     ".then(r => { window.__write = JSON.parse(r); }); return true;" % json.dumps(db))
    time.sleep(1)  # room for that write to reach the database and wait there; nothing outside shows it waiting
    check("the last part is not held up by the write waiting for it", part("t1", 1, True, ["b"]).get("ok") is True)
    written = settle(lambda: app.eval("main", "return window.__write;"), timeout=30)
    check("the other write waited and was written", written and written.get("ok") is True, written)
    check("both the save and the write are kept", ids() == ["a", "b", "w"], ids())

    check("a second save's first part is taken", part("t2", 0, False, ["x"]).get("ok") is True)
    app.reload("main")
    check("the page gone, its open save is dropped", ids() == ["a", "b", "w"], ids())
    check("its later part finds no save", part("t2", 1, True, ["y"]).get("ok") is not True)
    # Before the service's own limit for a save left open (15 s): freed when the page went.
    started = time.monotonic()
    after = sql("execute", {"query": "INSERT INTO e2e_parts VALUES ('z')"})
    check("the database is free for writes at once", after.get("ok") is True and time.monotonic() - started < 10,
          (after, time.monotonic() - started))
    check("the program ends cleanly", app.quit(proc, 20) == 0)
    desktop.stop_services()


def first_look_of_main(desktop):
    """Main's window at the first look that finds it drawn: (one flat colour?, the colour at its corner).
    A flat colour is the window's own paint: the start look has its logo, the page far more."""
    def drawn():
        found = pelmora_windows(desktop.env)
        if not found:
            return None
        shot = window_pixels(desktop.env, found[0], "48x30!")
        pixels = [tuple(shot[i:i + 3]) for i in range(0, len(shot) - 2, 3)]
        return (len(set(pixels)) == 1, pixels[0]) if pixels and pixels[0] != (0, 0, 0) else None
    return wait_for("main's window drawn", drawn, timeout=60)


def near(colour, expected):
    return len(colour) == 3 and all(abs(a - b) <= 3 for a, b in zip(colour, expected))


def run_start_look(desktop, program_path):
    """Main's window is painted in the start look's background from its first draw, in the theme the
    page last reported; the page draws the start look itself before its script runs and its first
    render takes it away."""
    desktop.start_services(host=True)
    look_file = os.path.join(desktop.env["XDG_CONFIG_HOME"], APP_FOLDER, "start-look")

    def remembered():
        return open(look_file).read() if os.path.exists(look_file) else None

    def start(label, expected, what):
        proc = desktop.start_program(program_path, label, dict(desktop.env, PELMORA_START_TRACE="1"))
        flat, colour = first_look_of_main(desktop)
        check(what, flat and near(colour, expected), (flat, colour))
        app = Program(desktop)
        app.wait_loaded("main")
        return proc, app

    def start_steps(label):
        lines = open(os.path.join(desktop.out, label + ".err"), errors="replace").read().splitlines()
        return [line.split(": ", 1)[1] for line in lines if line.startswith("start +") and ": " in line]

    def switch_theme(app, dark):
        app.eval("main", f"localStorage.setItem('pelmora.theme', '{'dark' if dark else 'light'}'); "
                         f"document.documentElement.classList.toggle('dark', {'true' if dark else 'false'}); return true;")

    proc, app = start("look-dark", DARK, "main's window is first painted in the dark start colour, before the page")
    seen = app.eval("main", "const root = document.documentElement; return [root.hasAttribute('data-start'), "
                            "!!document.getElementById('start-look'), root.classList.contains('dark'), "
                            "document.getElementById('root').childElementCount > 0];")
    check("main is marked for its start look, which the page's first render took away", seen == [True, False, True, True],
          seen)
    steps = start_steps("look-dark")
    order = [step for step in steps if step in ("main", "gtk initialised", "main page: load_uri", "main window shown",
                                                "main page: load started", "main page: committed")]
    check("the start's steps are traced, and main's page starts loading before its window shows",
          order == ["main", "gtk initialised", "main page: load_uri", "main window shown", "main page: load started",
                    "main page: committed"], steps)
    check("the shell remembers main's dark theme", settle(lambda: remembered() == "dark\n"), remembered())
    shade = open_list_shade(desktop, app)
    check("a list's open menu, the toolkit's own, is drawn dark in the dark theme", shade < 100, shade)
    switch_theme(app, dark=False)
    check("a change to the light theme is remembered for the next start",
          settle(lambda: remembered() == "light\n"), remembered())
    shade = open_list_shade(desktop, app)
    check("and light once the page is light", shade > 170, shade)
    check("the program ends cleanly", app.quit(proc, 20) == 0)

    proc, app = start("look-light", LIGHT, "the next start's window is first painted in the light start colour")
    look = app.eval("main", "return document.documentElement.hasAttribute('data-start') && "
                            "!document.getElementById('start-look');")
    check("the light start look went with the page's first render too", look is True, look)
    switch_theme(app, dark=True)
    check("back to dark for the scenarios after", settle(lambda: remembered() == "dark\n"), remembered())
    check("the program ends cleanly after the light start", app.quit(proc, 20) == 0)
    desktop.stop_services()


def open_list_shade(desktop, app):
    """Opens a list on main with a real click and answers how light its open menu is (0-255, the mean
    of a patch of it away from the marked first choice); closes it again. The list stands on a magenta
    sheet, so the patch shows when the menu covers it."""
    app.eval("main", "document.getElementById('shade-probe')?.remove();"
                     "document.body.insertAdjacentHTML('beforeend', '<div id=\"shade-probe\" style=\"position:fixed;"
                     "left:0;top:0;width:400px;height:320px;z-index:99;background:#ff00ff\"><select style=\"position:"
                     "absolute;left:40px;top:40px;width:240px;height:32px\">' + ['uno','dos','tres','cuatro','cinco']"
                     ".map((n) => `<option>${n}</option>`).join('') + '</select></div>'); return true;")
    at = window_geometry(desktop.env, pelmora_windows(desktop.env)[0])
    x, y = int(at["X"]) + 40, int(at["Y"]) + 40

    def magenta_share(left, top):
        raw = subprocess.run(["import", "-silent", "-window", "root", "-crop", f"24x30+{left}+{top}", "-depth", "8",
                              "rgb:-"], env=desktop.env, capture_output=True, timeout=60).stdout
        pixels = [raw[i:i + 3] for i in range(0, len(raw) - 2, 3)]
        return (sum(p[0] > 200 and p[1] < 60 and p[2] > 200 for p in pixels) / len(pixels) if pixels else 1.0), raw

    # The sheet on the screen first, so the click finds the list.
    wait_for("the list drawn", lambda: magenta_share(x + 180, y + 80)[0] == 1.0, timeout=20)
    xdo(desktop.env, "mousemove", x + 100, y + 16, "click", "1")

    def menu_patch():
        # Right of the third and fourth choices' words, where the menu is its plain background.
        share, raw = magenta_share(x + 180, y + 80)
        return sum(raw) / len(raw) if share == 0 else None

    shade = wait_for("the list's menu open", menu_patch, timeout=20)
    xdo(desktop.env, "key", "Escape")
    app.eval("main", "document.getElementById('shade-probe')?.remove(); return true;")
    return shade


def seed_database(desktop, bridge_path, config_home):
    """pelmora.db written by the page's own store code through the real SQL service."""
    ids = seed_profile(desktop, SEED, bridge_path, config_home=config_home)
    return db_path(config_home), json.loads(ids)


def stored_state(db_file):
    """What pelmora.db holds now: {id: (unread, starred, folder)} and the stored settings."""
    flags = {row[0]: tuple(row[1:]) for row in query(db_file, "SELECT id, unread, starred, folder FROM messages")}
    return flags, stored_settings(db_file)


def envelope(message_id):
    """The script expression of a letter's envelope on the main window's desk."""
    return "document.querySelector('[data-message-drag=\"%s\"] button.env')" % message_id


def click_letter_button(app, label, text):
    """Clicks a button of the letter window after the script has answered: the window may be
    gone before an answer could come back."""
    return click(app, '[data-testid="letter-surface"] button', text, label=label, later=True)


def letter_subject(app, label):
    """The subject a letter window shows once its store has read the letter."""
    app.wait_loaded(label)
    return settle(lambda: app.eval(label, "const h = document.querySelector('[data-testid=\"letter-surface\"] h1');"
                                          "return h ? h.textContent : null;"))


def run_letter_window(desktop, program_path, bridge_path):
    """Letters opened in their own windows: the label, a change made there reaching the main
    window's database, "letter-closed" on close, focusing and docking."""
    config_home = os.path.join(desktop.root, "letter-config")
    env = dict(desktop.env, XDG_CONFIG_HOME=config_home)
    db_file, ids = seed_database(desktop, bridge_path, config_home)
    flags, _ = stored_state(db_file)
    check("the test's pelmora.db holds one account's three unread letters",
          ids == ["e2e-1", "e2e-2", "e2e-3"] and all(flags.get(i) == (1, 0, "inbox") for i in ids), (ids, flags))

    desktop.start_services(host=True)
    proc, app = launch(desktop, program_path, "letter", env=env)

    def pressed(message_id):
        return app.eval("main", "return %s.getAttribute('aria-pressed');" % envelope(message_id))

    shown = settle(lambda: app.eval("main", "return [...document.querySelectorAll('[data-message-drag]')]"
                                            ".map(e => e.dataset.messageDrag).sort();") == ids)
    check("the main window shows the three letters of the database", shown,
          app.eval("main", "return document.body.innerText.slice(0, 400);"))

    # The user opens a letter; with letters set to open in a window the page pops it out.
    app.record_events("main")
    app.eval("main", "%s.click(); return true;" % envelope("e2e-2"))
    letter = wait_for("the letter window", lambda: app.windows().get("letter-e2e-2"), timeout=STATE_WAIT)
    check("the letter opens in a window labelled letter-<id> on its own address, at the default size",
          letter["uri"] == "pelmora://app/index.html?letter=e2e-2" and letter["visible"]
          and (letter["width"], letter["height"]) == (720, 820), letter)
    subject = letter_subject(app, "letter-e2e-2")
    check("the letter window reads its letter from the database", subject == "Viaje a Lisboa", subject)
    parts = app.eval("letter-e2e-2", "const v = document.querySelector('[data-testid=\\\"letter\\\"]');"
                                     "return v ? [v.dataset.letter, !!v.querySelector('[data-testid=\\\"letter-actions\\\"]'),"
                                     " document.querySelectorAll('[data-grip]').length] : null;")
    check("the letter window draws the reading view with its actions and eight resize grips",
          parts == ["e2e-2", True, 8], parts)
    check("the main window marks the letter as open in a window", settle(lambda: pressed("e2e-2") == "true"))
    flags = settle(lambda: (lambda f: f if f.get("e2e-2", (1,))[0] == 0 else None)(stored_state(db_file)[0])) \
        or stored_state(db_file)[0]
    check("opening it marks it read in pelmora.db, the others stay unread",
          flags == {"e2e-1": (1, 0, "inbox"), "e2e-2": (0, 0, "inbox"), "e2e-3": (1, 0, "inbox")}, flags)

    # A change only the letter window makes: its new size, remembered for the next letter.
    # The handler's wrapper object is kept alive from window: a collected wrapper comes
    # back without our postMessage, and the calls would go unseen.
    app.eval("letter-e2e-2", "const h = window.webkit.messageHandlers.pelmora, post = h.postMessage.bind(h);"
                             "window.__calls = []; window.__wrappedHandler = h;"
                             "h.postMessage = (m) => { window.__calls.push(m.cmd); return post(m); };"
                             "return true;")
    xid = x_window_sized(env, 720, 820)
    xdo(env, "windowsize", xid or "none", "900", "700")
    settings = settle(lambda: (lambda s: s if s.get("letterWindowSize") else None)(stored_state(db_file)[1])) \
        or stored_state(db_file)[1]
    check("a size set in the letter window reaches the main window's pelmora.db",
          xid and settings.get("letterWindowSize") == {"width": 900, "height": 700},
          (xid, settings.get("letterWindowSize")))
    forwarded = [e for e in app.seen("main") if e["event"] == "mail-operations"]
    calls = app.eval("letter-e2e-2", "return window.__calls;")
    check("the letter window hands its change to main as mail-operations and writes no SQL itself",
          forwarded and all(e["source"] == "letter-e2e-2" for e in forwarded)
          and any(op["kind"] == "meta" for e in forwarded for op in e["payload"])
          and "event:emit" in calls and not [c for c in calls if c in ("sql:execute", "sql:batch")],
          (calls, forwarded))

    # The user closes it with its own button.
    check("the letter window has its close button", click_letter_button(app, "letter-e2e-2", "Cerrar"))
    wait_for("letter window gone", lambda: "letter-e2e-2" not in app.windows(), timeout=STATE_WAIT)
    closed = settle(lambda: [e for e in app.seen("main") if e["event"] == "letter-closed"])
    check("closing it tells main its id", closed == [{"event": "letter-closed", "payload": "e2e-2",
                                                      "source": "native"}], closed)
    check("the main window no longer shows it as open in a window", settle(lambda: pressed("e2e-2") == "false"))
    flags, settings = stored_state(db_file)
    check("pelmora.db keeps the read flag and the size after the close",
          flags.get("e2e-2") == (0, 0, "inbox") and settings.get("letterWindowSize") == {"width": 900, "height": 700},
          (flags, settings.get("letterWindowSize")))

    # The next letter opens at the size the last one was given; asking again focuses it.
    app.eval("main", "%s.click(); return true;" % envelope("e2e-3"))
    letter = wait_for("the second letter window", lambda: app.windows().get("letter-e2e-3"), timeout=STATE_WAIT)
    check("the next letter window opens at the remembered size", (letter["width"], letter["height"]) == (900, 700),
          letter)
    subject = letter_subject(app, "letter-e2e-3")
    main_xid = x_window_sized(env, 1440, 900)
    xdo(env, "windowactivate", "--sync", main_xid or "none")
    main_active = settle(lambda: app.windows()["main"]["active"] and not app.windows()["letter-e2e-3"]["active"])
    app.eval("main", "%s.click(); return true;" % envelope("e2e-3"))
    focused = settle(lambda: app.windows()["letter-e2e-3"]["active"])
    letters = sorted(label for label in app.windows() if label.startswith("letter-"))
    check("opening an open letter again focuses its window, no second one",
          subject == "Acta de la reunión" and main_active and focused and letters == ["letter-e2e-3"],
          (subject, main_active, letters, app.windows()))

    # Docking: the letter goes back to the main window's desk and its window closes.
    check("the letter window has its dock button", click_letter_button(app, "letter-e2e-3", "Traer al escritorio"))
    wait_for("docked letter window gone", lambda: "letter-e2e-3" not in app.windows(), timeout=STATE_WAIT)
    events = settle(lambda: (lambda e: e if len(e) == 2 else None)(
        [(e["event"], e["payload"]) for e in app.seen("main") if e["event"] in ("letter-dock", "letter-closed")
         and e["payload"] in ("e2e-3", {"id": "e2e-3"})]))
    check("docking tells main to take the letter back, then that the window closed",
          events == [("letter-dock", {"id": "e2e-3"}), ("letter-closed", "e2e-3")], events)
    check("the docked letter is open on the main window's desk", settle(lambda: pressed("e2e-3") == "true"))

    code = app.quit(proc, 20)
    check("the program ends cleanly after the letter scenario", code == 0, code)
    desktop.stop_services()


# The colour the page paints at a point: the first ancestor of the element there with a background.
PAINTED_AT = """let e = document.elementFromPoint(%d, %d);
while (e) { const c = getComputedStyle(e).backgroundColor;
  if (c && c !== 'rgba(0, 0, 0, 0)' && c !== 'transparent') return c.match(/\\d+/g).slice(0, 3).map(Number);
  e = e.parentElement; }
return null;"""
LOOK = """const root = document.documentElement, css = getComputedStyle(root);
return [root.dataset.window ?? null, root.classList.contains('dark'), root.dataset.contrast ?? null,
        css.getPropertyValue('--paper').trim(), css.getPropertyValue('--paper-edge').trim()];"""
NIGHT_PAPER, DAY_PAPER, ALTO_EDGE = "#f5eee1", "#fffdf8", "#b8a888"


def set_stored_settings(db_file, **changes):
    """Changes the stored settings of a seeded pelmora.db before the program starts."""
    db = sqlite3.connect(db_file)
    try:
        payload = json.loads(db.execute("SELECT payload FROM mailbox_meta WHERE id = 1").fetchone()[0])
        payload["settings"].update(changes)
        db.execute("UPDATE mailbox_meta SET payload = ? WHERE id = 1", (json.dumps(payload),))
        db.commit()
    finally:
        db.close()


def run_window_look(desktop, program_path, bridge_path):
    """Letter and compose windows in the Night theme with high contrast: each is marked as its kind
    of window, takes the theme and the contrast, and the screen shows the theme's paper there."""
    config_home = os.path.join(desktop.root, "look-config")
    env = dict(desktop.env, XDG_CONFIG_HOME=config_home)
    db_file, ids = seed_database(desktop, bridge_path, config_home)
    set_stored_settings(db_file, theme="dark", contrast="alto", keepLetterWindowSize=False)
    desktop.start_services(host=True)
    proc, app = launch(desktop, program_path, "look", env=env)
    settle(lambda: app.eval("main", "return !!%s;" % envelope("e2e-1")))
    app.eval("main", "%s.click(); return true;" % envelope("e2e-1"))
    wait_for("the letter window", lambda: app.windows().get("letter-e2e-1"), timeout=STATE_WAIT)
    app.wait_loaded("letter-e2e-1")
    answer = app.call("main", "window:create", {"label": "compose-new", "url": "index.html?compose=new",
                                                "title": "Pelmora", "width": 760, "height": 880,
                                                "minWidth": 420, "minHeight": 460, "decorations": False,
                                                "transparent": True})
    check("a compose window opens beside the letter", answer == {"ok": True, "value": None}, answer)
    app.wait_loaded("compose-new")
    for label, kind, size, ready in (("letter-e2e-1", "letter", (720, 820), '[data-testid="letter"]'),
                                     ("compose-new", "compose", (760, 880), "[data-compose-sheet]")):
        settle(lambda: app.eval(label, "return !!document.querySelector(%s);" % json.dumps(ready)))
        look = settle(lambda: (lambda v: v if v[2] == "alto" else None)(app.eval(label, LOOK)))
        check("the %s window is marked as one and takes the Night theme and high contrast" % kind,
              look == [kind, True, "alto", NIGHT_PAPER, ALTO_EDGE], look)
        xid = wait_for("the %s window on the screen" % kind, lambda: x_window_sized(desktop.env, *size), timeout=60)
        shot = window_still(desktop.env, xid)
        # A point of bare paper: the bottom edge, away from the grips and the buttons.
        x, y = size[0] // 2, size[1] - 12
        painted = app.eval(label, PAINTED_AT % (x, y))
        at = (y * size[0] + x) * 3
        pixel = tuple(shot[at:at + 3]) if shot and len(shot) >= at + 3 else ()
        night = tuple(int(NIGHT_PAPER[i:i + 2], 16) for i in (1, 3, 5))
        day = tuple(int(DAY_PAPER[i:i + 2], 16) for i in (1, 3, 5))
        check("the %s window's screen shows the Night paper, not a white or Daylight ground" % kind,
              near(pixel, night) and not near(pixel, day) and painted == list(night), (pixel, painted))
        desktop.screenshot("look-%s-night.png" % kind)
    app.post("compose-new", "window:close")
    app.quit(proc)
    desktop.stop_services()


ENGLISH = """const text = document.body.innerText;
return [%s.every((w) => text.includes(w)), %s.some((w) => text.includes(w))];"""


def speaks(app, label, english, spanish):
    """[every English word shown, any Spanish word shown] in a window."""
    return app.eval(label, ENGLISH % (json.dumps(english), json.dumps(spanish)))


def open_compose(app):
    answer = app.call("main", "window:create", {"label": "compose-new", "url": "index.html?compose=new",
                                                "title": "Pelmora", "width": 760, "height": 880,
                                                "minWidth": 420, "minHeight": 460, "decorations": False,
                                                "transparent": True})
    app.wait_loaded("compose-new")
    settle(lambda: app.eval("compose-new", "return !!document.querySelector('[data-compose-send]');"))
    return answer


def chooser_buttons(app):
    """Opens the mail import's file chooser and answers the texts of its buttons."""
    app.post("main", "mail_import_pick")
    shown = wait_for("the file chooser", lambda: app.dialogs(), timeout=STATE_WAIT)
    return shown[0]["buttons"]


def run_language(desktop, program_path, bridge_path):
    """English chosen in the settings: the window, a window opened after, the tray menu and the
    next start all speak English."""
    config_home = os.path.join(desktop.root, "language-config")
    env = dict(desktop.env, XDG_CONFIG_HOME=config_home)
    db_file, _ = seed_database(desktop, bridge_path, config_home)
    desktop.start_services(host=True)
    proc, app = launch(desktop, program_path, "language", env=env)
    settle(lambda: app.eval("main", "return !!document.querySelector('[data-top-bar]');"))
    spanish_chooser = chooser_buttons(app)
    check("GTK's file chooser speaks Spanish with the page", "_Cancelar" in spanish_chooser, spanish_chooser)
    desktop.screenshot("language-chooser-es.png")
    app.cancel_dialogs()
    press(app, "button", "Ajustes")
    press(app, '[data-settings-section="appearance"]')
    press(app, "button", "English")
    now = settle(lambda: (lambda v: v if v[0] else None)(speaks(app, "main", ["Language", "Appearance"], ["Idioma"])))
    check("choosing English turns the settings page to English", now == [True, False], now)
    tray = settle(lambda: (lambda i: i if i["menu"][-1]["label"] == "Quit Pelmora" else None)(
        json.loads(desktop.test.Item(0)))) or json.loads(desktop.test.Item(0))
    labels = [m["label"] for m in tray["menu"] if m["type"] != "separator"][1:]
    check("the tray menu follows", labels == ["Open Pelmora", "Write a message", "Quit Pelmora"], tray["menu"])
    open_compose(app)
    composing = speaks(app, "compose-new", ["Seal and send"], ["Sellar y enviar"])
    check("a compose window opened after speaks English", composing == [True, False], composing)
    desktop.screenshot("language-english-compose.png")
    english_chooser = chooser_buttons(app)
    check("and GTK's file chooser speaks English", "_Cancel" in english_chooser
          and "_Cancelar" not in english_chooser, english_chooser)
    desktop.screenshot("language-chooser-en.png")
    app.cancel_dialogs()
    app.post("compose-new", "window:close")
    stored = wait_for("language en in pelmora.db",
                      lambda: (lambda st: st if st.get("language") == "en" else None)(stored_settings(db_file)),
                      timeout=60)
    check("the choice is stored", stored.get("language") == "en", stored)
    check("the program quits", app.quit(proc) == 0)

    proc, app = launch(desktop, program_path, "language-again", env=env)
    settle(lambda: app.eval("main", "return !!document.querySelector('[data-top-bar]');"))
    press(app, "button", "Settings")
    press(app, '[data-settings-section="appearance"]')
    again = settle(lambda: (lambda v: v if v[0] else None)(speaks(app, "main", ["Language", "Appearance"], ["Idioma"])))
    check("after a restart the window still speaks English", again == [True, False], again)
    desktop.screenshot("language-english-settings.png")
    press(app, "button", "Theme")
    light = settle(lambda: app.eval("main", "return !document.documentElement.classList.contains('dark');"))
    check("the English theme button turns the window to Daylight", light)
    desktop.screenshot("language-english-day-settings.png")
    open_compose(app)
    composing = speaks(app, "compose-new", ["Seal and send"], ["Sellar y enviar"])
    check("and so does a compose window after the restart", composing == [True, False], composing)
    app.post("compose-new", "window:close")
    app.quit(proc)
    desktop.stop_services()


def run_load_in_parts(desktop, program_path, bridge_path):
    """A mailbox large enough that the page reads its letters in several parts, through the real
    shell: every letter reaches the desk once, none lost between parts and none read twice."""
    config_home = os.path.join(desktop.root, "parts-config")
    env = dict(desktop.env, XDG_CONFIG_HOME=config_home)
    ids = json.loads(seed_profile(desktop, SEED, bridge_path, 6000, config_home=config_home))
    check("pelmora.db holds 6,003 letters", len(ids) == 6003 and len(set(ids)) == 6003, len(ids))
    desktop.start_services(host=False)
    proc, app = launch(desktop, program_path, "load", env=env)
    unread = settle(lambda: app.eval("main", "const u = document.querySelector('.rail__unread');"
                                             "return u && u.textContent === '6003 sin leer' ? u.textContent : null;"),
                    timeout=60)
    check("the desk counts every letter of the file unread, once", unread == "6003 sin leer",
          app.eval("main", "const u = document.querySelector('.rail__unread'); return u && u.textContent;"))
    check("the newest letter is drawn first", settle(lambda: app.eval(
        "main", "return !!document.querySelector('[data-message-drag=\"e2e-1\"]');")))
    check("the program ends cleanly", app.quit(proc, 20) == 0)
    desktop.stop_services()


def run_quit_saves(desktop, program_path, bridge_path):
    """A change made just before the window's close quits the program is in pelmora.db after
    it: the page keeps a change a moment before saving it, and main saves before the quit."""
    config_home = os.path.join(desktop.root, "quit-config")
    env = dict(desktop.env, XDG_CONFIG_HOME=config_home)
    db_file, ids = seed_database(desktop, bridge_path, config_home)
    desktop.start_services(host=False)  # no tray: closing main quits
    proc, app = launch(desktop, program_path, "quit", env=env)
    shown = settle(lambda: app.eval("main", "return document.querySelectorAll('[data-message-drag]').length;") == 3)
    check("the main window shows the seeded letters", shown)
    # One script, so the close follows the change at once: select, mark read, close. The close
    # goes on the next turn of the page's loop, after the script's answer, which a quit would cut.
    try:
        marked = app.eval("main", """
            document.querySelector('[data-message-drag="e2e-1"] .tile__select').click();
            await new Promise((r) => setTimeout(r, 100));
            const b = [...document.querySelectorAll('button')].find((e) => e.textContent.trim() === 'Marcar como leído');
            if (!b) return false;
            b.click();
            setTimeout(() => window.webkit.messageHandlers.pelmora.postMessage(
              {cmd: 'window:close', args: {}, key: window.__PELMORA__.key}).catch(() => {}), 0);
            return true;""")
    except dbus.exceptions.DBusException:
        marked = "the program went before the script's answer"
    check("the letter is marked read on the desk and the window closed at once", marked is True, marked)
    code = exit_code(proc, 20)
    check("closing main quits with 0", code == 0, code)
    flags, _ = stored_state(db_file)
    check("pelmora.db keeps the read mark made just before the quit",
          flags.get("e2e-1") == (0, 0, "inbox") and flags.get("e2e-2") == (1, 0, "inbox"), flags)
    desktop.stop_services()


def seed_letters(desktop, bridge_path, config_home, origin, imap_port=None):
    """pelmora.db with one letter per hostile sample and a newsletter, all aimed at `origin`;
    with `imap_port`, only an IMAP account on that port instead."""
    extra = [imap_port] if imap_port else []
    return json.loads(seed_profile(desktop, SEED_LETTERS, bridge_path, origin, *extra, config_home=config_home))


def letter_host(message_id):
    return "document.querySelector('[data-testid=\"letter\"][data-letter=\"%s\"] [data-mail-html]')" % message_id


def open_in_sheet(app, message_id):
    """Opens a letter from its envelope on the desk and waits for its HTML body."""
    app.eval("main", "delete window.__pwned; %s.click(); return true;" % envelope(message_id))
    return settle(lambda: app.eval("main", "const h = %s; return !!(h && h.shadowRoot && "
                                           "h.shadowRoot.querySelector('.mail-html'));" % letter_host(message_id)))


def shadow_pictures(app, label, message_id):
    return app.eval(label, "const h = %s; return h ? Object.fromEntries([...h.shadowRoot.querySelectorAll('img')]"
                           ".map(i => [i.alt, i.getAttribute('src') || ''])) : null;" % letter_host(message_id))


def banner_button(app, label, text):
    return click(app, ".remote-banner button", text, label=label)


def review_with_clamd(app, card):
    """With a real clamd up: "Revisar" on the card's risk panel, then "Guardar en disco". Answers
    whether an engine's finding was shown and whether saving then asks to insist."""
    clamd = Clamd()
    try:
        app.eval("main", "%s.querySelector('[data-action=\"review\"]').click(); return true;" % card)
        flagged = settle(lambda: app.eval("main", "return document.body.innerText.includes('Un motor lo marcó');"))
        app.eval("main", "%s.querySelector('[data-action=\"save\"]').click(); return true;" % card)
        insist = settle(lambda: app.eval("main", "return [...%s.querySelectorAll('button')]"
                                                 ".some(b => b.textContent === 'Guardar igual');" % card))
        return flagged, insist
    finally:
        clamd.close()


def browser_opens_pdf(desktop, config_home):
    """The desktop's defaults in that profile, with the stand-in browser opening PDF files as well."""
    with open(os.path.join(desktop.env["XDG_CONFIG_HOME"], "mimeapps.list")) as f:
        defaults = f.read()
    with open(os.path.join(config_home, "mimeapps.list"), "w") as f:
        f.write(defaults + "application/pdf=e2e-browser.desktop\n")


def run_letter_html(desktop, program_path, bridge_path):
    """HTML letters in the real window: every hostile sample stays inert in the real letter host;
    a newsletter's remote picture is blocked, shown, then allowed for the sender; its links go to
    the system's browser by click, middle click and keyboard; it opens in a window of its own."""
    recorder = HitRecorder()
    config_home = os.path.join(desktop.root, "letters-config")
    env = dict(desktop.env, XDG_CONFIG_HOME=config_home)
    try:
        seeded = seed_letters(desktop, bridge_path, config_home, recorder.origin)
        browser_opens_pdf(desktop, config_home)
        desktop.start_services(host=True)
        proc, app = launch(desktop, program_path, "letters", env=env)
        shown = settle(lambda: app.eval("main", "return !!%s;" % envelope("reading")))
        check("the main window shows the seeded HTML letters", shown)
        home = app.windows()["main"]["uri"]
        # Dialogs a letter might open are written down instead; the checker comes from the page's sources.
        app.eval("main", "window.__dialogs = []; for (const name of ['alert', 'confirm', 'prompt', 'print'])"
                         " window[name] = (...a) => { window.__dialogs.push(name + ' ' + a.join(' ')); return null; };"
                         "window.__auditLetter = (%s); window.__allowedTags = %s; return true;"
                 % (seeded["audit"], json.dumps(seeded["allowedTags"])))

        # One period holds them all: drawn whole, every envelope is there to be clicked.
        app.eval("main", "document.querySelectorAll('.period__more').forEach(b => b.click()); return true;")
        drawn = settle(lambda: app.eval("main", "return document.querySelectorAll('[data-message-drag]').length;")
                       == len(seeded["hostile"]) + 1)
        check("the desk draws every seeded letter once its period is expanded", drawn)
        failures = []
        for message_id, name in seeded["hostile"]:
            if not open_in_sheet(app, message_id):
                failures.append("%s: never shown" % name)
                continue
            findings = app.eval("main", (
                "const host = %s;"
                "const found = window.__auditLetter(host, {allowedTags: window.__allowedTags, allowRemote: false});"
                "if (window.__dialogs.length) found.push('dialogs: ' + window.__dialogs.splice(0).join(', '));"
                "const head = document.querySelector('[data-testid=\"letter-subject\"]');"
                "const r = head.getBoundingClientRect(), at = document.elementFromPoint(r.x + 3, r.y + 3);"
                "if (!head.contains(at)) found.push('the letter covers the app');"
                "if (location.href !== %s) found.push('the page moved to ' + location.href);"
                "return found;") % (letter_host(message_id), json.dumps(home)))
            if app.windows()["main"]["uri"] != home:
                findings.append("the window moved to " + app.windows()["main"]["uri"])
            findings += ["reached the tracker: " + hit for hit in recorder.take()]
            failures += ["%s: %s" % (name, f) for f in findings]
        time.sleep(1.0)  # a late request still counts
        failures += ["late request: " + hit for hit in recorder.take()]
        # Every web link the checker followed went to the system's browser.
        failures += ["not handed to the browser: " + url for url in ("https://example.invalid/",)
                     if url not in desktop.opened_urls()]
        check("%d hostile letters in the real window: nothing runs, loads, opens a dialog, moves the page or "
              "covers the app, and only allowed elements remain" % len(seeded["hostile"]), not failures,
              "\n".join(failures[:40]))
        check("the page's dialog spies were still in place at the end",
              app.eval("main", "return Array.isArray(window.__dialogs) && window.__dialogs.length === 0;"))
        # The same checks on a letter put into the host uncleaned find its faults.
        last = seeded["hostile"][-1][0]
        control = app.eval("main", (
            "const host = %s; host.shadowRoot.innerHTML = '<img src=\"%s/hit/control\" onerror=\"alert(1)\">'"
            " + '<iframe></iframe>';"
            "await new Promise(r => setTimeout(r, 500));"
            "return window.__auditLetter(host, {allowedTags: window.__allowedTags, allowRemote: false});")
            % (letter_host(last), recorder.origin))
        check("the checks catch an uncleaned letter in the same host: handler, remote picture, element, request",
              any("keeps handler onerror" in f for f in control) and any("keeps remote src" in f for f in control)
              and any("<iframe> is not allowed" in f for f in control)
              and settle(lambda: recorder.take()) == ["/hit/control"], control)

        # The newsletter: the cid picture at once, the remote one only when asked.
        opened = open_in_sheet(app, "reading")
        pictures = settle(lambda: (lambda p: p if p and p.get("logo", "").startswith("data:") else None)(
            shadow_pictures(app, "main", "reading"))) or shadow_pictures(app, "main", "reading")
        state = settle(lambda: app.eval("main", "const b = document.querySelector('.remote-banner');"
                                                "return b && b.dataset.state;"))
        check("the newsletter shows its cid picture and holds the remote one back, nothing reaches the recorder",
              opened and pictures and pictures["logo"].startswith("data:image/gif;base64,")
              and not pictures["pixel"].startswith("http") and state == "blocked" and recorder.take() == [],
              (pictures, state))
        check("the banner offers to show the content", banner_button(app, "main", "Mostrar contenido"))
        hits = settle(lambda: recorder.hits[:])
        check("shown for this letter, the remote picture is fetched from the recorder",
              hits == ["/hit/reading.gif"] and shadow_pictures(app, "main", "reading")["pixel"].endswith(
                  "/hit/reading.gif"), hits)
        recorder.take()
        check("the banner offers to always show the sender", banner_button(app, "main",
                                                                         "Mostrar siempre lo de este remitente"))
        check("the rule turns the button into its undo", settle(lambda: app.eval(
            "main", "return [...document.querySelectorAll('.remote-banner button')]"
                    ".some(b => b.textContent === 'Dejar de mostrar siempre');")))

        # Following its link by mouse, middle button and keyboard: the system's browser, the page stays.
        before = len(desktop.opened_urls())
        main_xid = x_window_sized(env, 1440, 900)
        xdo(env, "windowactivate", "--sync", main_xid or "none")
        spot = app.eval("main", "const a = %s.shadowRoot.querySelector('a'); a.scrollIntoView({block: 'center'});"
                                "const r = a.getBoundingClientRect(); return [Math.round(r.x + r.width / 2),"
                                " Math.round(r.y + r.height / 2)];" % letter_host("reading"))
        link = "https://example.com/nota?a=1&b=2"
        gestures = [("click", ["mousemove", "--window", main_xid or "none", str(spot[0]), str(spot[1]), "click", "1"]),
                    ("middle click", ["mousemove", "--window", main_xid or "none", str(spot[0]), str(spot[1]),
                                      "click", "2"]),
                    ("Enter", ["key", "Return"])]
        followed = []
        for name, command in gestures:
            if name == "Enter":
                app.eval("main", "%s.shadowRoot.querySelector('a').focus(); return true;" % letter_host("reading"))
            xdo(env, *command)
            count = len(followed) + before + 1
            settle(lambda: len(desktop.opened_urls()) >= count)
            followed.append((name, desktop.opened_urls()[count - 1:]))
        time.sleep(0.5)  # room for a wrong extra one
        followed.append(("after", desktop.opened_urls()[before + 3:]))
        labels = sorted(app.windows())
        check("a click, a middle click and Enter on a letter's link hand it to the system's browser, "
              "entities decoded, and the window stays", followed == [(name, [link]) for name, _ in gestures] + [("after", [])] and app.windows()["main"]["uri"]
              == home and labels == ["main"] and recorder.take() == [], (followed, labels))

        # Its PDF opens through the desktop's launcher from the attachment cache, never executable.
        before = len(desktop.opened_urls())
        app.eval("main", "document.querySelector('[data-attachment=\"reading-pdf\"]').click(); return true;")
        opened_pdf = settle(lambda: desktop.opened_urls()[before:])
        pdf_path = opened_pdf[0].replace("file://", "") if opened_pdf else ""
        check("the PDF attachment opens through the launcher as a cached file with no execute bit",
              len(opened_pdf) == 1 and pdf_path.endswith("informe.pdf") and os.path.isfile(pdf_path)
              and os.stat(pdf_path).st_mode & 0o111 == 0 and open(pdf_path, "rb").read().startswith(b"%PDF"),
              opened_pdf)

        # The test marker behind the risk panel: clamd flags it, and saving is gated.
        card = "document.querySelector('[data-attachment=\"reading-marker\"]')"
        gated = app.eval("main", "const c = %s; return c ? [c.dataset.openable, !!c.querySelector('.risk')] : null;"
                         % card)
        check("the marked attachment is held behind the risk panel", gated == ["false", True], gated)
        flagged, insist = review_with_clamd(app, card)
        check("clamd flags the marker on review, and saving it is refused until asked again",
              flagged and insist and desktop.opened_urls()[before + 1:] == [], (flagged, insist))

        # The same letter in a window of its own: read from the database, the sender's rule in force.
        check("the letter has its pop-out button", app.eval(
            "main", "const b = document.querySelector('[data-testid=\"letter-sheet\"] [data-action=\"pop-out\"]');"
                    "if (b) b.click(); return !!b;"))
        window = wait_for("the letter window", lambda: app.windows().get("letter-reading"), timeout=STATE_WAIT)
        app.wait_loaded("letter-reading")
        pictures = settle(lambda: (lambda p: p if p and p.get("pixel", "").startswith("http") else None)(
            shadow_pictures(app, "letter-reading", "reading")))
        check("in its own window the letter shows the cid picture and, by the sender's rule, the remote one",
              window["uri"].endswith("index.html?letter=reading") and pictures
              and pictures["logo"].startswith("data:image/gif") and settle(lambda: recorder.hits[:]) ==
              ["/hit/reading.gif"], (window, pictures))

        code = app.quit(proc, 20)
        check("the program ends cleanly after the HTML letter scenario", code == 0, code)
        desktop.stop_services()
    finally:
        recorder.close()


def click_in(app, selector, text=None):
    """Clicks the first element matching `selector` (and holding `text`); answers whether there was one."""
    return app.eval("main", "const e = [...document.querySelectorAll(%s)].find(e => %s === null || "
                            "e.textContent.includes(%s)); if (e) e.click(); return !!e;"
                    % (json.dumps(selector), json.dumps(text), json.dumps(text)))


def type_into(app, selector, text):
    """Types into a React field as a user would: the native setter, then the input event."""
    return app.eval("main", "const f = document.querySelector(%s); if (!f) return false;"
                            "Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(f, %s);"
                            "f.dispatchEvent(new Event('input', {bubbles: true})); return true;"
                    % (json.dumps(selector), json.dumps(text)))


def body_says(app, text):
    return settle(lambda: app.eval("main", "return document.body.innerText.includes(%s);" % json.dumps(text)))


def open_privacy(app):
    wait_for("the settings", lambda: click_in(app, '[aria-label="Ajustes"]'), timeout=STATE_WAIT, step=0.3)
    return settle(lambda: click_in(app, '[data-settings-section="privacy"]')
                  and app.eval("main", "return !!document.querySelector('[role=\"switch\"][aria-label=\"Escanear "
                                       "antes de guardar\"]');"))


def scan_switch(app):
    return app.eval("main", "const s = document.querySelector('[role=\"switch\"][aria-label=\"Escanear antes de "
                            "guardar\"]'); return s ? s.getAttribute('aria-checked') : null;")


def run_scan_settings(desktop, program_path, bridge_path):
    """Scanning switched by the user in the privacy section with a real clamd and keyring: the
    local engine is named, the online key goes to the keyring and is forgotten; then the marked
    attachment is flagged by "Revisar" and held by the risk panel, while a clean one passes."""
    recorder = HitRecorder()
    config_home = os.path.join(desktop.root, "scan-config")
    env = dict(desktop.env, XDG_CONFIG_HOME=config_home)
    clamd = keyring = None
    try:
        seed_letters(desktop, bridge_path, config_home, recorder.origin)
        clamd = Clamd()
        keyring = start_keyring(desktop)
        desktop.start_services(host=True)
        proc, app = launch(desktop, program_path, "scan", env=env)
        settle(lambda: app.eval("main", "return !!%s;" % envelope("reading")))
        check("the privacy section shows the attachment group", open_privacy(app))
        check("the local engine line names the clamd listening on 3310",
              body_says(app, "ClamAV escuchando en 127.0.0.1:3310"),
              app.eval("main", "const e = document.querySelector('[data-scan-engines]'); return e && e.textContent;"))
        was = scan_switch(app)
        click_in(app, '[role="switch"][aria-label="Escanear antes de guardar"]')
        off = settle(lambda: scan_switch(app) == "false")
        click_in(app, '[data-app-spine] [aria-label="Escritorio"]')
        open_in_sheet(app, "reading")
        card = "document.querySelector('[data-attachment=\"reading-marker\"]')"
        no_review = settle(lambda: app.eval("main", "const c = %s; return !!c && !c.querySelector("
                                                    "'[data-action=\"review\"]');" % card))
        check("switched off, the risk panel has no \"Revisar\"", was == "true" and off and no_review,
              (was, off, no_review))
        open_privacy(app)
        click_in(app, '[role="switch"][aria-label="Escanear antes de guardar"]')
        check("the switch turns scanning on again", settle(lambda: scan_switch(app) == "true"))

        # The online service's key: saved into the real keyring, then forgotten.
        type_into(app, 'input[aria-label="Clave de la API"]', "  clave-de-prueba ")
        click_in(app, '[data-action="scan-key-save"]')
        saved = body_says(app, "Guardada en el llavero del sistema")
        stored = app.call("main", "scan_api_key_has")
        field = app.eval("main", "return document.querySelector('input[aria-label=\"Clave de la API\"]').value;")
        check("the key is saved to the keyring and the field is emptied",
              saved and stored == {"ok": True, "value": True} and field == "", (saved, stored, field))
        desktop.screenshot("scan-settings-night.png")
        check("\"Borrar clave\" is offered while a key is stored",
              settle(lambda: click_in(app, '[data-action="scan-key-delete"]')))
        forgotten = body_says(app, "Clave borrada")
        check("the key is forgotten", forgotten and app.call("main", "scan_api_key_has") == {"ok": True, "value": False}
              and settle(lambda: not app.eval("main", "return !!document.querySelector("
                                                      "'[data-action=\"scan-key-delete\"]');")),
              forgotten)

        # Back at the letter: the marker is flagged and held; the clean file passes.
        click_in(app, '[data-app-spine] [aria-label="Escritorio"]')
        # The sheet may still hold the letter from before; otherwise it is opened again.
        has_review = "const c = %s; return !!c && !!c.querySelector('[data-action=\"review\"]');" % card
        check("back on the desk the letter's risk panel offers \"Revisar\"", settle(
            lambda: app.eval("main", has_review) or (open_in_sheet(app, "reading") and app.eval("main", has_review))))
        app.eval("main", "%s.querySelector('[data-action=\"review\"]').click(); return true;" % card)
        flagged = body_says(app, "Un motor lo marcó")
        verdict = settle(lambda: app.eval("main", "const v = %s.querySelector('.risk__verdict');"
                                                  "return v && v.dataset.verdict;" % card))
        app.eval("main", "%s.querySelector('[data-action=\"save\"]').click(); return true;" % card)
        insist = settle(lambda: app.eval("main", "return %s.querySelector('[data-action=\"save\"]').textContent"
                                                 " === 'Guardar igual';" % card))
        check("\"Revisar\" has clamd flag the marked file and saving it is refused once",
              flagged and verdict == "threat" and insist, (flagged, verdict, insist))
        clean = "document.querySelector('[data-attachment=\"reading-clean\"]')"
        app.eval("main", "%s.querySelector('[data-action=\"review\"]').click(); return true;" % clean)
        passed = settle(lambda: app.eval("main", "const v = %s.querySelector('.risk__verdict');"
                                                 "return v && v.dataset.verdict;" % clean) == "clean")
        app.eval("main", "%s.querySelector('[data-action=\"save\"]').click(); return true;" % clean)
        kept = body_says(app, "Adjunto en disco")
        check("the clean file is reviewed clean and saved at the first press", passed and kept and app.eval(
            "main", "return %s.querySelector('[data-action=\"save\"]').textContent;" % clean) == "Guardar en disco",
            (passed, kept))
        desktop.screenshot("scan-letter-night.png")
        code = app.quit(proc, 20)
        check("the program ends cleanly after the scanning scenario", code == 0, code)
        desktop.stop_services()
    finally:
        if clamd:
            clamd.close()
        stop_keyring(keyring)
        recorder.close()


# Big enough that a sync leaves its bytes on the server: opening and saving it fetch them.
SERVER_PDF = (b"%PDF-1.4\n" + b"".join(b"%% line %05d of the report's padding\n" % n for n in range(1500))
              + b"1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n")


def newsletter_mime(origin):
    """A letter as a server holds it: HTML with a cid picture, a remote picture at `origin`, a PDF
    of some 56 KB and an attachment with clamd's test marker."""
    gif = "R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw=="
    flat = base64.b64encode(SERVER_PDF).decode()
    pdf = "\r\n".join(flat[i:i + 76] for i in range(0, len(flat), 76))
    marker = base64.b64encode(b"MZ test file PELMORA-TEST-MARKER end\n").decode()
    html = ('<p>Hola desde el servidor.</p><img alt="logo" src="cid:logo@dovecot.test">'
            '<img alt="pixel" src="%s/hit/server.gif"><p><a href="https://example.com/servidor">nota</a></p>' % origin)
    text = "\r\n".join([
        "From: Boletin <news@boletin.test>", "To: pelmora@dovecot.test", "Subject: Boletin del servidor",
        "Date: Mon, 14 Dec 2026 10:00:00 +0000", "Message-ID: <boletin-1@boletin.test>", "MIME-Version: 1.0",
        'Content-Type: multipart/mixed; boundary="mix"', "",
        "--mix", 'Content-Type: multipart/related; boundary="rel"', "",
        "--rel", "Content-Type: text/html; charset=utf-8", "", html, "",
        "--rel", "Content-Type: image/gif", "Content-Transfer-Encoding: base64", "Content-ID: <logo@dovecot.test>",
        'Content-Disposition: inline; filename="logo.gif"', "", gif, "--rel--", "",
        "--mix", 'Content-Type: application/pdf; name="informe.pdf"', "Content-Transfer-Encoding: base64",
        'Content-Disposition: attachment; filename="informe.pdf"', "", pdf,
        "--mix", 'Content-Type: application/x-msdownload; name="aviso.exe"', "Content-Transfer-Encoding: base64",
        'Content-Disposition: attachment; filename="aviso.exe"', "", marker, "--mix--", ""])
    return text.encode()


def run_letter_from_dovecot(desktop, program_path, bridge_path):
    """A letter synced from Dovecot: its cid picture and PDF come from the server, its remote picture
    waits for the reader, and it opens in a window of its own."""
    recorder = HitRecorder()
    dovecot = start_dovecot(special_folders=(), users={"pelmora": PASSWORD})
    keyring = None
    config_home = os.path.join(desktop.root, "dovecot-config")
    env = dict(desktop.env, XDG_CONFIG_HOME=config_home)
    try:
        dovecot.seed("pelmora", "INBOX", [newsletter_mime(recorder.origin)])
        seed_letters(desktop, bridge_path, config_home, recorder.origin, imap_port=dovecot.imap_port)
        browser_opens_pdf(desktop, config_home)
        keyring = start_keyring(desktop)
        desktop.start_services(host=True)
        proc, app = launch(desktop, program_path, "dovecot", env=env)
        app.save_password("pelmora@dovecot.test", PASSWORD)
        refreshed = refresh(app)
        check("the reader asks for new mail", refreshed, app.eval("main", "return document.body.innerText.slice(0, 300);"))
        message_id = settle(lambda: envelope_id(app, "Boletin del servidor"), timeout=90)
        check("the letter arrives from Dovecot onto the desk", message_id,
              app.eval("main", "return document.body.innerText.slice(0, 300);"))
        if not message_id:
            raise RuntimeError("the letter never arrived from Dovecot")
        opened = open_in_sheet(app, message_id)
        pictures = settle(lambda: (lambda p: p if p and p.get("logo", "").startswith("data:") else None)(
            shadow_pictures(app, "main", message_id))) or shadow_pictures(app, "main", message_id)
        time.sleep(0.5)  # room for a wrong request to reach the recorder
        check("the synced letter shows its cid picture fetched from the server and holds the remote one back",
              opened and pictures and pictures.get("logo", "").startswith("data:image/gif;base64,")
              and not pictures.get("pixel", "").startswith("http") and recorder.take() == [], pictures)
        banner_button(app, "main", "Mostrar contenido")
        hits = settle(lambda: recorder.hits[:])
        check("shown on request, the remote picture reaches the recorder", hits == ["/hit/server.gif"], hits)

        caption = app.eval("main", "const c = [...document.querySelectorAll('[data-attachment]')]"
                                   ".find(c => c.textContent.includes('informe.pdf')); return c ? c.textContent : null;")
        check("the PDF's card gives its size as decoded, though the sync left its bytes on the server",
              caption and ("%d KB" % round(len(SERVER_PDF) / 1024)) in caption, caption)
        before = len(desktop.opened_urls())
        card = settle(lambda: app.eval("main", "const c = [...document.querySelectorAll('[data-attachment]')]"
                                               ".find(c => c.textContent.includes('informe.pdf'));"
                                               "if (c) c.click(); return !!c;"))
        opened_pdf = settle(lambda: desktop.opened_urls()[before:], timeout=60)
        pdf_path = opened_pdf[0].replace("file://", "") if opened_pdf else ""
        check("its PDF comes from the server whole and opens through the launcher",
              card and pdf_path.endswith("informe.pdf") and os.path.isfile(pdf_path)
              and settle(lambda: open(pdf_path, "rb").read() == SERVER_PDF), opened_pdf)

        # The marked attachment has no bytes in the letter: reviewing it fetches them from Dovecot for clamd.
        card = ("[...document.querySelectorAll('[data-attachment]')]"
                ".find(c => c.textContent.includes('aviso.exe'))")
        gated = app.eval("main", "const c = %s; return c ? [c.dataset.openable, !!c.querySelector('.risk')] : null;"
                         % card)
        flagged, insist = review_with_clamd(app, card)
        check("the server's marked attachment sits behind the risk panel; clamd flags it and saving is gated",
              gated == ["false", True] and flagged and insist, (gated, flagged, insist))

        # Saved through the system's save dialog, driven as a user would: right click, "Guardar como…", a path.
        target = os.path.join(desktop.root, "guardado", "informe-guardado.pdf")
        os.makedirs(os.path.dirname(target))
        main_xid = x_window_sized(env, 1440, 900)
        spot = app.eval("main", "const c = [...document.querySelectorAll('[data-attachment]')]"
                                ".find(c => c.textContent.includes('informe.pdf')); c.scrollIntoView({block: 'center'});"
                                "const r = c.getBoundingClientRect(); return [Math.round(r.x + r.width / 2),"
                                " Math.round(r.y + r.height / 2)];")
        xdo(env, "mousemove", "--window", main_xid or "none", spot[0], spot[1], "click", "3")
        chosen = settle(lambda: app.eval("main", "const i = [...document.querySelectorAll('[role=\"menuitem\"]')]"
                                                 ".find(i => i.textContent.includes('Guardar como')); "
                                                 "if (i) setTimeout(() => i.click(), 0); return !!i;"))

        def save_dialog():
            return xdo(env, "search", "--onlyvisible", "--name", "Guardar el adjunto").stdout.split()
        dialog = settle(save_dialog)

        # The chooser may take a key meant for the path while it draws: while it stays, its name
        # field is selected whole and the path typed again.
        def taken():
            if not save_dialog():
                return True
            try:
                xdo(env, "windowactivate", "--sync", dialog[0])
                xdo(env, "key", "--clearmodifiers", "ctrl+a")
                xdo(env, "type", "--delay", "20", target)
                xdo(env, "key", "Return")
            except subprocess.TimeoutExpired:
                pass  # the dialog went meanwhile
            return settle(lambda: not save_dialog(), 20)
        if dialog:
            settle(taken, 120)
        written = settle(lambda: os.path.isfile(target) and open(target, "rb").read() == SERVER_PDF)
        check("saving the PDF goes through the save dialog and writes the file there, private to the user",
              chosen and dialog and written and os.stat(target).st_mode & 0o777 == 0o600,
              (chosen, dialog, os.path.exists(target)))

        app.eval("main", "const b = document.querySelector('[data-testid=\"letter-sheet\"] [data-action=\"pop-out\"]');"
                         "if (b) b.click(); return !!b;")
        label = "letter-" + message_id
        window = settle(lambda: app.windows().get(label))
        if window:
            app.wait_loaded(label)
        own = settle(lambda: (lambda p: p if p and p.get("logo", "").startswith("data:") else None)(
            shadow_pictures(app, label, message_id))) if window else None
        check("in a window of its own the synced letter shows its body and cid picture, the remote one held back",
              own and not own.get("pixel", "").startswith("http"), (window, own))
        app.quit(proc, 20)
        desktop.stop_services()
    finally:
        stop_keyring(keyring)
        dovecot.stop()
        recorder.close()


def run_without_session_bus(desktop, program_path):
    """No session bus: the single instance falls back to a lock in the runtime folder."""
    env = dict(desktop.env, DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(desktop.root, "no-bus"))

    def visible():
        return pelmora_windows(env)

    first = subprocess.Popen([program_path], env=env, stdout=subprocess.DEVNULL,
                             stderr=open(os.path.join(desktop.out, "nobus.err"), "w"))
    desktop.procs.append(first)
    window = wait_for("window without a bus", visible, timeout=60)[0]
    runtime = os.listdir(env["XDG_RUNTIME_DIR"])
    check("without a session bus the instance lock lives in the runtime folder",
          "app.pelmora.desktop.lock" in runtime, runtime)
    xdo(env, "windowminimize", window)
    wait_for("minimised", lambda: not visible(), timeout=STATE_WAIT)
    second = subprocess.Popen([program_path], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    code = exit_code(second, 30)
    check("without a bus a second start exits with 0", code == 0, code)
    try:
        wait_for("brought forward", visible, timeout=STATE_WAIT)
    except TimeoutError:
        pass
    check("without a bus the second start brought the window forward", visible() == [window] and
          first.poll() is None, (visible(), first.poll()))
    first.terminate()
    first.wait(10)


def run_under_webdriver(desktop, program_path):
    """WebKitWebDriver launches the test build and drives a window of its own."""
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    driver = subprocess.Popen(["WebKitWebDriver", "--host=127.0.0.1", "--port=%d" % port], env=desktop.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    desktop.procs.append(driver)

    def request(method, path, body=None):
        req = urllib.request.Request("http://127.0.0.1:%d%s" % (port, path), method=method,
                                     data=None if body is None else json.dumps(body).encode(),
                                     headers={"Content-Type": "application/json"})
        return json.loads(urllib.request.urlopen(req, timeout=60).read())["value"]

    wait_for("driver listening", lambda: request("GET", "/status")["ready"], timeout=20)
    session = request("POST", "/session", {"capabilities": {"alwaysMatch": {
        "webkitgtk:browserOptions": {"binary": program_path, "args": []}}}})["sessionId"]
    request("POST", "/session/%s/url" % session, {"url": "pelmora://app/index.html"})
    title = request("POST", "/session/%s/execute/sync" % session,
                    {"script": "return [document.title, window.__PELMORA__.label]", "args": []})
    check("WebKitWebDriver drives a window of the test build", title == ["Pelmora", "automation"], title)
    answer = request("POST", "/session/%s/execute/async" % session, {"script": (
        "const done = arguments[0]; window.webkit.messageHandlers.pelmora.postMessage("
        "{cmd: 'lock_read', args: {}, key: window.__PELMORA__.key}).then(done, done);"), "args": []})
    check("a driven page script calls a command and gets its answer",
          json.loads(answer) == {"ok": True, "value": None}, answer)
    try:
        request("DELETE", "/session/%s" % session)
    except Exception:
        pass  # the driver may already have closed its window
    driver.terminate()
    driver.wait(10)


if __name__ == "__main__":
    sys.exit(main())
