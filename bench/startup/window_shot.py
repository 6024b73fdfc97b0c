"""The program's window under Xvfb, as the start-up measures see it (shared by them)."""
import subprocess


def window_of(env):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], env=env, capture_output=True, text=True)
    ids = found.stdout.split()
    return ids[0] if ids else None


def painted(env, window):
    """True once the window shows more than one flat colour (the page, not an empty surface)."""
    shot = subprocess.run(["import", "-silent", "-window", window, "-resize", "48x30!", "-depth", "8", "gray:-"], env=env,
                          capture_output=True)
    pixels = shot.stdout
    return len(pixels) > 0 and len(set(pixels)) > 8
