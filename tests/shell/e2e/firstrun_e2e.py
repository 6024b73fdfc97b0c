#!/usr/bin/python3
"""The first run, the guided tour and the PIN lock in the real program on a private desktop
(see desktop_e2e.py): an empty profile greets with the welcome card, the tour is walked to its
end with its own buttons, and once a PIN is stored the next start shows only the lock screen
until the right PIN is typed. Run me inside dbus-run-session.

usage: firstrun_e2e.py PROGRAM OUTDIR
"""
import json
import sys
import time

from page_actions import TYPE, click, present, still
from pelmora_db import db_path, stored_settings
from program_rig import check, launch, run_rig, settle, wait_for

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


def walk_tour(app, limit=120):
    """Presses the card's primary button until the tour closes; answers the steps shown."""
    seen = []
    end = time.time() + limit
    while time.time() < end and tour_open(app):
        step = current_step(app)
        if step is None:
            time.sleep(0.1)  # looking for the step's element, or skipping it after 600 ms
            continue
        if not seen or seen[-1] != step:
            seen.append(step)
        click(app, "[data-tour-next]")
        settle(lambda: current_step(app) != step, timeout=10)
    return seen


def scenario(desktop, program_path):
    desktop.start_services(host=True)
    proc, app = launch(desktop, program_path, "first")

    welcome = settle(lambda: present(app, "[data-first-run]"))
    check("first start with an empty profile shows the welcome", welcome)
    focused = app.eval("main", "return document.activeElement?.hasAttribute('data-first-run-tour') ?? false;")
    check("the welcome's focus starts on the tour button", focused)
    still(app)  # past the card's entrance, for the picture
    desktop.screenshot("firstrun-welcome.png")

    click(app, "[data-first-run-tour]")
    first = settle(lambda: current_step(app))
    check("the tour opens at its first card", first == "accounts.bar", first)
    steps = walk_tour(app)
    check("the tour runs to its end", not tour_open(app) and "writing.send" in steps
          and steps[0] == "accounts.bar", steps)
    check("the compose sheet the tour opened is closed again untouched", not present(app, "[data-compose-sheet]"))
    check("the welcome stays gone", not present(app, "[data-first-run]"))

    record = app.eval("main", MAKE_RECORD % json.dumps(PIN))
    answer = app.call("main", "lock_write", {"record": record})
    check("a PIN record is stored through lock_write", answer == {"ok": True, "value": None}, answer)
    # The settings reach pelmora.db a moment after the last change.
    wait_for("welcomeSeen and tourDone in pelmora.db", lambda: (lambda s: s.get("welcomeSeen") and s.get("tourDone"))(
        stored_settings(db_path(desktop.env["XDG_CONFIG_HOME"]))), timeout=60)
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
    desktop.screenshot("firstrun-unlocked.png")
    app.quit(proc)


def main():
    program_path, out = sys.argv[1], sys.argv[2]
    return run_rig(out, lambda desktop: scenario(desktop, program_path), failure_picture="firstrun-failure.png")


if __name__ == "__main__":
    sys.exit(main())
