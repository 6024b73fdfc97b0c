#!/usr/bin/python3
"""The calendar in the real program on a private desktop: every view over seeded events, an
event swept on the week view with the real mouse and then edited, the public holidays asked
by the page itself from a loopback stand-in through the pelmora: scheme and its CSP (which
refuses any other origin), the weather panel from a loopback forecast server, and an icon folder
picked in the settings through the test build's dialog seam, with a large one whose scan leaves
the window drawing.

usage: calendar_page_e2e.py PROGRAM OUTDIR SQL-BRIDGE HOLIDAYS-ORIGIN
"""
import datetime
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import urllib.parse

from page_actions import TYPE, click, next_frames, still, text_of
from program_rig import answer_dialog, check, launch, pelmora_windows, run_rig, seed_profile, settle, window_geometry, xdo

HERE = os.path.dirname(os.path.abspath(__file__))
SEED = os.path.join(HERE, "seed_calendar.ts")
MONTHS_ES = ("enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre", "octubre",
             "noviembre", "diciembre")
BIG_COUNT, BIG_SIZE = 120, 150_000  # 18 MB: seconds of reading for the back end
SVG = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><circle cx="5" cy="5" r="4" fill="#c7362f"/></svg>'


class Stand_in:
    """A loopback HTTP server answering by path; it writes down each request path."""

    def __init__(self, port, answer):
        asked = self.asked = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                asked.append(self.path)
                status, body = answer(self.path)
                data = body.encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def holidays_answer(today):
    def answer(path):
        if path == "/api/v3/PublicHolidays/%d/ES" % today.year:
            return 200, json.dumps([{"date": "%d-12-25" % today.year, "localName": "Navidad", "name": "Christmas Day",
                                     "countryCode": "ES"}, {"date": today.isoformat(), "localName": "Fiesta de prueba",
                                                            "name": "Test Day", "countryCode": "ES"}])
        return 404, ""
    return answer


def forecast_answer(path):
    now = datetime.datetime.now(datetime.timezone.utc).replace(minute=0, second=0, microsecond=0)
    steps = []
    for h in range(0, 72):
        t = now + datetime.timedelta(hours=h)
        steps.append({"time": t.strftime("%Y-%m-%dT%H:%M:%SZ"), "data": {
            "instant": {"details": {"air_temperature": 10 + (h % 24) / 4, "relative_humidity": 64.0,
                                    "air_pressure_at_sea_level": 1018.0, "ultraviolet_index_clear_sky": 2.5,
                                    "fog_area_fraction": 0.0, "wind_speed": 3.0, "wind_from_direction": 180.0}},
            "next_1_hours": {"summary": {"symbol_code": "rainshowers_day"}}}})
    return 200, json.dumps({"type": "Feature", "properties": {"timeseries": steps}})


def seed(desktop, bridge_path):
    seed_profile(desktop, SEED, bridge_path)


def big_icon_folder(count, size):
    """A folder of `count` SVG files of about `size` bytes each: a scan that takes a while."""
    folder = tempfile.mkdtemp(prefix="pelmora-big-icons-")
    padding = "<!-- %s -->" % ("x" * (size - len(SVG) - 9))
    for n in range(count):
        with open(os.path.join(folder, "icono-%03d.svg" % n), "w") as f:
            f.write(SVG.replace("</svg>", padding + "</svg>"))
    return folder


def main_window(desktop):
    for xid in pelmora_windows(desktop.env):
        values = window_geometry(desktop.env, xid)
        if int(values.get("WIDTH", 0)) >= 1000:
            return xid, int(values["X"]), int(values["Y"])
    return None


def centre(app, selector):
    return app.eval("main", "const r = document.querySelector(%s)?.getBoundingClientRect();"
                            "return r ? [r.x + r.width / 2, r.y + r.height / 2] : null;" % json.dumps(selector))


def set_value(app, selector, value):
    return app.eval("main", TYPE + "if (!document.querySelector(%s)) return false; type(%s, %s); return true;"
                    % (json.dumps(selector), json.dumps(selector), json.dumps(value)))


