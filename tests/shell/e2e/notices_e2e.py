#!/usr/bin/python3
"""Arrival notices in the real program on a private desktop (run me inside dbus-run-session):
letters delivered to a loopback Dovecot become cards in the notice window, a click opens the
letter in main; with a full-screen window in front arrivals are held and summarised when it
goes; with the system style the freedesktop notification arrives and its click opens the
letter; "Probar aviso" in the settings shows the sample card; reminders of seeded events,
brought due by moving main's page clock, show in the event-notice window, answering one leaves
the other in sight, a snoozed one comes back five minutes later and a dismissed one does not,
"Abrir el evento" and a click on a reminder's system notification open the calendar at the event.

usage: notices_e2e.py PROGRAM OUTDIR SQL-BRIDGE
"""
import json
import os
import subprocess
import sys
import time

from mail_servers import dovecot as start_dovecot
from page_actions import envelope_id, refresh, still
from program_rig import STATE_WAIT, check, launch, run_rig, seed_profile, settle, start_keyring, stop_keyring

HERE = os.path.dirname(os.path.abspath(__file__))
SEED = os.path.join(HERE, "seed_notices.ts")
USER, PASSWORD = "pelmora", "clave de prueba"  # the IMAP account seed_notices.ts writes

# A window that asks the window manager for full screen, as a video player or a game does.
FULLSCREEN_WINDOW = """
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
w = Gtk.Window(title="pantalla completa")
w.connect("destroy", Gtk.main_quit)
w.show_all()
w.fullscreen()
w.present()
Gtk.main()
"""


def letter(n, subject, sender="Lucía Ferrer <lucia@equipo.test>"):
    return "\r\n".join([
        "From: %s" % sender, "To: pelmora@dovecot.test", "Subject: %s" % subject,
        "Date: Tue, 15 Dec 2026 09:%02d:00 +0000" % n, "Message-ID: <aviso-%d@equipo.test>" % n,
        "MIME-Version: 1.0", "Content-Type: text/plain; charset=utf-8", "",
        "Hola,\r\nCerré los pendientes del sprint. Quedan tres puntos para el jueves.", ""]).encode()


def seed(desktop, bridge_path, config_home, port):
    """Answers the seeding time (ms): the seeded events start two and three hours after it."""
    return int(seed_profile(desktop, SEED, bridge_path, port, config_home=config_home))


HOUR, MINUTE = 3_600_000, 60_000

# The reminder engine reads the page's clock: main's Date is replaced by one that runs ahead by a
# shift the scenario sets, so reminders hours away fall due now and a snooze's five minutes pass.
SHIFTED_CLOCK = """
if (!window.__clock) {
  const Real = Date;
  const clock = { shift: 0, real: () => Real.now() };
  function Shifted(...args) {
    if (!new.target) return Real();
    return args.length ? new Real(...args) : new Real(Real.now() + clock.shift);
  }
  Object.setPrototypeOf(Shifted, Real);
  Shifted.prototype = Real.prototype;
  Shifted.now = () => Real.now() + clock.shift;
  window.Date = Shifted;
  window.__clock = clock;
}
"""


def clock_to(app, at):
    """Main's page clock reads `at` (ms) now, and runs on from there."""
    return app.eval("main", SHIFTED_CLOCK + "window.__clock.shift = %d - window.__clock.real(); return Date.now();" % at)


def clock_on(app, ms):
    return app.eval("main", SHIFTED_CLOCK + "window.__clock.shift += %d; return Date.now();" % ms)


def run_duties(app):
    """Another window's "mailbox-changed": main loads the mailbox again and runs its duties at once."""
    return app.call("main", "event:emit", {"event": "mailbox-changed", "payload": None, "target": "main"})


def event_cards(app):
    """The invitation cards of the event-notice window while it shows: [title, key]."""
    if not app.windows().get("event-notice", {}).get("visible"):
        return []
    return app.eval("event-notice", "return [...document.querySelectorAll('.invitation')].map(c => "
                                    "[c.querySelector('.invitation__title').textContent, c.dataset.invitationKey]);")


def press_on_card(app, title, button):
    return app.eval("event-notice", "const c = [...document.querySelectorAll('.invitation')].find(c => "
                                    "c.querySelector('.invitation__title').textContent === %s);"
                                    "const b = c && c.querySelector(%s); if (b) b.click(); return !!b;"
                    % (json.dumps(title), json.dumps(button)))


def editor_title(app):
    return app.eval("main", "const i = document.querySelector('[data-event-editor] input[name=title]');"
                            "return i && i.getClientRects().length ? i.value : null;")


