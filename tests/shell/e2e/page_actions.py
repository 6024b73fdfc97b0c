"""What a user does on a window's page, done through page scripts (Program.eval): clicking,
pressing once a thing is there, typing into fields, reading what is shown, and waiting for the
page to stand still before a picture. Every helper works on main unless given a window's label.
"""
import json

from program_rig import STATE_WAIT, settle, wait_for

# React takes typed text from the input event; the native setter makes the value its own.
# `type(field, text)` takes an element or a selector, for scripts that type among other steps.
TYPE = """const type = (field, text) => {
  const el = typeof field === 'string' ? document.querySelector(field) : field;
  if (!el) throw new Error('no field ' + field);
  const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, text);
  el.dispatchEvent(new Event('input', { bubbles: true }));
};
"""


def click(app, selector, text=None, label="main", later=False, pause=False):
    """Clicks the first enabled element that matches (and whose text or aria-label is `text`);
    answers whether there was one. `later` leaves the click to a timer, so that a call the click
    starts (a system dialog, a synchronous command) does not hold the script's answer; `pause`
    gives the page a moment to draw before the answer."""
    act = "setTimeout(() => el.click(), 0)" if later else "el.click()"
    if pause and not later:
        act += "; await new Promise((r) => setTimeout(r, 60))"
    return app.eval(label, "const el = [...document.querySelectorAll(%s)].find((e) => !e.disabled && (%s === null"
                           " || e.textContent.trim() === %s || e.getAttribute('aria-label') === %s));"
                           "if (!el) return false; %s; return true;"
                    % (json.dumps(selector), json.dumps(text), json.dumps(text), json.dumps(text), act))


def press(app, selector, text=None, label="main", later=False, timeout=60):
    """Clicks once the element is there and enabled, as a user does (the page draws before the
    next step); a TimeoutError when it never is. A click that closes its own window (send,
    mend, close) may take the window before the script answers: once a try was cut short that
    way, the window's being gone means the click went through."""
    cut_short = []

    def attempt():
        try:
            return click(app, selector, text, label, later, pause=True)
        except Exception as e:
            if not no_window(e):
                cut_short.append(e)
            elif cut_short:
                return True
            raise

    return wait_for("%s %s" % (selector, text or ""), attempt, timeout=timeout, step=0.2)


def no_window(error):
    """Whether a page call failed because its window is not there (the shell's NoWindow)."""
    name = getattr(error, "get_dbus_name", lambda: None)()
    return bool(name) and name.endswith(".NoWindow")


def type_into(app, fields, label="main"):
    """Types each (selector, text) in order, letting the page draw between fields."""
    app.eval(label, TYPE + "for (const [s, v] of %s) { type(s, v); await new Promise((r) => setTimeout(r, 60)); }"
                           "return true;" % json.dumps(fields))


def present(app, selector, label="main"):
    return app.eval(label, "return !!document.querySelector(%s);" % json.dumps(selector))


def text_of(app, selector, label="main", drawn=False):
    """The element's text (None when there is none); `drawn` reads it as laid out (innerText)."""
    prop = "innerText" if drawn else "textContent"
    return app.eval(label, "const e = document.querySelector(%s); return e ? e.%s : null;" % (json.dumps(selector), prop))


def envelope_id(app, subject):
    """The message id of the desk's envelope whose text holds `subject`, or None."""
    return app.eval("main", "const e = [...document.querySelectorAll('[data-message-drag]')]"
                            ".find(e => e.textContent.includes(%s)); return e ? e.dataset.messageDrag : null;"
                    % json.dumps(subject))


def refresh(app):
    """The refresh button, pressed from a script so that main keeps out of the way; answers
    whether it was there and enabled."""
    return settle(lambda: click(app, '[data-testid="refresh"]'))


def still(app, label="main", timeout=STATE_WAIT):
    """Waits until nothing on the page moves (looping animations aside), for a picture; answers
    whether it came to rest."""
    return settle(lambda: app.eval(label, "return document.getAnimations().every((a) => a.playState !== 'running'"
                                          " || a.effect?.getTiming?.().iterations === Infinity);"), timeout)


def next_frames(app, label="main"):
    """Answers once the page has drawn two frames: what a script changed is on the screen."""
    app.eval(label, "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;")