# Ten idle periods of the page (a half-second pause each where the browser has no idle callback).
IDLE_ROUNDS = ("for (let i = 0; i < 10; i++) await new Promise((r) => typeof requestIdleCallback === 'function'"
               " ? requestIdleCallback(() => r()) : setTimeout(r, 500));")


def run_calendar(desktop, app, holidays, forecast, dialogs, icons, big_icons):
    today = datetime.date.today()
    # a start left alone draws nothing ahead of a screen nobody asked for: after the page has been
    # idle a few times over, the calendar's page is still not made
    entry = settle(lambda: centre(app, 'button[aria-label="Calendario"]'))
    quiet = app.eval("main", IDLE_ROUNDS + "return !document.querySelector('[data-testid=calendar-page]');")
    check("nothing of the calendar is drawn ahead while the user shows no intent", bool(entry) and quiet, quiet)
    # the real pointer on the calendar's entry: from then on, while the mail view is idle, the page
    # is drawn ahead, hidden, and opening it must show that one
    place = main_window(desktop)
    if place and entry:
        xdo(desktop.env, "mousemove", "--sync", int(place[1] + entry[0]), int(place[2] + entry[1]))
    ahead = settle(lambda: app.eval("main", """
      const page = document.querySelector('[data-testid=calendar-page]');
      if (!page || page.getClientRects().length) return false;
      window.__drawnAhead = page;
      return true;"""))
    check("the calendar is drawn ahead, hidden, once the pointer is on its entry", ahead)
    opened = settle(lambda: click(app, 'button[aria-label="Calendario"]') and app.eval(
        "main", "return !!document.querySelector('[data-testid=calendar-page]')?.getClientRects().length"))
    check("the main window opens the calendar", opened)
    if not opened:
        return
    same = app.eval("main", "return document.querySelector('[data-testid=calendar-page]') === window.__drawnAhead")
    check("opening the calendar shows the page drawn ahead, not a new one", bool(ahead) and same, same)
    drawn = {}
    for mode, selector in (("month", ".cal-chip"), ("week", ".cal-block"), ("day", ".cal-block"),
                           ("year", ".cal-year__day"), ("agenda", ".cal-agenda__row")):
        click(app, '[data-calendar-tab="%s"]' % mode)
        drawn[mode] = settle(lambda: app.eval("main", "return document.querySelectorAll('[data-calendar-grid=%s] %s')"
                                                      ".length" % (mode, selector)))
        desktop.screenshot("calendar-%s.png" % mode)
        if mode in ("week", "day"):
            cut = settle(lambda: app.eval("main", CUT_LABELS % mode))
            check("the %s view's hour labels show whole under its header" % mode, cut == [], cut)
    check("each view draws the seeded events", all(drawn.values()), drawn)
    # the hour grid's width is kept in the web view's storage, for the grids drawn ahead in later runs
    width = app.eval("main", "return Number(localStorage.getItem('pelmora.calendar.gridWidth.v1'))")
    check("the hour grid's width is remembered", isinstance(width, (int, float)) and width > 100, width)
    agenda = text_of(app, "[data-calendar-grid=agenda]", drawn=True) or ""
    check("the declined invitation shows nowhere", "Invitación rechazada" not in agenda and "Dentista" in agenda, agenda[:200])
    # WebKitGTK draws a native month input in the process's locale; the title must follow the page's language.
    click(app, '[data-calendar-tab="month"]')
    title = settle(lambda: app.eval("main", "return document.querySelector('[data-calendar-month-picker]')?.textContent"))
    check("the month title is in Spanish", title == "%s de %d" % (MONTHS_ES[today.month - 1], today.year), title)
    app.eval("main", "document.querySelector('[data-calendar-month-picker]').click(); return true;")
    names = settle(lambda: app.eval("main", "const b = [...document.querySelectorAll('.cal-monthpicker__months button')];"
                                            "return b.length ? b.map((e) => e.textContent) : null;"))
    still(app)  # the popover's opening animation ends before the picture
    desktop.screenshot("calendar-month-picker.png")
    check("the month picker lists the Spanish months", names == list(MONTHS_ES), names)
    app.eval("main", "document.querySelector('.cal-monthpicker__months button[data-month=\"%d\"]').click(); return true;"
             % today.month)

    # Holidays: asked by the page itself, once, through the scheme's CSP to the loopback origin.
    click(app, '[data-calendar-tab="month"]')
    cell = '[data-calendar-grid=month] [data-day="%s"]' % today.isoformat()
    named = settle(lambda: text_of(app, cell + " .cal-cell__holiday", drawn=True))
    check("the public holiday reaches the month cell", named == "Fiesta de prueba", (named, holidays.asked))
    check("the holiday service is asked for Spain and the year only",
          settle(lambda: "/api/v3/PublicHolidays/%d/ES" % today.year in holidays.asked)
          and all(p.startswith("/api/v3/PublicHolidays/") and p.endswith("/ES") for p in holidays.asked), holidays.asked)

    # The page's own scheme is a secure context, so it may ask a service of another origin at all.
    context = app.eval("main", "return [location.protocol, window.isSecureContext]")
    check("the page is served by its scheme as a secure context", context == ["pelmora:", True], context)
    # The policy lets the page reach the holiday origin alone: another loopback server is refused.
    probe = "/csp-probe"
    refused = app.eval("main", "return fetch('http://127.0.0.1:%d%s').then(() => 'fetched', (e) => 'refused: ' + e.name)"
                       % (forecast.port, probe))
    check("the page cannot fetch from an origin other than the holiday service's", refused == "refused: TypeError"
          and probe not in forecast.asked, (refused, forecast.asked))

    # Weather: the forecast command on a loopback server; the panel of tomorrow.
    tomorrow = (today + datetime.timedelta(days=1)).isoformat()
    mark = '[data-weather-day="%s"]' % tomorrow
    shown = settle(lambda: text_of(app, mark, drawn=True), 60)
    check("the day carries the forecast's high", bool(shown) and "°" in shown, shown)
    click(app, mark)
    panel = settle(lambda: text_of(app, "[data-weather-panel]", drawn=True))
    check("the weather panel shows the readings", bool(panel) and "1018 hPa" in panel and "España · Madrid" in panel
          and "64 %" in panel, panel)
    app.eval("main", "document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));"
                     "window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })); return true;")

    # The user's icon folder: picked in the settings, scanned by the back end, drawn as an image
    # on the event's day.
    status = pick_icon_folder(app, dialogs, icons, "1 SVG encontrado")
    check("the folder picked in the settings holds one SVG", "1 SVG encontrado" in status, status)
    click(app, 'button[aria-label="Calendario"]')
    icon = settle(lambda: app.eval("main", "const i = document.querySelector('img[data-icon-id=\"folder:torta.svg\"]');"
                                           "return i ? i.src.slice(0, 26) : null;"), 60)
    check("the folder's icon is drawn as an image from a data URL", icon == "data:image/svg+xml;base64,", icon)

    # An event swept on the week view with the real mouse, then edited.
    click(app, '[data-calendar-tab="week"]')
    day = today.isoformat()
    place = main_window(desktop)
    a = settle(lambda: centre(app, '[data-drop="slot-%s-16:00"]' % day))
    app.eval("main", "document.querySelector('[data-drop=\"slot-%s-16:00\"]').scrollIntoView({block: 'center'});"
                     "return true;" % day)
    a = centre(app, '[data-drop="slot-%s-16:00"]' % day)
    b = centre(app, '[data-drop="slot-%s-17:00"]' % day)
    if place and a and b:
        _, wx, wy = place
        xdo(desktop.env, "mousemove", "--sync", int(wx + a[0]), int(wy + a[1]))
        xdo(desktop.env, "mousedown", 1)
        for k in range(1, 6):
            xdo(desktop.env, "mousemove", "--sync", int(wx + a[0]), int(wy + a[1] + (b[1] - a[1]) * k / 5))
        xdo(desktop.env, "mouseup", 1)
    opened = settle(lambda: app.eval("main", "return !!document.querySelector('[data-event-editor]')"))
    times = app.eval("main", "return ['startTime', 'endTime'].map((n) => "
                             "document.querySelector('[data-event-editor] input[name=' + n + ']')?.value)") if opened else None
    check("sweeping 16:00 to 17:00 with the mouse opens a draft of 16:00 to 17:30", times == ["16:00", "17:30"],
          (place, a, b, times))
    engine = app.eval("main", "return navigator.language")
    check("the engine takes the page's language", engine == "es", engine)
    desktop.screenshot("calendar-editor.png")
    if opened and place:
        differing = grid_scrollbar_over_editor(desktop, app, place)
        check("nothing of the hour grid, its scrollbar included, is painted over the open editor", differing == 0,
              differing)
    if opened:
        set_value(app, "[data-event-editor] input[name=title]", "Revisión del plan")
        click(app, "[data-event-save]")
        block = settle(lambda: app.eval("main", "return [...document.querySelectorAll('.cal-block')]"
                                                ".some((b) => b.innerText.includes('Revisión del plan'))"))
        check("the new event is drawn on the week", block)
        app.eval("main", "[...document.querySelectorAll('.cal-block')].find((b) => b.innerText.includes('Revisión del"
                         " plan')).click(); return true;")
        settle(lambda: app.eval("main", "return !!document.querySelector('[data-event-editor]')"))
        set_value(app, "[data-event-editor] input[name=title]", "Revisión final")
        click(app, "[data-event-save]")
        edited = settle(lambda: app.eval("main", "return [...document.querySelectorAll('.cal-block')]"
                                                 ".some((b) => b.innerText.includes('Revisión final'))"))
        check("editing it changes the drawn title", edited)
        typed_date_and_time(desktop, app, place)
    desktop.screenshot("calendar-week-after.png")

    # A large folder: while the back end reads it the main loop stays free. The page itself keeps
    # calling the program from the moment it asks for the scan, so the measure does not hang on how
    # fast this script can poll: a scan on the main loop would answer before the first of those calls.
    app.eval("main", """const h = window.webkit.messageHandlers.pelmora;
      if (!h.__watched) {
        const post = h.postMessage.bind(h);
        h.postMessage = (message) => {
          const reply = post(message);
          if (message && message.cmd === 'icon_folder_scan') {
            const scan = (window.__scan = { answered: false, during: 0, firstBefore: null });
            const done = () => { scan.answered = true; };
            reply.then(done, done);
            const presence = () => post({cmd: 'shell_presence', args: {}, key: window.__PELMORA__.key});
            presence().then(() => { scan.firstBefore = !scan.answered; });
            const again = () => {
              if (scan.answered) return;
              presence().then(() => {
                if (scan.answered) return;
                scan.during += 1;
                again();
              });
            };
            again();
          }
          return reply;
        };
        h.__watched = true;
        // held, so a collection cannot swap the handler's wrapper for one without this hook
        window.__watchedHandler = h;
      }
      window.__scan = null; return true;""")
    answer_dialog(dialogs, big_icons)
    open_calendar_settings(app)
    click(app, "[data-icon-folder-pick]", later=True)
    counted = "%d SVG encontrados" % BIG_COUNT
    status = pick_icon_folder(app, dialogs, None, counted, timeout=120)
    check("the large folder's %d SVG are all read" % BIG_COUNT, counted in status, status)
    scan = app.eval("main", "return window.__scan")
    check("the program answers the page while the large folder is read",
          bool(scan) and scan["answered"] and scan["during"] >= 3, scan)
    check("a call of the page made during the scan answers before it", bool(scan) and scan["firstBefore"] is True,
          scan)


