"""A private X server on the first free display: Xvfb tells the number it took through a pipe,
so two runs on one machine never race for a display."""
import os
import subprocess


def start_xvfb(size="1920x1080x24"):
    """Starts Xvfb; answers (process, ":N")."""
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size, "-nolisten", "tcp"],
                            pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
    os.close(write_fd)
    display = b""
    while not display.endswith(b"\n"):
        chunk = os.read(read_fd, 16)
        if not chunk:
            break
        display += chunk
    os.close(read_fd)
    return xvfb, ":" + display.decode().strip()