def close_editor(app):
    app.eval("main", "const e = document.querySelector('[data-event-editor]');"
                     "e && e.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true})); return true;")
    return settle(lambda: not app.eval("main", "return !!document.querySelector('[data-event-editor]');"))


def notify_cards(app):
    if not app.windows().get("notify", {}).get("visible"):
        return []
    return app.eval("notify", "return [...document.querySelectorAll('.notice-card')].map(c => ({"
                              "kind: c.dataset.noticeKind, style: c.dataset.noticeStyle,"
                              "subject: c.querySelector('.notice-card__subject').textContent,"
                              "sender: (c.querySelector('.notice-card__sender') || {}).textContent}));")


def open_letter_in_main(app, mid):
    return app.eval("main", "return !!document.querySelector('[data-testid=\"letter\"][data-letter=\"%s\"]');" % mid)


def step_aside(app):
    """Minimises main: a notice is for when the user is not looking at the program."""
    app.call("main", "window:minimize")
    settle(lambda: app.windows()["main"]["iconified"] and not app.eval("main", "return document.hasFocus();"))


def run(desktop, program_path, bridge_path):
    dovecot = start_dovecot(special_folders=(), users={USER: PASSWORD})
    keyring = None
    fullscreen = None
    config_home = os.path.join(desktop.root, "notices-config")
    env = dict(desktop.env, XDG_CONFIG_HOME=config_home)
    try:
        dovecot.seed(USER, "INBOX", [letter(0, "Bienvenida al equipo")])
        seeded_at = seed(desktop, bridge_path, config_home, dovecot.imap_port)
        keyring = start_keyring(desktop)
        desktop.start_services(host=True)
        proc, app = launch(desktop, program_path, "notices", env=env)
        app.save_password("pelmora@dovecot.test", PASSWORD)
        refresh(app)
        first = settle(lambda: envelope_id(app, "Bienvenida al equipo"), timeout=90)
        check("the first letter arrives while main has the focus, without a notice",
              first and not app.windows().get("notify", {}).get("visible"), app.windows().get("notify"))

        # 1. A letter arrives while the user looks elsewhere: a card in the notice window.
        step_aside(app)
        dovecot.seed(USER, "INBOX", [letter(1, "Revisión del sprint")])
        refresh(app)
        cards = settle(lambda: [c for c in notify_cards(app) if c["subject"] == "Revisión del sprint"], timeout=90)
        shot = desktop.screenshot("notice-card.png")
        check("a letter delivered to Dovecot shows an envelope card in the notice window",
              cards and cards[0]["style"] == "envelope" and cards[0]["kind"] == "message"
              and cards[0]["sender"] == "Lucía Ferrer", (cards, shot))
        notice = app.windows().get("notify", {})
        check("the notice window sits at the bottom right, out of the way of main",
              notice.get("visible") and notice.get("x", 0) > 1000 and notice.get("y", 0) > 500, notice)
        mid = envelope_id(app, "Revisión del sprint")
        app.eval("notify", "document.querySelector('.notice-card__open').click(); return true;")
        opened = settle(lambda: open_letter_in_main(app, mid) and app.windows()["main"]["visible"]
                        and not app.windows()["main"]["iconified"], timeout=STATE_WAIT)
        check("clicking the card brings main forward with the letter open", opened,
              (app.windows()["main"], mid))
        check("and the notice window goes away", settle(lambda: not app.windows()["notify"]["visible"]),
              app.windows()["notify"])

        # 2. Full screen in front: arrivals are held, then summarised once it goes.
        step_aside(app)
        before = len(json.loads(desktop.test.Notifications()))
        fullscreen = subprocess.Popen(["/usr/bin/python3", "-c", FULLSCREEN_WINDOW], env=env,
                                      stderr=subprocess.DEVNULL)
        quiet = settle(lambda: app.eval("main", "const r = await window.webkit.messageHandlers.pelmora.postMessage("
                                                "{cmd: 'shell_presence', args: {}, key: window.__PELMORA__.key});"
                                                "return JSON.parse(r).value.state === 'fullscreen';"), timeout=30)
        check("the program sees the full-screen window", quiet)
        time.sleep(4)  # the page keeps its last reading of the presence for 4 s: that one grows stale
        dovecot.seed(USER, "INBOX", [letter(2, "Notas de la retro", "Bruno Díaz <bruno@equipo.test>")])
        dovecot.seed(USER, "INBOX", [letter(3, "Turnos de guardia", "Carla Gómez <carla@equipo.test>")])
        refresh(app)
        arrived = settle(lambda: envelope_id(app, "Turnos de guardia") and envelope_id(app, "Notas de la retro"),
                         timeout=90)
        time.sleep(3)  # room for a wrong card or notification to show up
        check("in full screen the arrivals are held: no card, no system notification",
              arrived and not notify_cards(app) and len(json.loads(desktop.test.Notifications())) == before,
              (arrived, notify_cards(app)))
        fullscreen.terminate()
        fullscreen.wait(10)
        fullscreen = None
        summary = settle(lambda: [c for c in notify_cards(app) if c["kind"] == "summary"], timeout=40)
        desktop.screenshot("notice-summary.png")
        check("after full screen one summary card names the held arrivals",
              summary and summary[0]["subject"] == "Llegaron 2 correos"
              and summary[0]["sender"] == "Bruno Díaz · Carla Gómez", summary)
        app.eval("notify", "document.querySelector('.notice-card__open').click(); return true;")
        desk = settle(lambda: app.windows()["main"]["visible"] and not app.windows()["notify"]["visible"])
        check("clicking the summary shows main", desk, app.windows())

        # 3. "Probar aviso" in the notification settings shows the sample card.
        app.eval("main", "document.querySelector('[aria-label=\"%s\"]').click(); return true;" % "Ajustes")
        settle(lambda: app.eval("main", "const b = [...document.querySelectorAll('.settings-page__link')]"
                                        ".find(b => b.textContent === 'Notificaciones'); if (b) b.click(); return !!b;"))
        pressed = settle(lambda: app.eval("main", "const b = document.querySelector('[data-testid=\"notify-test\"]');"
                                                  "if (b) b.click(); return !!b;"))
        sample = settle(lambda: [c for c in notify_cards(app) if c["subject"] == "Revisión del sprint"
                                 and c["kind"] == "summary"], timeout=STATE_WAIT)
        desktop.screenshot("notice-test.png")
        check("\"Probar aviso\" shows the sample card in the notice window", pressed and sample, notify_cards(app))
        app.eval("notify", "document.querySelector('.notice-card__close').click(); return true;")
        settle(lambda: not app.windows()["notify"]["visible"])

        # The calendar test: an invitation card in the event-notice window, near the top.
        app.eval("main", "document.querySelector('[data-testid=\"calendar-test\"]').click(); return true;")
        invitation = settle(lambda: app.windows().get("event-notice", {}).get("visible") and app.eval(
            "event-notice", "const c = document.querySelector('.invitation'); return c ? "
                            "[c.querySelector('.invitation__title').textContent, "
                            "c.querySelector('.invitation__place').textContent] : null;"), timeout=STATE_WAIT)
        still(app, "event-notice")  # the card fades in
        desktop.screenshot("notice-invitation.png")
        window = app.windows().get("event-notice", {})
        check("\"Probar el aviso de calendario\" shows the invitation card near the top of the screen",
              invitation == ["Revisión del sprint", "Sala grande"] and window.get("y", 999) < 100, (invitation, window))
        app.eval("event-notice", "[...document.querySelectorAll('.invitation button')]"
                                 ".find(b => b.textContent === 'Descartar').click(); return true;")
        check("discarding it hides the event-notice window",
              settle(lambda: not app.windows()["event-notice"]["visible"]), app.windows()["event-notice"])

        # 4. The system style: a freedesktop notification whose click opens the letter.
        chosen = app.eval("main", "const b = document.querySelector('.notify-settings__style[data-style=\"system\"]');"
                                  "if (b) b.click(); return !!b;")
        check("the system style is chosen in the settings", chosen)
        step_aside(app)
        before = len(json.loads(desktop.test.Notifications()))
        dovecot.seed(USER, "INBOX", [letter(4, "Presupuesto 2027", "Dana Ruiz <dana@equipo.test>")])
        refresh(app)
        shown = settle(lambda: [n for n in json.loads(desktop.test.Notifications())[before:]
                                if n["summary"] == "Presupuesto 2027"], timeout=90)
        check("with the system style the notification server gets the letter",
              shown and shown[0]["body"].startswith("Dana Ruiz · Hola,") and "default" in shown[0]["actions"]
              and not notify_cards(app), shown)
        if shown:
            desktop.test.InvokeAction(shown[0]["id"], "default")
            opened = settle(lambda: app.eval("main", "const l = document.querySelector('[data-testid=\"letter\"]');"
                                                     "return !!l && l.textContent.includes('Presupuesto 2027');"),
                            timeout=STATE_WAIT)
            check("clicking the system notification opens the letter in main", opened,
                  app.eval("main", "return document.body.innerText.slice(0, 200);"))

        reminders(desktop, app, seeded_at)

        app.quit(proc, 20)
        desktop.stop_services()
    finally:
        if fullscreen:
            fullscreen.terminate()
        stop_keyring(keyring)
        dovecot.stop()