def typed_date_and_time(desktop, app, place):
    """The edited event moved with real key presses: "1530" typed into its start time and
    tomorrow's date typed into its start date; the app's own picker shows Monday first in Spanish."""
    tomorrow = datetime.date.today() + datetime.timedelta(days=1)
    app.eval("main", "[...document.querySelectorAll('.cal-block')].find((b) => b.innerText.includes('Revisión final'))"
                     ".click(); return true;")
    if not settle(lambda: app.eval("main", "return !!document.querySelector('[data-event-editor] input[name=startTime]')")):
        check("the edited event opens again", False)
        return
    _, wx, wy = place

    def type_into(name, keys):
        spot = centre(app, "[data-event-editor] input[name=%s]" % name)
        xdo(desktop.env, "mousemove", "--sync", int(wx + spot[0]), int(wy + spot[1]))
        xdo(desktop.env, "click", 1)
        settle(lambda: app.eval("main", "return document.activeElement?.name === %s" % json.dumps(name)))
        xdo(desktop.env, "key", "ctrl+a")
        xdo(desktop.env, "type", "--delay", "60", keys)
        xdo(desktop.env, "key", "Tab")

    type_into("startTime", "1530")
    times = settle(lambda: (lambda v: v if v == ["15:30", "17:00"] else None)(app.eval(
        "main", "return ['startTime', 'endTime'].map((n) => document.querySelector('[data-event-editor] input[name=' + n + ']').value)")))
    check("typing 1530 into the start time gives 15:30 and the end keeps the length", times == ["15:30", "17:00"],
          app.eval("main", "return [...document.querySelectorAll('[data-event-editor] input')].map((i) => [i.name, i.value])"))
    type_into("startDate", tomorrow.strftime("%d%m%Y"))  # digits alone, as the field takes them
    typed = tomorrow.strftime("%d/%m/%Y")
    shown = settle(lambda: (lambda v: v if v == typed else None)(
        app.eval("main", "return document.querySelector('[data-event-editor] input[name=startDate]').value"))) or \
        app.eval("main", "return document.querySelector('[data-event-editor] input[name=startDate]').value")
    check("the typed date stays in the field as the page writes dates", shown == typed, shown)
    app.eval("main", "document.querySelector('[data-event-editor] input[name=startDate]').parentElement"
                     ".querySelector('button').click(); return true;")
    picker = settle(lambda: app.eval("main", "const p = document.querySelector('[data-date-picker]'); return p ? "
                                             "[p.querySelector('[data-date-picker-title]').textContent, "
                                             "[...p.querySelectorAll('[data-weekday]')].map((w) => w.textContent), "
                                             "p.querySelector('[aria-pressed=true]')?.dataset.day] : null;"))
    still(app)  # the popover's opening animation
    desktop.screenshot("calendar-date-picker.png")
    month = "%s %d" % (MONTHS_ES[tomorrow.month - 1], tomorrow.year)
    check("the date picker is the app's own, in Spanish, Monday first, on the typed day",
          bool(picker) and picker[0].lower() == month and picker[1] == ["lu", "ma", "mi", "ju", "vi", "sá", "do"]
          and picker[2] == tomorrow.isoformat(), picker)
    xdo(desktop.env, "key", "Escape")
    settle(lambda: not app.eval("main", "return !!document.querySelector('[data-date-picker]')"))
    click(app, "[data-event-save]")
    click(app, '[data-calendar-tab="agenda"]')
    row = settle(lambda: app.eval("main", "const d = document.querySelector('[data-calendar-grid=agenda] [data-day=\"%s\"]');"
                                          "return d && d.innerText.includes('Revisión final') ? d.innerText : null;"
                                  % tomorrow.isoformat()))
    desktop.screenshot("calendar-typed-agenda.png")
    check("the event lands tomorrow at the typed time", bool(row) and "15:30" in row, row)
    click(app, '[data-calendar-tab="week"]')


