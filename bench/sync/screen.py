#!/usr/bin/python3
"""Sync to screen: a new account's mail on the desk, timed from the wizard's "Terminar".

The real program (a build with the Testing object: the bench drives the page as the e2e rigs do) on
a private desktop, a loopback Dovecot over TLS whose inbox holds LETTERS letters (5,000) of the
sizes bench/imap's mixed mailbox has, and, in the same run, the floors for the same folder: one raw
`UID FETCH 1:* (BODY.PEEK[])` over TLS, and mbsync pulling it into an empty Maildir. Each of
BENCH_RUNS rounds (3) takes all three, the program with an empty profile; the table gives medians.

The program's times are taken in the page (performance.now(), the first frame that shows the
thing), so the bench's own polling over D-Bus does not count: from the click on "Terminar" to

- the newest letter's envelope drawn on the desk;
- the desk holding the newest 200 (the rail's unread count, every letter being unread) with the
  newest envelope drawn;
- every letter on the desk and "No hay más correo en esta carpeta" standing there, after pressing
  "Traer más antiguos" each time it is enabled again;
- then, timed from the typing, a search in the search field for the oldest letter answering with
  its envelope in the list;
- and, the program quit, its start again over the profile it filled (the user's every next start):
  from launching it to the first envelope drawn, and to every letter on the desk.

Run through bench/sync/run [LETTERS] (inside tests/servers/with-keyring).
usage: screen.py PROGRAM OUTDIR [LETTERS]
"""
import base64
import datetime
import email.utils
import imaplib
import json
import os
import random
import shutil
import sqlite3
import ssl
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "shell", "e2e"))
import mail_servers  # noqa: E402
from page_actions import press, type_into  # noqa: E402
from pelmora_db import db_path  # noqa: E402
from program_rig import check, launch, run_rig, settle, wait_for  # noqa: E402

ADDRESS = "yo@pelmora.test"
OLDEST = "Feliz cumpleaños, Lucía"
NEWEST = "La última del día"
SEARCHED = "cumpleanos"
FIRST_KEPT = 200
# Each wait is a ceiling on a loaded machine, not a measure.
CEILING = 900
WIZARD = "[data-add-account-wizard]"
RUNS = int(os.environ.get("BENCH_RUNS", "3"))
# BENCH_TRACE=1: every shell call of a round and the page's busy stretches, in OUT/trace-N.json.
TRACE = os.environ.get("BENCH_TRACE") == "1"
# BENCH_ALSO=PROGRAM: another build (before a change, say) run in every round beside the first,
# the two taking turns to go first; its rows read "other build".
ALSO = os.environ.get("BENCH_ALSO", "")


# The mailbox ------------------------------------------------------------------------------

