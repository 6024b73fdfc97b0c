"""A fresh, empty profile for one start under Xvfb (shared by the start-up measures)."""
import contextlib
import os
import shutil
import subprocess
import tempfile
import time

from window_shot import EMPTY, PAGE, look_of, window_of


def empty_profile_env(display):
    """Answers (home folder, environment); the caller removes the folder."""
    home = tempfile.mkdtemp(prefix="pelmora-startup-")
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=f"{home}/config", XDG_DATA_HOME=f"{home}/data",
               XDG_CACHE_HOME=f"{home}/cache", XDG_STATE_HOME=f"{home}/state", GDK_BACKEND="x11", NO_AT_BRIDGE="1",
               # Under Xvfb WebKit's accelerated compositing never shows the page (the test rigs set the same).
               WEBKIT_DISABLE_COMPOSITING_MODE="1")
    for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
        os.makedirs(env[key])
    return home, env


@contextlib.contextmanager
def started_in_empty_profile(program, display):
    """Starts the program in a fresh profile; yields (process, environment, start time) and
    afterwards stops it and removes the profile."""
    home, env = empty_profile_env(display)
    begin = time.monotonic()
    proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        yield proc, env, begin
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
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
