"""What every scenario of the real program needs: a private desktop (Xvfb, openbox, our
notification server and StatusNotifier host on the session bus), the program started and
driven through the D-Bus object its test build exports (page scripts run in a window by
label), pictures of the screen, seeding pelmora.db with the page's own store code, the
keyring, quitting, and the checks' tally.

A scenario file ends with

    def main():
        program_path, out = sys.argv[1], sys.argv[2]
        return run_rig(out, lambda desktop: scenario(desktop, program_path), failure_picture="x-failure.png")
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import dbus

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "servers", "desktop"))
from xvfb import start_xvfb  # noqa: E402

SERVICES = os.path.join(HERE, "..", "..", "servers", "desktop", "desktop_services.py")
UI = os.path.join(HERE, "..", "..", "..", "ui")
APP = "app.pelmora.desktop"
TESTING = "/app/pelmora/desktop/Testing"

# Generous: the rig must hold on a loaded two-core machine.
STATE_WAIT = 45

results = []


def check(name, ok, detail=""):
    results.append((name, bool(ok)))
    print(("PASS " if ok else "FAIL ") + name + ("" if ok else "  -- " + str(detail)), flush=True)


def wait_for(what, probe, timeout=30.0, step=0.1):
    end = time.time() + timeout
    last = None
    while time.time() < end:
        try:
            last = probe()
            if last:
                return last
        except Exception as e:  # the peer may not be there yet
            last = e
        time.sleep(step)
    raise TimeoutError("%s: %r" % (what, last))


def settle(probe, timeout=None, step=0.1):
    """Polls until `probe` gives something true; answers the last value either way."""
    end = time.time() + (timeout or STATE_WAIT)
    value = probe()
    while not value and time.time() < end:
        time.sleep(step)
        value = probe()
    return value


def selected(scenarios):
    """The named steps to run: PELMORA_E2E_ONLY=a,b picks some of them, for work on one."""
    only = [n for n in os.environ.get("PELMORA_E2E_ONLY", "").split(",") if n]
    return [step for name, step in scenarios.items() if not only or name in only]


class Desktop:
    def __init__(self, out):
        self.out = out
        self.root = tempfile.mkdtemp(prefix="pelmora-e2e-")
        self.env = dict(os.environ)
        for key, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                         ("XDG_CACHE_HOME", "cache"), ("XDG_RUNTIME_DIR", "runtime")):
            path = os.path.join(self.root, sub)
            os.makedirs(path, mode=0o700)
            self.env[key] = path
        self.env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=0"
        self.env["NO_AT_BRIDGE"] = "1"
        self.env["GDK_BACKEND"] = "x11"
        self.env["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1"
        self.install_browser()
        self.procs = []
        self.services = None
        self.xvfb, self.env["DISPLAY"] = start_xvfb()
        self.procs.append(self.xvfb)
        try:
            self.start_window_manager()
        except Exception:
            self.close()  # no desktop is handed out: what was started ends here
            raise
        self.bus = dbus.SessionBus()

    def start_window_manager(self):
        """openbox, once it manages the screen; what it says is kept in OUT/openbox.err."""
        log = os.path.join(self.out, "openbox.err")
        with open(log, "ab") as err:
            wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL, stderr=err)
        self.procs.append(wm)
        managing = wait_for("openbox", lambda: wm.poll() is not None or subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True, text=True,
            timeout=30).stdout.find("window id") >= 0, timeout=STATE_WAIT)
        if managing and wm.poll() is not None:
            raise RuntimeError("openbox ended (%s): %s" % (wm.returncode, open(log, errors="replace").read()[-400:]))

    def install_browser(self):
        """A stand-in for the user's browser and mail program: it writes down what it is given."""
        self.opened = os.path.join(self.root, "opened.txt")
        self.opened_env = os.path.join(self.root, "opened-env.txt")
        recorder = os.path.join(self.root, "record-url")
        with open(recorder, "w") as f:
            f.write('#!/bin/sh\nenv | grep -E "^(GDK|WEBKIT)_" >> "%s"\necho "$1" >> "%s"\n'
                    % (self.opened_env, self.opened))
        os.chmod(recorder, 0o755)
        apps = os.path.join(self.env["XDG_DATA_HOME"], "applications")
        os.makedirs(apps)
        schemes = ["http", "https", "mailto", "tel", "ftp"]
        with open(os.path.join(apps, "e2e-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=E2E browser\nNoDisplay=true\nExec=%s %%u\n"
                    "MimeType=%s\n" % (recorder, "".join("x-scheme-handler/%s;" % x for x in schemes)))
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n" + "".join(
                "x-scheme-handler/%s=e2e-browser.desktop\n" % x for x in schemes))

    def opened_urls(self):
        if not os.path.exists(self.opened):
            return []
        return open(self.opened).read().split()

    def opened_environment(self):
        """The GDK_ and WEBKIT_ variables the stand-in browser was started with (every start's)."""
        if not os.path.exists(self.opened_env):
            return set()
        return set(open(self.opened_env).read().split())

    def start_services(self, host=True):
        ready = os.path.join(self.root, "services.ready")
        if os.path.exists(ready):
            os.unlink(ready)
        args = ["/usr/bin/python3", SERVICES, ready] + ([] if host else ["--no-host"])
        self.services = subprocess.Popen(args, env=self.env)
        wait_for("desktop services", lambda: os.path.exists(ready))
        self.test = self.bus.get_object("org.freedesktop.Notifications", "/app/pelmora/test")

    def stop_services(self):
        self.services.terminate()
        self.services.wait(10)
        wait_for("names released", lambda: not self.bus.name_has_owner("org.kde.StatusNotifierWatcher"))

    def start_program(self, program, tag, env=None):
        """The program with its output in OUT/tag.out and OUT/tag.err."""
        out = open(os.path.join(self.out, tag + ".out"), "w")
        err = open(os.path.join(self.out, tag + ".err"), "w")
        proc = subprocess.Popen([program], env=env or self.env, stdout=out, stderr=err)
        self.procs.append(proc)
        return proc

    def screenshot(self, name):
        path = os.path.join(self.out, name)
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)
        return path

    def sanitizer_reports(self, prefix=""):
        """The program logs (OUT/prefix*.err) in which ASan or UBSan reported a fault."""
        found = []
        for name in sorted(os.listdir(self.out)):
            if name.startswith(prefix) and name.endswith(".err"):
                text = open(os.path.join(self.out, name), errors="replace").read()
                if "AddressSanitizer" in text or "runtime error:" in text:
                    found.append(name)
        return found

    def close(self):
        for p in reversed(self.procs + ([self.services] if self.services else [])):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(self.root, ignore_errors=True)


