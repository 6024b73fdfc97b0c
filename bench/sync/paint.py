#!/usr/bin/python3
"""What one change on the desk costs the web process, and what of the window it damages.

The real program as bench/sync/screen.py drives it (a new account, the wizard, LETTERS letters,
2,000 by default), then, the page idle, one change at a time: nothing, the rail's unread text, the
top bar's count, the last spacer made taller, a press of "Traer más antiguos"; then the same with
every box-shadow off. For each: the web process's CPU time over 1.5 s (/proc) and the X damage of
the screen in that time (XDamage on the root, raw rectangles, by a small watcher built here).

usage: tests/servers/with-keyring /usr/bin/python3 bench/sync/paint.py PROGRAM OUT [LETTERS]
"""
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from screen import ADDRESS, CEILING, finish_new_account, inbox_letters, mail_servers, marks  # noqa: E402
from program_rig import run_rig, settle  # noqa: E402

WATCHER = r"""
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <stdio.h>
#include <sys/time.h>
int main(void) {
  Display* d = XOpenDisplay(NULL);
  int ev, er;
  if (!d || !XDamageQueryExtension(d, &ev, &er)) return 1;
  XDamageCreate(d, DefaultRootWindow(d), XDamageReportRawRectangles);
  setvbuf(stdout, NULL, _IOLBF, 0);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type != ev + XDamageNotify) continue;
    XDamageNotifyEvent* n = (XDamageNotifyEvent*)&e;
    struct timeval tv;
    gettimeofday(&tv, NULL);
    printf("%ld.%03ld %d %d %d %d\n", (long)tv.tv_sec, (long)tv.tv_usec / 1000, n->area.x, n->area.y,
           n->area.width, n->area.height);
  }
}
"""

RAIL = "const e = document.querySelector('.rail__unread'); e.firstChild.textContent = String(100 + Math.floor(Math.random() * 800));"
TOPBAR = "document.querySelector('.topbar__count').textContent = String(100 + Math.floor(Math.random() * 800));"
SPACER = "const s = [...document.querySelectorAll('.desk__spacer')].pop(); if (s) s.style.height = (s.offsetHeight + 2000) + 'px';"
PRESS = "document.querySelector('[data-desk-older] button')?.click();"
NO_SHADOWS = "const s = document.createElement('style'); s.textContent = '* { box-shadow: none !important; }'; document.head.appendChild(s);"
CHANGES = [("nothing", ""), ("the rail's unread text", RAIL), ("the top bar's count", TOPBAR), ("the last spacer +2000 px", SPACER),
           ("a press", PRESS), ("a press", PRESS), ("a press", PRESS), ("every box-shadow off", NO_SHADOWS),
           ("the rail's unread text", RAIL), ("the top bar's count", TOPBAR), ("a press", PRESS), ("a press", PRESS)]


def web_process(pid):
    rows = [line.split(None, 2) for line in subprocess.run(["ps", "-e", "-o", "pid=,ppid=,comm="], capture_output=True,
                                                           text=True).stdout.splitlines()]
    todo = [str(pid)]
    while todo:
        parent = todo.pop()
        for child, ppid, name in rows:
            if ppid == parent:
                if name.startswith("WebKitWebProces"):
                    return int(child)
                todo.append(child)
    return None


def cpu_ms(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 // os.sysconf("SC_CLK_TCK")


def scenario(desktop, program_path, out, letters):
    watcher = os.path.join(out, "damage-watcher")
    with open(watcher + ".c", "w") as f:
        f.write(WATCHER)
    subprocess.run(["cc", "-O1", "-o", watcher, watcher + ".c", "-lX11", "-lXdamage"], check=True)
    dovecot = mail_servers.dovecot(users={ADDRESS: mail_servers.PASSWORD})
    smtp = None
    try:
        smtp = mail_servers.Smtp(out, dovecot, user=ADDRESS, starttls=True)
        dovecot.seed(ADDRESS, "INBOX", inbox_letters(letters, []))
        dovecot.doveadm("mailbox", "status", "-u", ADDRESS, "messages uidvalidity", "INBOX")
        desktop.start_services(host=True)
        proc, app, _ = finish_new_account(desktop, program_path, dovecot, smtp, letters, "paint")
        damage = None
        try:
            settle(lambda: marks(app)["marks"].get("first") is not None, CEILING)
            time.sleep(4)
            web = web_process(proc.pid)
            log = os.path.join(out, "damage.txt")
            damage = subprocess.Popen([watcher], env=desktop.env, stdout=open(log, "w"))
            time.sleep(1.5)
            print("| change | web process CPU (ms) | damaged (w×h+x+y) |\n|---|---:|---|")
            for name, script in CHANGES:
                seen = len(open(log).read().splitlines())
                before = cpu_ms(web)
                app.eval("main", script + " return true;")
                time.sleep(1.5)
                rects = [line.split() for line in open(log).read().splitlines()[seen:]]
                print("| %s | %d | %s |" % (name, cpu_ms(web) - before, ", ".join("%s×%s+%s+%s" % (r[3], r[4], r[1], r[2])
                                                                               for r in rects) or "nothing"), flush=True)
        finally:
            if damage:
                damage.terminate()
            app.quit(proc, timeout=60)
    finally:
        mail_servers.stop_all(smtp, dovecot)


def main():
    program_path, out = sys.argv[1], sys.argv[2]
    letters = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    os.makedirs(out, exist_ok=True)
    return run_rig(out, lambda desktop: scenario(desktop, program_path, out, letters), failure_picture="paint-failure.png")


if __name__ == "__main__":
    sys.exit(main())
