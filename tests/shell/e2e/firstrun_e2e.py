#!/usr/bin/python3
"""The first run, the guided tour and the PIN lock in the real program on a private desktop
(see desktop_e2e.py): a profile with one account whose welcome was never seen greets with the
welcome card, the whole tour is walked to its end with its own buttons (the account tabs, which
come with a second account, are passed over, so the first chapter ends too), and once a PIN is
stored the next start shows only the lock screen until the right PIN is typed; the finished tour
does not come back, neither at that start nor after the unlock. A chapter seen again from the
settings in the Daylight theme ends the tour with nothing pending. Run me inside dbus-run-session.

usage: firstrun_e2e.py PROGRAM OUTDIR SQL-BRIDGE
"""
import json
import os
import sys

from page_actions import TYPE, click, next_frames, press, present, still
from pelmora_db import db_path, stored_settings
from program_rig import HERE, check, launch, run_rig, seed_profile, settle, wait_for

SEED = os.path.join(HERE, "seed_firstrun.ts")
CHAPTERS = ["accounts", "mail", "contacts", "calendar", "writing", "notifications", "import", "settings"]

# Every step that can exist with one account (the account tabs come with a second), in chapter order.
ONE_ACCOUNT_WALK = ["accounts.bar", "accounts.rail", "accounts.add", "accounts.form",
                    "mail.desk", "mail.grid", "mail.select", "mail.folders",
                    "contacts.area", "contacts.rail", "contacts.views",
                    "calendar.view", "calendar.new", "calendar.country", "calendar.holidays", "calendar.weather",
                    "calendar.icons",
                    "writing.new", "writing.fields", "writing.signature", "writing.send",
                    "notifications.style", "notifications.sound", "notifications.calendar",
                    "import.target", "import.run",
                    "settings.nav", "settings.welcome", "settings.appearance", "settings.data"]

PIN = "2580"

# The record the page stores for a PIN, made here with the page's own web cryptography.
MAKE_RECORD = """const pin = %s, enc = new TextEncoder();
const salt = btoa(String.fromCharCode(...crypto.getRandomValues(new Uint8Array(16))));
const key = await crypto.subtle.importKey('raw', enc.encode(pin), 'PBKDF2', false, ['deriveBits']);
const bits = await crypto.subtle.deriveBits({name: 'PBKDF2', hash: 'SHA-256', salt: enc.encode(salt), iterations: 120000}, key, 256);
const hash = btoa(String.fromCharCode(...new Uint8Array(bits)));
return JSON.stringify({version: 1, algorithm: 'PBKDF2-SHA256', iterations: 120000, salt, hash});"""

TYPE_PIN = TYPE + """if (!document.querySelector('[data-lock-input]')) return false;
type('[data-lock-input]', %s);
await new Promise((r) => setTimeout(r, 80));
document.querySelector('[data-lock-submit]').click();
return true;"""


def current_step(app):
    return app.eval("main", "return document.querySelector('[data-tour]')?.dataset.tourStep ?? null;")




def tour_open(app):
    return app.eval("main", "return !!document.querySelector('[data-tour], [data-tour-looking]');")


def walk_tour(app, pictures=None):
    """Presses the card's primary button until the tour closes; answers the steps shown.
    `pictures` maps a step to a picture taken of it once the card stands still. A card that
    stays after a few presses, or a step whose element is never found, ends the walk."""
    seen = []
    presses = 0
    while True:
        # None while the step's element is looked for (or the step is skipped after 600 ms).
        step = settle(lambda: current_step(app) or (not tour_open(app) and "closed"))
        if not step or step == "closed":
            return seen
        if not seen or seen[-1] != step:
            seen.append(step)
            presses = 0
        elif presses >= 3:
            return seen
        if pictures and step in pictures:
            still(app)
            pictures.pop(step)()
        settle(lambda: click(app, "[data-tour-next]") or current_step(app) != step)
        presses += 1
        settle(lambda: current_step(app) != step)


def nothing_opens(app):
    """The desk drawn and still for two frames, and no tour card nor one being looked for."""
    still(app)
    next_frames(app)
    return not tour_open(app)