class Program:
    def __init__(self, desktop):
        self.bus = desktop.bus
        self.obj = wait_for("program on the bus", lambda: self.bus.get_object(APP, TESTING), timeout=60)

    def windows(self):
        return {w["label"]: w for w in json.loads(self.obj.Windows(dbus_interface=APP + ".Testing"))}

    def dialogs(self):
        """The GTK dialogs open now: [{title, buttons}] (the button texts as GTK wrote them)."""
        return json.loads(self.obj.Dialogs(dbus_interface=APP + ".Testing"))

    def cancel_dialogs(self):
        self.obj.CancelDialogs(dbus_interface=APP + ".Testing")

    def eval(self, label, body, timeout=30):
        return json.loads(self.obj.Eval(label, body, dbus_interface=APP + ".Testing", timeout=timeout))

    def call(self, label, cmd, args=None, key=None):
        """One page call through the real bridge; answers the parsed envelope."""
        body = ("const key = %s ?? window.__PELMORA__.key;"
                "const r = await window.webkit.messageHandlers.pelmora.postMessage({cmd: %s, args: %s, key});"
                "return JSON.parse(r);") % (json.dumps(key), json.dumps(cmd), json.dumps(args or {}))
        return self.eval(label, body)

    def post(self, label, cmd, args=None):
        """A call whose answer may never come (the window closes): sent, not awaited. False when
        the window went before the script could answer."""
        body = ("window.webkit.messageHandlers.pelmora.postMessage({cmd: %s, args: %s, key: window.__PELMORA__.key})"
                ".catch(() => {}); return true;") % (json.dumps(cmd), json.dumps(args or {}))
        try:
            return self.eval(label, body)
        except dbus.exceptions.DBusException:
            return False

    def wait_loaded(self, label):
        wait_for(label + " loaded", lambda: self.eval(
            label, "return document.readyState === 'complete' && !!window.__PELMORA__ && "
                   "document.getElementById('root') !== null && document.getElementById('root').childElementCount > 0"),
            timeout=60)

    def reload(self, label="main"):
        # The old document may still answer the first look: it carries a mark the new one has not.
        self.eval(label, "window.__beforeReload = true; location.reload(); return true;")
        wait_for(label + " reloaded", lambda: self.eval(label, "return !window.__beforeReload;"), timeout=60)
        self.wait_loaded(label)

    def save_password(self, address, password):
        """Stores the account's password in the keyring, as the settings do."""
        saved = self.call("main", "mail_credential_save", {"reference": "account:" + address, "secret": password})
        check("the account's password goes to the keyring", saved.get("ok") is True, saved)

    def sign_in(self, address, password):
        """Stores the account's password in the keyring and reloads main so the store reads it."""
        self.save_password(address, password)
        self.reload("main")

    def record_events(self, label):
        self.eval(label, "window.__seen = []; const prev = window.__pelmoraDispatch;"
                         "window.__pelmoraDispatch = (e) => { window.__seen.push(e); if (prev) prev(e); }; return true;")

    def seen(self, label):
        return self.eval(label, "return window.__seen;")

    def quit(self, proc, timeout=30):
        """Asks the program to exit as the page does; answers its exit code or "still running"."""
        self.post("main", "process:exit", {"code": 0})
        return exit_code(proc, timeout)


