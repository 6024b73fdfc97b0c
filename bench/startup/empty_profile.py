"""A fresh, empty profile for one start under Xvfb (shared by the start-up measures)."""
import os
import tempfile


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