def scenario(desktop, program_path, bridge_path):
    seed_profile(desktop, SEED, bridge_path)
    desktop.start_services(host=True)
    proc, app = launch(desktop, program_path, "first")

    welcome = settle(lambda: present(app, "[data-first-run]"))
    check("first start with a profile whose welcome was never seen shows the welcome", welcome)
    focused = settle(lambda: app.eval("main", "return document.activeElement?.hasAttribute('data-first-run-tour') ?? false;"))
    check("the welcome's focus starts on the tour button", focused)
    still(app)  # past the card's entrance, for the picture
    desktop.screenshot("firstrun-welcome.png")

    click(app, "[data-first-run-tour]")
    first = settle(lambda: current_step(app))
    check("the tour opens at its first card", first == "accounts.bar", first)
    progress = app.eval("main", "return document.querySelector('[data-tour-progress]')?.textContent ?? null;")
    check("with one account the first chapter counts four steps", progress == "1/4 · 1/8", progress)
    pictures = {
        "accounts.form": lambda: desktop.screenshot("firstrun-tour-night-accounts.png"),
        "writing.send": lambda: desktop.screenshot("firstrun-tour-night-compose.png"),
        "settings.data": lambda: desktop.screenshot("firstrun-tour-night-settings.png"),
    }
    steps = walk_tour(app, pictures=pictures)
    check("the tour runs through every chapter to its end", not tour_open(app) and steps[0] == "accounts.bar"
          and "accounts.form" in steps and "writing.send" in steps and steps[-1] == "settings.data", steps)
    check("the account tabs, which one account does not have, are passed over", "accounts.tabs" not in steps, steps)
    check("no chapter is shown twice in one walk", len(steps) == len(set(steps)), steps)
    check("every step is shown, none skipped while its page was still coming", steps == ONE_ACCOUNT_WALK,
          [s for s in ONE_ACCOUNT_WALK if s not in steps])
    check("the compose sheet the tour opened is closed again untouched",
          settle(lambda: not present(app, "[data-compose-sheet]")))
    check("the welcome stays gone", not present(app, "[data-first-run]"))

    record = app.eval("main", MAKE_RECORD % json.dumps(PIN))
    answer = app.call("main", "lock_write", {"record": record})
    check("a PIN record is stored through lock_write", answer == {"ok": True, "value": None}, answer)
    # The settings reach pelmora.db a moment after the last change.
    stored = wait_for("welcomeSeen and every chapter in pelmora.db", lambda: (
        lambda s: s if s.get("welcomeSeen") and s.get("tourDone") == CHAPTERS else None)(
        stored_settings(db_path(desktop.env["XDG_CONFIG_HOME"]))), timeout=60)
    check("every chapter, the first one too, is stored as done", stored.get("tourDone") == CHAPTERS, stored)
    check("the program quits", app.quit(proc) == 0)

    proc, app = launch(desktop, program_path, "second")
    locked = settle(lambda: present(app, "[data-lock-screen]"))
    check("with a PIN set, a restart shows the lock screen", locked)
    check("the desk is not mounted behind the lock", not present(app, "[data-top-bar]"))
    still(app)
    desktop.screenshot("firstrun-locked.png")

    app.eval("main", TYPE_PIN % json.dumps("1111"))
    wrong = settle(lambda: present(app, "[data-lock-error]"))
    check("a wrong PIN is refused and the lock stays", wrong and present(app, "[data-lock-screen]"))
    app.eval("main", TYPE_PIN % json.dumps(PIN))
    opened = settle(lambda: present(app, "[data-top-bar]") and not present(app, "[data-lock-screen]"))
    check("the right PIN opens the desk", opened)
    check("the welcome does not come back once seen", not present(app, "[data-first-run]"))
    check("the finished tour does not come back after the restart and the unlock", nothing_opens(app))
    desktop.screenshot("firstrun-unlocked.png")

    # Daylight: a chapter seen again from the settings, then nothing is pending.
    press(app, "button", "Tema")
    light = settle(lambda: app.eval("main", "return !document.documentElement.classList.contains('dark');"))
    check("the top bar's theme button turns the window to Daylight", light)
    press(app, "button", "Ajustes")
    press(app, '[data-settings-section="welcome"]')
    press(app, '[data-tour-chapter="writing"] button')
    first = settle(lambda: current_step(app))
    check("a chapter opens from the settings", first == "writing.new", first)
    steps = walk_tour(app, pictures={"writing.fields": lambda: desktop.screenshot("firstrun-tour-day-compose.png")})
    check("with every chapter done, the chapter ends the tour", steps == ["writing.new", "writing.fields",
                                                                          "writing.signature", "writing.send"]
          and not tour_open(app), steps)
    check("nothing opens again by itself", nothing_opens(app))
    desktop.screenshot("firstrun-day-settings.png")
    app.quit(proc)


def main():
    program_path, out, bridge_path = sys.argv[1], sys.argv[2], sys.argv[3]
    return run_rig(out, lambda desktop: scenario(desktop, program_path, bridge_path),
                   failure_picture="firstrun-failure.png")


if __name__ == "__main__":
    sys.exit(main())