def exit_code(proc, timeout):
    """The program's exit code, or "still running" (and stopped) when it has not ended in time."""
    try:
        return proc.wait(timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        return "still running"


def launch(desktop, program_path, tag, env=None):
    """Starts the program and waits for main's page; answers (process, Program)."""
    proc = desktop.start_program(program_path, tag, env)
    app = Program(desktop)
    app.wait_loaded("main")
    return proc, app


def seed_profile(desktop, script, bridge_path, *extra, config_home=None):
    """Runs a seed script (vite-node, from ui/) that writes pelmora.db with the page's own store code
    through the SQL bridge into config_home's program folder; answers its last output line."""
    config_home = config_home or desktop.env["XDG_CONFIG_HOME"]
    folder = os.path.join(config_home, APP)
    os.makedirs(folder, mode=0o700, exist_ok=True)
    done = subprocess.run(["npx", "--no-install", "vite-node", script, "--", bridge_path, folder, *map(str, extra)],
                          cwd=UI, env=dict(desktop.env, XDG_CONFIG_HOME=config_home), capture_output=True, text=True,
                          timeout=120)
    if done.returncode != 0:
        raise RuntimeError("seeding pelmora.db failed: " + done.stderr[-800:])
    lines = done.stdout.strip().splitlines()
    return lines[-1] if lines else ""


def answer_dialog(seam, *paths):
    """What the test build's next file dialog answers: the file PELMORA_TEST_DIALOGS names is `seam`."""
    with open(seam, "w") as f:
        json.dump({"paths": list(paths)}, f)


def dialogs_asked(seam):
    """The titles of the file dialogs the program has asked through the seam, in order."""
    name = seam + ".asked"
    return open(name).read().splitlines() if os.path.exists(name) else []


def start_keyring(desktop):
    """An unlocked gnome-keyring (secrets only) on the session bus, for the account's password. It
    replaces one the bus may have started on an earlier scenario's asking, which has no login keyring."""
    name = "org.freedesktop.secrets"
    before = desktop.bus.get_name_owner(name) if desktop.bus.name_has_owner(name) else None
    daemon = subprocess.Popen(["gnome-keyring-daemon", "--replace", "--foreground", "--unlock",
                               "--components=secrets"],
                              env=desktop.env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    daemon.stdin.write(b"pelmora-test")
    daemon.stdin.close()
    wait_for("the secrets service", lambda: daemon.poll() is None and desktop.bus.name_has_owner(
        name) and desktop.bus.get_name_owner(name) != before, timeout=30)
    return daemon


def stop_keyring(daemon):
    if daemon:
        daemon.terminate()
        daemon.wait(10)


def xdo(env, *args):
    """xdotool on the private desktop; answers its completed run (text)."""
    return subprocess.run(["xdotool", *map(str, args)], env=env, capture_output=True, text=True, timeout=20)


def pelmora_windows(env):
    """The visible X windows named Pelmora."""
    return xdo(env, "search", "--onlyvisible", "--name", "^Pelmora$").stdout.split()


def window_geometry(env, xid):
    """{"X", "Y", "WIDTH", "HEIGHT", ...} of an X window, as xdotool tells them (strings)."""
    shape = xdo(env, "getwindowgeometry", "--shell", xid).stdout
    return dict(line.split("=", 1) for line in shape.split() if "=" in line)


def x_window_sized(env, width, height):
    """The visible X window named Pelmora with that size (the letter window beside main)."""
    for xid in pelmora_windows(env):
        values = window_geometry(env, xid)
        if (values.get("WIDTH"), values.get("HEIGHT")) == (str(width), str(height)):
            return xid
    return None


def window_pixels(env, xid, size=None):
    """The window's picture as it is on the screen now, as raw RGB bytes (shrunk to `size`, "WxH!")."""
    return subprocess.run(["import", "-silent", "-window", xid, *(["-resize", size] if size else []), "-depth", "8",
                           "rgb:-"], env=env, capture_output=True, timeout=60).stdout


def window_still(env, xid, timeout=30):
    """Waits until two looks at the window in a row find the same picture (it has drawn what it
    was given); answers that picture."""
    last = [None]

    def same():
        now = window_pixels(env, xid)
        agreed, last[0] = now == last[0], now
        return agreed
    settle(same, timeout, step=0.2)
    return last[0]


def picture_is_not_blank(path):
    """The screen holds more than one flat colour where the window is."""
    text = subprocess.run(["convert", path, "-format", "%[fx:standard_deviation]", "info:"],
                          capture_output=True, text=True).stdout.strip()
    return float(text or 0) > 0.01, text


def run_rig(out, body, failure_picture=None):
    """Runs body(desktop) on a fresh private desktop, counts an escaping exception as a failed check
    (with a picture of the screen), closes the desktop and prints the tally; answers the exit code."""
    os.makedirs(out, exist_ok=True)
    desktop = None
    try:
        desktop = Desktop(out)
        body(desktop)
    except Exception as e:
        check("rig ran to the end", False, repr(e))
        if desktop and failure_picture:
            try:
                desktop.screenshot(failure_picture)
            except Exception:
                pass  # the display may be what failed
    finally:
        if desktop:
            desktop.close()
    failed = sum(1 for _, ok in results if not ok)
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed else 0