def reminders(desktop, app, seeded_at):
    """5. Reminders: two events due at once in the event-notice window, one snoozed, one dismissed."""
    budget, call = "Revisión del presupuesto", "Llamada con proveedores"
    step_aside(app)
    clock_to(app, seeded_at + 2 * HOUR - 8 * MINUTE)  # both were due two minutes ago
    run_duties(app)
    both = settle(lambda: sorted(t for t, _ in event_cards(app)) == sorted([budget, call]), timeout=STATE_WAIT)
    time.sleep(0.5)  # the cards fade in
    desktop.screenshot("notice-reminders.png")
    check("the two due reminders show as cards in the event-notice window", both, event_cards(app))
    dismissed = press_on_card(app, call, ".invitation__discard")
    rest = settle(lambda: [t for t, _ in event_cards(app)] == [budget])
    check("\"Descartar\" on one card leaves the other in sight", dismissed and rest, event_cards(app))
    snoozed = press_on_card(app, budget, ".invitation__snooze")
    gone = settle(lambda: not app.windows()["event-notice"]["visible"])
    left = app.eval("event-notice", "return document.querySelectorAll('.invitation').length;")
    check("\"Aplazar 5 min\" on the last one closes the window, with no card left in it",
          snoozed and gone and left == 0, (app.windows()["event-notice"], left))

    clock_on(app, 5 * MINUTE + 2_000)
    run_duties(app)
    back = settle(lambda: event_cards(app), timeout=STATE_WAIT)
    time.sleep(0.5)
    desktop.screenshot("notice-reminder-back.png")
    check("five minutes later the snoozed reminder comes back, and the dismissed one does not",
          [t for t, _ in back] == [budget] and ":snooze-" in back[0][1], back)

    pressed = press_on_card(app, budget, ".invitation__open") if back else False
    opened = settle(lambda: editor_title(app) == budget and app.windows()["main"]["visible"]
                    and not app.windows()["main"]["iconified"], timeout=STATE_WAIT)
    desktop.screenshot("notice-reminder-opened.png")
    check("\"Abrir el evento\" brings main forward with the calendar open at the event",
          pressed and opened and not app.windows()["event-notice"]["visible"], (editor_title(app), app.windows()["main"]))
    close_editor(app)

    # The system notification: its click opens the calendar at its event too.
    app.eval("main", "document.querySelector('[aria-label=\"Ajustes\"]').click(); return true;")
    chosen = settle(lambda: app.eval("main", """
      const b = document.querySelector('[data-settings-section="notifications"]'); if (b) b.click();
      const s = document.querySelector('select[aria-label="Cómo avisa una cita"]');
      if (!s) return false;
      Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(s, 'system');
      s.dispatchEvent(new Event('change', { bubbles: true }));
      return s.value === 'system';"""))
    check("the calendar's notices go to the system in the settings", chosen)
    step_aside(app)
    before = len(json.loads(desktop.test.Notifications()))
    clock_to(app, seeded_at + 3 * HOUR - 8 * MINUTE)
    run_duties(app)
    closing = "Cierre del trimestre"
    shown = settle(lambda: [n for n in json.loads(desktop.test.Notifications())[before:] if n["summary"] == closing],
                   timeout=STATE_WAIT)
    check("the reminder reaches the notification server, not the event-notice window",
          shown and "Sala chica" in shown[0]["body"] and not event_cards(app), (shown, event_cards(app)))
    if shown:
        desktop.test.InvokeAction(shown[0]["id"], "default")
        at_event = settle(lambda: editor_title(app) == closing and not app.windows()["main"]["iconified"],
                          timeout=STATE_WAIT)
        desktop.screenshot("notice-reminder-system.png")
        check("clicking the reminder's system notification brings main forward at the event", at_event,
              (editor_title(app), app.windows()["main"]))


def main():
    program_path, out, bridge_path = sys.argv[1], sys.argv[2], sys.argv[3]
    return run_rig(out, lambda desktop: run(desktop, program_path, bridge_path))


if __name__ == "__main__":
    sys.exit(main())