# The hour labels that show at all but not whole (cut by the top of the scrolled grid), as
# [label, scrollTop]; the grid must have scrolled to the morning first.
CUT_LABELS = """const el = document.querySelector('[data-calendar-grid=%s] .cal-hours__scroll');
  if (!el || el.scrollTop === 0) return null;
  const top = el.getBoundingClientRect().top;
  return [...el.querySelectorAll('.cal-hours__labels span')].filter((s) => {
    const r = s.getBoundingClientRect();
    return r.bottom > top && r.top < top - 0.5;
  }).map((s) => [s.textContent, el.scrollTop]);"""


def grid_scrollbar_over_editor(desktop, app, place):
    """Pictures of the week's grid scrolled to its top and to its bottom under the open editor, cut to
    the strip where the grid's scrollbar runs beneath it: answers the count of pixels that differ there
    (0 when the editor hides the grid whole), or a reason when the strip is not under the editor."""
    scroller = "document.querySelector('[data-calendar-grid=week] .cal-hours__scroll')"
    box = app.eval("main", """const s = %s.getBoundingClientRect();
      const e = document.querySelector('[data-event-editor]').getBoundingClientRect();
      return [Math.max(s.right - 16, e.left + 4), Math.min(s.right, e.right - 4),
              Math.max(s.top, e.top + 4), Math.min(s.bottom, e.bottom - 4)].map(Math.round);""" % scroller)
    left, right, top, bottom = box
    if right - left < 8 or bottom - top < 100:
        return "the grid's scrollbar is not under the editor: %r" % box
    _, wx, wy = place
    crop = "[%dx%d+%d+%d]" % (right - left, bottom - top, wx + left, wy + top)
    pictures = []
    for name, end in (("top", "0"), ("bottom", "el.scrollHeight")):
        app.eval("main", "const el = %s; el.scrollTop = %s; return true;" % (scroller, end))
        next_frames(app)  # drawn after the scroll, its scrollbar shown
        pictures.append(desktop.screenshot("calendar-editor-grid-%s.png" % name))
    app.eval("main", "document.querySelector('[data-drop=\"slot-%s-16:00\"]').scrollIntoView({block: 'center'});"
                     "return true;" % datetime.date.today().isoformat())
    compared = subprocess.run(["compare", "-metric", "AE", "-fuzz", "4%", pictures[0] + crop, pictures[1] + crop,
                               "null:"], capture_output=True, text=True)
    try:
        return int(float(compared.stderr.split()[0]))
    except (ValueError, IndexError):
        return compared.stderr.strip() or compared.returncode


