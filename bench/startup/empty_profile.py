"""A fresh, empty profile for one start under Xvfb (shared by the start-up measures)."""
import contextlib
import itertools
import os
import shutil
import subprocess
import tempfile
import time

from window_shot import EMPTY, PAGE, look_of, window_of

# The floor a WebKitGTK page can reach here: WebKit's own MiniBrowser, full screen (no tool bar), on a
# static local file, with the program's switches (compositing off, no GL). Named "floor" on the command line.
FLOOR = "floor"
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
FLOOR_PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "floor.html")


def command_of(program):
    return [MINIBROWSER, "--full-screen", f"file://{FLOOR_PAGE}"] if program == FLOOR else [program]


def empty_profile_env(display):
    """Answers (home folder, environment); the caller removes the folder."""
    home = tempfile.mkdtemp(prefix="pelmora-startup-")
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=f"{home}/config", XDG_DATA_HOME=f"{home}/data",
               XDG_CACHE_HOME=f"{home}/cache", XDG_STATE_HOME=f"{home}/state", GDK_BACKEND="x11", NO_AT_BRIDGE="1",
               # Under Xvfb WebKit's accelerated compositing never shows the page (the test rigs set the same).
               WEBKIT_DISABLE_COMPOSITING_MODE="1", GDK_GL="disable",
               # The shell's start steps go to the kept stderr: a start that ends early says where.
               PELMORA_START_TRACE="1")
    for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
        os.makedirs(env[key])
    return home, env


# Each start's stderr is kept, a file per start, so a start that fails or shows no window can be read
# afterwards: in BENCH_LOGS, or a fresh folder under /tmp for this run of the measure.
_LOG_DIR = None
_START_NUMBER = itertools.count(1)


def _stderr_path(program):
    global _LOG_DIR
    if _LOG_DIR is None:
        _LOG_DIR = os.environ.get("BENCH_LOGS") or tempfile.mkdtemp(prefix="pelmora-startup-logs-")
        os.makedirs(_LOG_DIR, exist_ok=True)
    name = os.path.basename(program.rstrip("/")) or "program"
    while True:  # a BENCH_LOGS folder kept from an earlier run keeps its files
        path = os.path.join(_LOG_DIR, f"{next(_START_NUMBER):03d}-{name}.stderr")
        if not os.path.exists(path):
            return path


@contextlib.contextmanager
def started_in_empty_profile(program, display):
    """Starts the program in a fresh profile; yields (process, environment, start time) and
    afterwards stops it and removes the profile. The process's `stderr_path` names the file
    its stderr went to."""
    home, env = empty_profile_env(display)
    stderr_path = _stderr_path(program)
    with open(stderr_path, "wb") as stderr:
        begin = time.monotonic()
        proc = subprocess.Popen(command_of(program), env=env, stdout=subprocess.DEVNULL, stderr=stderr)
    proc.stderr_path = stderr_path
    try:
        yield proc, env, begin
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()  # gone, and its bus name with it, before the next start asks for the name
        shutil.rmtree(home, ignore_errors=True)


class FirstScreens:
    """Seconds from the start to the first window, to the first look drawn in it (anything but an
    empty surface: the start look, or the page if it comes first) and to its first painted page."""

    def __init__(self, env, begin):
        self.env, self.begin = env, begin
        self.window = self.first_window = self.first_look = self.first_paint = None

    def look(self):
        if self.window is None:
            self.window = window_of(self.env)
            if self.window is not None:
                self.first_window = time.monotonic() - self.begin
        elif self.first_paint is None:
            seen = look_of(self.env, self.window)
            now = time.monotonic() - self.begin
            if self.first_look is None and seen != EMPTY:
                self.first_look = now
            if seen == PAGE:
                self.first_paint = now