def text_of(n, size):
    line = "Línea de prueba del mensaje %d con texto.\r\n" % n
    return line * (size // len(line.encode()) + 1)


def attachment(size, rng):
    return base64.encodebytes(rng.randbytes(size)).replace(b"\n", b"\r\n").decode()


def letter(n, count, when, rng):
    """bench/imap's mixed letter: mostly short plain text, every 17th long, every 7th with an HTML
    alternative, every 10th with an attachment of 30 KB, 200 KB or 1 MB, one of 25 MB in the middle
    (sizes before base64)."""
    subject = OLDEST if n == 0 else NEWEST if n == count - 1 else "Aviso número %d" % n
    text = text_of(n, rng.randint(20000, 120000) if n % 17 == 0 else rng.randint(200, 6000))
    head = ("Message-ID: <sync%d@origen.test>\r\nFrom: Estudio Contable Ruiz <facturas@estudio.test>\r\n"
            "To: Yo <%s>\r\nSubject: %s\r\nDate: %s\r\nMIME-Version: 1.0\r\n"
            % (n, ADDRESS, subject, email.utils.format_datetime(when)))
    body = "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + text
    if n % 7 == 0:
        html = "<html><body><p>%s</p><p><b>Fin</b> del mensaje.</p></body></html>" % text
        body = ("Content-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n--alt\r\n" + body +
                "\r\n--alt\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
                html + "\r\n--alt--\r\n")
    huge = n == count // 2
    if n % 10 == 0 or huge:
        size = 25_000_000 if huge else (30_000, 200_000, 1_000_000)[(n // 10) % 3]
        body = ("Content-Type: multipart/mixed; boundary=\"bb\"\r\n\r\n--bb\r\n" + body +
                "\r\n--bb\r\nContent-Type: application/octet-stream; name=\"datos.bin\"\r\n"
                "Content-Disposition: attachment; filename=\"datos.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                attachment(size, rng) + "\r\n--bb--\r\n")
    return (head + body).encode()


def inbox_letters(count, sizes):
    """Oldest first, one an hour back from now; `sizes` gathers each letter's bytes."""
    now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
    rng = random.Random(42)
    for n in range(count):
        raw = letter(n, count, now - datetime.timedelta(hours=count - n), rng)
        sizes.append(len(raw))
        yield raw


# The floors -------------------------------------------------------------------------------

def raw_fetch(dovecot):
    """One UID FETCH of every whole letter over TLS: the protocol's floor. Answers (seconds, letters)."""
    context = ssl.create_default_context(cafile=dovecot.ca_file)
    began = time.monotonic()
    imap = imaplib.IMAP4_SSL("127.0.0.1", dovecot.imaps_port, ssl_context=context)
    imap.login(ADDRESS, mail_servers.PASSWORD)
    imap.select("INBOX", readonly=True)
    kind, data = imap.uid("FETCH", "1:*", "(BODY.PEEK[])")
    imap.logout()
    return time.monotonic() - began, sum(1 for d in data if isinstance(d, tuple)) if kind == "OK" else 0


def mbsync(dovecot, folder):
    """mbsync pulling the inbox into an empty Maildir, without fsync. Answers (seconds, letters)."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "Maildir"))
    with open(os.path.join(folder, "password"), "w") as f:
        f.write(mail_servers.PASSWORD)
    rc = os.path.join(folder, "mbsyncrc")
    with open(rc, "w") as f:
        f.write("FSync no\n\nIMAPAccount bench\nHost localhost\nPort %d\nUser %s\nPassCmd \"cat %s\"\nSSLType IMAPS\n"
                "CertificateFile %s\n\nIMAPStore far\nAccount bench\n\nMaildirStore near\nPath %s/\nInbox %s\n\n"
                "Channel bench\nFar :far:INBOX\nNear :near:\nSync Pull\nCreate Near\nExpunge None\nSyncState *\n"
                % (dovecot.imaps_port, ADDRESS, os.path.join(folder, "password"), dovecot.ca_file,
                   os.path.join(folder, "Maildir"), os.path.join(folder, "Maildir", "INBOX")))
    began = time.monotonic()
    done = subprocess.run(["mbsync", "-q", "-c", rc, "bench"], capture_output=True, timeout=CEILING)
    seconds = time.monotonic() - began
    if done.returncode != 0:
        print("mbsync failed: %s" % done.stderr.decode(errors="replace").strip(), file=sys.stderr)
        return seconds, 0
    inbox = os.path.join(folder, "Maildir", "INBOX")
    pulled = sum(len(os.listdir(os.path.join(inbox, part))) for part in ("cur", "new"))
    shutil.rmtree(folder, ignore_errors=True)
    return seconds, pulled


# The program ------------------------------------------------------------------------------

def exists(app, selector):
    return app.eval("main", "return !!document.querySelector(%s);" % json.dumps(selector))


def stored(db_file):
    if not os.path.exists(db_file):
        return 0
    db = sqlite3.connect("file:%s?mode=ro" % db_file, uri=True, timeout=10)
    try:
        return db.execute("SELECT count(*) FROM messages WHERE folder = 'inbox'").fetchone()[0]
    except sqlite3.Error:
        return 0
    finally:
        db.close()


def to_step3(app, imaps_port, smtp_port):
    """The wizard's steps 1 and 2 with the loopback servers, the password on step 3."""
    wait_for("the wizard", lambda: exists(app, WIZARD), timeout=120)
    fields = [("email", ADDRESS), ("name", "Yo"), ("fromName", "Yo Mismo")]
    type_into(app, [(WIZARD + " [data-field=\"%s\"] input" % name, value) for name, value in fields
                    if exists(app, WIZARD + " [data-field=\"%s\"] input" % name)])
    press(app, WIZARD + " [data-wizard-next]")
    wait_for("step 2", lambda: exists(app, "[data-wizard-step=\"2\"]"), timeout=120)
    for protocol, (port, security) in {"imap": (imaps_port, "tls"), "smtp": (smtp_port, "starttls")}.items():
        box = WIZARD + " [data-server=\"%s\"]" % protocol
        press(app, box + " [data-value=\"%s\"]" % security)
        type_into(app, [(box + " [data-field=\"%s.host\"] input" % protocol, "127.0.0.1"),
                        (box + " [data-field=\"%s.port\"] input" % protocol, str(port))])
    press(app, WIZARD + " [data-wizard-next]")
    wait_for("step 3", lambda: exists(app, "[data-wizard-step=\"3\"]"), timeout=120)
    type_into(app, [(WIZARD + " [data-field=\"password\"] input", mail_servers.PASSWORD)])


# In the page: the marks of one run, each the first frame that shows its thing (ms from the click).
# `pageOlder` presses "Traer más antiguos" as soon as it is enabled again, as an eager user would.
WATCH = r"""
const want = %(want)s;
const b = window.__bench = { marks: {}, presses: 0, pageOlder: false, t0: 0, failed: null };
const since = () => performance.now() - b.t0;
const mark = (name) => { if (!(name in b.marks)) { b.marks[name] = null; requestAnimationFrame(() => { b.marks[name] = since(); }); } };
const subjects = () => [...document.querySelectorAll('button.env [data-testid="subject"]')].map((e) => e.textContent);
const unread = () => { const e = document.querySelector('.rail__unread'); return e ? parseInt(e.textContent.replace(/\D/g, ''), 10) || 0 : 0; };
const tick = () => {
  const wizard = document.querySelector(want.wizard);
  if (!wizard) mark('wizard');
  else if (wizard.querySelector('[data-wizard-failed]') && !b.failed) {
    // A server the finishing test did not sign in to: saved anyway with a second press, as a user may.
    b.failed = wizard.textContent;
    wizard.querySelector('[data-wizard-finish]')?.click();
  }
  if (!wizard && !document.querySelector('[data-desk]')) document.querySelector('[data-spine="folder-inbox"]')?.click();
  const newest = subjects().includes(want.newest);
  if (newest) mark('newest');
  if (newest && unread() >= want.first) mark('first');
  if (unread() >= want.letters && document.querySelector('[data-older-done]')) mark('every');
  if (b.pageOlder) {
    const button = document.querySelector('[data-desk-older] button');
    if (button && !button.disabled) { b.presses++; button.click(); }
  }
};
if (want.trace) {
  // Every call to the shell with its start and end (ms from the click) and the reply's length.
  const handler = window.webkit.messageHandlers.pelmora;
  const post = handler.postMessage.bind(handler);
  b.trace = [];
  handler.postMessage = (message) => {
    const row = { cmd: message.cmd, at: since(), args: JSON.stringify(message.args ?? {}).slice(0, 160) };
    if (message.cmd === 'mail_imap_older') b.olderArgs = message.args;
    b.trace.push(row);
    return post(message).then((reply) => { row.end = since(); row.bytes = typeof reply === 'string' ? reply.length : 0; return reply; },
                               (error) => { row.end = since(); row.failed = String(error).slice(0, 120); throw error; });
  };
  // Long tasks of the page's thread: where it was busy rather than waiting.
  b.busy = [];
  let last = performance.now();
  b.pulse = setInterval(() => { const now = performance.now(); if (now - last > 60) b.busy.push([last - b.t0, now - last]); last = now; }, 10);
}
b.watcher = new MutationObserver(tick);
b.watcher.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['disabled'], characterData: true });
b.timer = setInterval(tick, 50);
b.t0 = performance.now();
document.querySelector(want.wizard + ' [data-wizard-finish]').click();
return true;
"""

# The desk with every letter scrolled down from the top, 120 px a frame as a wheel does, 40 frames:
# the median time a frame took (ms), the scroll's repaint of what comes into sight included.
SCROLL = r"""
const el = document.querySelector('.desk__scroll');
el.scrollTop = 0;
await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const at = [performance.now()];
for (let i = 0; i < 40; i++) {
  el.scrollTop += 120;
  await new Promise((r) => requestAnimationFrame(r));
  at.push(performance.now());
}
const frames = at.slice(1).map((t, i) => t - at[i]).sort((a, b) => a - b);
el.scrollTop = 0;
return frames[Math.floor(frames.length / 2)];
"""

# The timeline of every letter shown from the desk, and the desk back: the ms from each click to
# the first frame that shows the view.
VIEWS = r"""
const shown = (selector) => new Promise((done) => {
  const t0 = performance.now();
  const look = () => (document.querySelector(selector) ? requestAnimationFrame(() => done(performance.now() - t0)) : setTimeout(look, 5));
  look();
});
document.querySelector('[data-spine="view-timeline"]').click();
const timeline = await shown('.tcard');
await new Promise((r) => setTimeout(r, 500));
document.querySelector('[data-spine="view-desk"]').click();
const desk = await shown('[data-desk] button.env');
await new Promise((r) => setTimeout(r, 500));
return [timeline, desk];
"""

SEARCH = r"""
const b = window.__bench;
document.querySelector('.topsearch__open').click();
await new Promise((r) => { const look = () => (document.querySelector('.pal input') ? r() : setTimeout(look, 10)); look(); });
await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const input = document.querySelector('.pal input');
const found = () => [...document.querySelectorAll('.pal [role="option"], .pal li, .pal button')].some((e) => e.textContent.includes(%(oldest)s));
b.search = null;
const t0 = performance.now();
const look = () => { if (b.search === null && found()) { b.search = -1; requestAnimationFrame(() => { b.search = performance.now() - t0; }); } };
const watcher = new MutationObserver(look);
watcher.observe(document.querySelector('.pal'), { subtree: true, childList: true, characterData: true });
Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, %(word)s);
input.dispatchEvent(new Event('input', { bubbles: true }));
b.stopSearch = () => watcher.disconnect();
return true;
"""


# After a start over a profile that holds the mailbox: the ms from the page's start (its navigation) to
# the first frame with an envelope, and to one with every letter counted, as of performance.now().
RESTARTED = r"""
const want = %(letters)d;
const unread = () => { const e = document.querySelector('.rail__unread'); return e ? parseInt(e.textContent.replace(/\D/g, ''), 10) || 0 : 0; };
const at = (probe) => new Promise((done) => {
  const look = () => (probe() ? requestAnimationFrame(() => done(performance.now())) : setTimeout(look, 5));
  look();
});
const envelope = await at(() => document.querySelector('[data-desk] button.env'));
const every = await at(() => unread() >= want);
return [envelope, every, performance.now()];
"""


def cpu_now():
    """CPU time (s) of every process by its name, of the threads of the program's two busiest
    processes by process and thread name, and the idle time of the cores this bench may use."""
    tick = os.sysconf("SC_CLK_TCK")

    def spent(path):
        with open(path) as f:
            text = f.read()
        fields = text[text.rindex(")") + 2:].split()
        return text[text.index("(") + 1:text.rindex(")")], (int(fields[11]) + int(fields[12])) / tick

    by = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            name, cpu = spent("/proc/%s/stat" % pid)
            by[name] = by.get(name, 0) + cpu
            if name in ("pelmora", "WebKitWebProces"):
                for tid in os.listdir("/proc/%s/task" % pid):
                    thread, cpu = spent("/proc/%s/task/%s/stat" % (pid, tid))
                    key = "%s/%s" % (name, thread)
                    by[key] = by.get(key, 0) + cpu
        except (OSError, ValueError):
            continue
    cores = os.sched_getaffinity(0)
    idle = 0
    with open("/proc/stat") as f:
        for line in f:
            head = line.split()
            if head[0].startswith("cpu") and head[0][3:].isdigit() and int(head[0][3:]) in cores:
                idle += (int(head[4]) + int(head[5])) / tick
    return by, idle, time.monotonic()


def cpu_since(before):
    """CPU seconds each process (and each thread of the program's) spent since `before` (cpu_now()),
    the busiest first, and the cores' idle share."""
    by0, idle0, t0 = before
    by, idle, t = cpu_now()
    spent = sorted(((name, round(by[name] - by0.get(name, 0), 2)) for name in by), key=lambda kv: -kv[1])
    wall = t - t0
    return {"wall": round(wall, 2), "cores idle": round((idle - idle0) / (wall * len(os.sched_getaffinity(0))), 2),
            "busiest": [kv for kv in spent if kv[1] >= 0.05 and "/" not in kv[0]][:8],
            "threads": [kv for kv in spent if kv[1] >= 0.1 and "/" in kv[0]][:12]}


def marks(app):
    return app.eval("main", "const b = window.__bench; return {marks: b.marks, presses: b.presses, failed: b.failed,"
                            " search: b.search ?? null};")


def finish_new_account(desktop, program_path, dovecot, smtp, letters, name, trace=False):
    """The program started on an empty profile (folder `name`), driven through the wizard with the
    loopback servers and "Terminar" clicked under WATCH's eye; answers (proc, app, config_home)."""
    config_home = os.path.join(desktop.root, name)
    os.makedirs(config_home, mode=0o700)
    env = dict(desktop.env, XDG_CONFIG_HOME=config_home, SSL_CERT_FILE=dovecot.ca_file)
    env.pop("SSL_CERT_DIR", None)
    proc, app = launch(desktop, program_path, name, env=env)
    try:
        wait_for("the first-run page", lambda: exists(app, "[data-getting-started]"), timeout=120)
        # A first start greets with a modal card over the page; a user puts it away before anything else.
        wait_for("the first-run welcome", lambda: exists(app, "[data-first-run-start]"), timeout=120)
        press(app, "[data-first-run-start]")
        wait_for("the welcome gone", lambda: not exists(app, "[data-first-run]"), timeout=60)
        press(app, "[data-getting-started] [data-guide-add]")
        to_step3(app, dovecot.imaps_port, smtp.port)
        app.eval("main", WATCH % {"want": json.dumps({"wizard": WIZARD, "newest": NEWEST, "first": min(FIRST_KEPT, letters),
                                                      "letters": letters, "trace": trace})})
    except BaseException:
        app.quit(proc, timeout=60)
        raise
    return proc, app, config_home


def restart(desktop, program_path, app, proc, config_home, dovecot, figures, letters, round_no):
    """The program quit and started again over the profile it filled, as a user's every next start:
    the seconds from launching it to its first envelope drawn and to every letter on the desk."""
    check("round %s: the program quits" % round_no, app.quit(proc, timeout=60) == 0)
    env = dict(desktop.env, XDG_CONFIG_HOME=config_home, SSL_CERT_FILE=dovecot.ca_file)
    env.pop("SSL_CERT_DIR", None)
    launched = time.time()
    proc, app = launch(desktop, program_path, "sync-screen-%s-again" % round_no, env=env)
    envelope, every, now = app.eval("main", RESTARTED % {"letters": letters}, timeout=120)
    page_began = time.time() - now / 1000
    figures["start"] = page_began + envelope / 1000 - launched
    figures["start every"] = page_began + every / 1000 - launched
    return proc, app


def program_run(desktop, program_path, out, dovecot, smtp, letters, round_no, tag=""):
    """One new account in an empty profile; answers its figures (seconds) and the presses."""
    round_no = "%d%s" % (round_no, tag)
    proc, app, config_home = finish_new_account(desktop, program_path, dovecot, smtp, letters, "sync-screen-%s" % round_no, TRACE)
    db_file = db_path(config_home)
    figures = {}
    try:
        seen = lambda: marks(app)["marks"]
        got = settle(lambda: seen().get("first") is not None, CEILING)
        state = marks(app)
        if state["failed"]:
            print("the wizard's test at finishing failed: %s" % state["failed"], file=sys.stderr)
        check("round %s: the newest %d reach the desk" % (round_no, FIRST_KEPT), got, state)
        for name in ("wizard", "newest", "first"):
            figures[name] = state["marks"].get(name)
        if not got:
            return figures, 0
        settle(lambda: exists(app, "[data-older-done]") or exists(app, "[data-desk-older] button"), 120)
        cpu = cpu_now()
        app.eval("main", "window.__bench.pageOlder = true; return true;")
        every = settle(lambda: seen().get("every") is not None, CEILING, step=0.5)
        # The processes' CPU over the paging (to the poll that saw it done: up to 0.5 s more).
        print("round %s: CPU while paging: %s" % (round_no, json.dumps(cpu_since(cpu))), flush=True)
        state = marks(app)
        app.eval("main", "const b = window.__bench; b.pageOlder = false; b.watcher.disconnect(); clearInterval(b.timer);"
                         "return true;")
        figures["every"] = state["marks"].get("every")
        if TRACE:
            # Shell calls alone, the page idle, three times each: the keyring, a session (log in and
            # LIST), an older page with nothing left, and one of 100 (UIDs 401-500: the count needs 500).
            alone = app.eval("main", "const b = window.__bench; const h = window.webkit.messageHandlers.pelmora; const out = [];"
                             "const calls = [['mail_credential_has', {reference: b.olderArgs.reference}],"
                             " ['mail_imap_folders', {server: b.olderArgs.server, username: b.olderArgs.username, reference: b.olderArgs.reference}],"
                             " ['mail_imap_older', b.olderArgs], ['mail_imap_older', {...b.olderArgs, before: 501}]];"
                             "for (const [cmd, args] of calls) for (let i = 0; i < 3; i++) { const t = performance.now();"
                             " const r = await h.postMessage({cmd, args, key: window.__PELMORA__.key});"
                             " const t2 = performance.now(); JSON.parse(r); out.push([cmd, Math.round(t2 - t), Math.round(performance.now() - t2), r.length]); }"
                             "return out;", timeout=300)
            print("calls alone [command, ms, ms to parse, bytes]: %s" % alone, flush=True)
            with open(os.path.join(out, "trace-%s.json" % round_no), "w") as f:
                json.dump(app.eval("main", "const b = window.__bench; clearInterval(b.pulse);"
                                           "return {marks: b.marks, calls: b.trace, busy: b.busy, t0: b.t0};"), f, indent=0)
        check("round %s: every letter on the desk and the folder done" % round_no, every, state)
        kept = stored(db_file)
        check("round %s: every letter of the inbox stored in pelmora.db" % round_no,
              settle(lambda: stored(db_file) == letters, 120), kept)
        if every:
            figures["scroll"] = app.eval("main", SCROLL, timeout=120)
            figures["timeline"], figures["back"] = app.eval("main", VIEWS, timeout=120)
            app.eval("main", SEARCH % {"oldest": json.dumps(OLDEST), "word": json.dumps(SEARCHED)})
            answered = settle(lambda: (marks(app)["search"] or -1) >= 0, 120)
            figures["search"] = marks(app)["search"] if answered else None
            check("round %s: a search for \"%s\" finds the oldest letter" % (round_no, SEARCHED), answered)
            proc, app = restart(desktop, program_path, app, proc, config_home, dovecot, figures, letters, round_no)
        return figures, state["presses"]
    finally:
        app.quit(proc, timeout=60)
        shutil.rmtree(config_home, ignore_errors=True)


# The rounds -------------------------------------------------------------------------------

ROWS = [
    ("raw", "raw UID FETCH 1:* (BODY.PEEK[]) over TLS"),
    ("mbsync", "mbsync, the same folder"),
    ("wizard", "program: the wizard closed"),
    ("newest", "program: the newest letter drawn on the desk"),
    ("first", "program: the newest 200 on the desk"),
    ("every", "program: every letter on the desk, the folder done"),
    ("search", "program: a search for the oldest letter answering (from the typing)"),
    ("scroll", "program: the desk of every letter scrolled, ms a frame (median of 40, 120 px each)"),
    ("timeline", "program: the timeline of every letter shown from the desk, ms"),
    ("back", "program: the desk shown back from the timeline, ms"),
    ("start", "program: started again over its profile, to the first envelope"),
    ("start every", "program: started again, to every letter on the desk"),
]


def scenario(desktop, program_path, out, letters, rounds):
    dovecot = mail_servers.dovecot(users={ADDRESS: mail_servers.PASSWORD})
    smtp = None
    try:
        smtp = mail_servers.Smtp(out, dovecot, user=ADDRESS, starttls=True)
        sizes = []
        dovecot.seed(ADDRESS, "INBOX", inbox_letters(letters, sizes))
        print("inbox: %d letters, %.1f MiB, largest %.1f MiB" % (letters, sum(sizes) / 2**20, max(sizes) / 2**20), flush=True)
        # Dovecot numbers the letters and fills its caches before anything is timed.
        dovecot.doveadm("mailbox", "status", "-u", ADDRESS, "messages uidvalidity", "INBOX")
        _, fetched = raw_fetch(dovecot)
        check("the raw fetch brings every letter", fetched == letters, fetched)
        desktop.start_services(host=True)
        for round_no in range(1, RUNS + 1):
            load = os.getloadavg()[0]
            figures = {}
            figures["raw"], fetched = raw_fetch(dovecot)
            check("round %d: the raw fetch brings every letter" % round_no, fetched == letters, fetched)
            figures["mbsync"], pulled = mbsync(dovecot, os.path.join(out, "mbsync"))
            check("round %d: mbsync pulls every letter" % round_no, pulled == letters, pulled)
            builds = [("", program_path)] + ([("also ", ALSO)] if ALSO else [])
            for prefix, path in builds if round_no % 2 else builds[::-1]:
                program, presses = program_run(desktop, path, out, dovecot, smtp, letters, round_no, prefix.strip())
                figures.update({prefix + k: (v / 1000 if v is not None and k not in ("scroll", "timeline", "back", "start", "start every") else v) for k, v in program.items()})
                figures[prefix + "presses"] = presses
            figures["load"] = (load, os.getloadavg()[0])
            rounds.append(figures)
            print("round %s: %s" % (round_no, json.dumps(figures)), flush=True)
    finally:
        mail_servers.stop_all(smtp, dovecot)


def median(rounds, key):
    values = [r[key] for r in rounds if r.get(key) is not None]
    return statistics.median(values) if values else None


def report(rounds, letters):
    """The figures taken so far: a run that fails part way still shows what it measured."""
    if not rounds:
        return
    print("\nsync to screen, %d letters, %d rounds (seconds; the program's from the click on \"Terminar\")"
          % (letters, len(rounds)))
    print("| measure | %s | median |" % " | ".join("round %d" % (i + 1) for i in range(len(rounds))))
    print("|---|%s---:|" % ("---:|" * len(rounds)))
    cell = lambda v: "-" if v is None else "%.2f" % v
    rows = ROWS + ([("also " + key, name.replace("program:", "other build:")) for key, name in ROWS if name.startswith("program")]
                   if any("also first" in r for r in rounds) else [])
    for key, name in rows:
        print("| %s | %s | %s |" % (name, " | ".join(cell(r.get(key)) for r in rounds), cell(median(rounds, key))))
    print("| presses of \"Traer más antiguos\" | %s | |" % " | ".join(
        " / ".join(str(r[k]) for k in ("presses", "also presses") if k in r) for r in rounds))
    print("| load average (1 min) at start → end | %s | |"
          % " | ".join("%.1f → %.1f" % r["load"] for r in rounds if "load" in r))
    peer, raw = median(rounds, "mbsync"), median(rounds, "raw")
    for prefix, who in (("", "this build"), ("also ", "other build")):
        first, every = median(rounds, prefix + "first"), median(rounds, prefix + "every")
        if first is not None:
            print("aim (%s): the newest 200 on the desk within 1.5 s of the click: %.2f s (%s)"
                  % (who, first, "met" if first <= 1.5 else "missed"))
        if every is not None and peer:
            ratio = every / peer
            print("aim (%s): every letter within 1.5x mbsync's time: %.2fx mbsync (%s), %.2fx the raw fetch"
                  % (who, ratio, "met" if ratio <= 1.5 else "missed", every / raw if raw else float("nan")))


def main():
    program_path, out = sys.argv[1], sys.argv[2]
    letters = int(sys.argv[3]) if len(sys.argv) > 3 else 5000
    if not os.environ.get("PELMORA_KEYRING_SESSION"):
        print("run me through tests/servers/with-keyring (bench/sync/run does)", file=sys.stderr)
        return 2
    rounds = []
    try:
        return run_rig(out, lambda desktop: scenario(desktop, program_path, out, letters, rounds),
                       failure_picture="sync-failure.png")
    finally:
        report(rounds, letters)


if __name__ == "__main__":
    sys.exit(main())