def open_calendar_settings(app):
    settle(lambda: click(app, '[aria-label="Ajustes"]') and click(app, '[data-settings-section="calendar"]')
           and app.eval("main", "return !!document.querySelector('[data-icon-folder-pick]')"))


def pick_icon_folder(app, dialogs, folder, expected, timeout=None):
    """Picks `folder` with the settings' button (the dialog answered by the seam; None: already
    picked); answers the state lines once one reads `expected`, or the last ones seen."""
    if folder:
        answer_dialog(dialogs, folder)
        open_calendar_settings(app)
        click(app, "[data-icon-folder-pick]", later=True)
    lines = []

    def state():
        lines[:] = app.eval("main", "return [...document.querySelectorAll('p[role=status]')].map((p) => p.textContent)")
        return expected in lines
    settle(state, timeout)
    return lines


def main():
    program_path, out, bridge_path, origin = sys.argv[1:5]
    os.makedirs(out, exist_ok=True)
    parsed = urllib.parse.urlparse(origin)
    if parsed.hostname != "127.0.0.1":
        check("the test build asks a loopback holiday service (configure with -DPELMORA_TESTING=ON)", False, origin)
        return 1
    holidays = Stand_in(parsed.port, holidays_answer(datetime.date.today()))
    forecast = Stand_in(0, forecast_answer)
    icons = tempfile.mkdtemp(prefix="pelmora-icons-")
    with open(os.path.join(icons, "torta.svg"), "w") as f:
        f.write(SVG)
    with open(os.path.join(icons, "notas.txt"), "w") as f:
        f.write("no es un icono")
    big_icons = big_icon_folder(BIG_COUNT, BIG_SIZE)

    def scenario(desktop):
        seed(desktop, bridge_path)
        desktop.start_services(host=True)
        dialogs = os.path.join(desktop.root, "dialog.json")
        _, app = launch(desktop, program_path, "calendar", dict(desktop.env, PELMORA_TEST_FORECAST_PORT=str(forecast.port),
                                                                PELMORA_TEST_DIALOGS=dialogs))
        run_calendar(desktop, app, holidays, forecast, dialogs, icons, big_icons)
        check("the forecast was asked of the loopback server", any(p.startswith("/weatherapi/locationforecast/2.0/")
                                                                    for p in forecast.asked), forecast.asked)
    try:
        return run_rig(out, scenario)
    finally:
        holidays.stop()
        forecast.stop()
        shutil.rmtree(icons, ignore_errors=True)
        shutil.rmtree(big_icons, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
