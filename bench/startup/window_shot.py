"""The program's window under Xvfb, as the start-up measures see it (shared by them)."""
import subprocess
from collections import Counter

EMPTY, START_LOOK, PAGE = "empty", "start look", "page"


def window_of(env):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], env=env, capture_output=True, text=True)
    ids = found.stdout.split()
    return ids[0] if ids else None


def look_of(env, window):
    """What a 48x30 grey capture of the window shows: one flat colour (an empty surface), a few
    pixels off one background (the start look: its small logo and name in the middle), or more
    than 2 % of them off it (the page itself)."""
    shot = subprocess.run(["import", "-silent", "-window", window, "-resize", "48x30!", "-depth", "8", "gray:-"], env=env,
                          capture_output=True)
    pixels = shot.stdout
    if not pixels:
        return EMPTY
    background = Counter(pixels).most_common(1)[0][0]
    off = sum(1 for p in pixels if abs(p - background) > 2)
    return EMPTY if off == 0 else PAGE if off > len(pixels) // 50 else START_LOOK
