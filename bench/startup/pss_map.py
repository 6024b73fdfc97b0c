"""Where the PSS of a start goes: the real program with an empty profile under Xvfb, watched
BENCH_SPAN seconds (15); then, per process of its tree (the program, each web process, the network
process), the sum of Pss by kind of mapping (the heap, anonymous memory, shared memory, GL/LLVM,
WebKit and JSC, GTK and the other libraries, fonts, icon and theme files...) and the largest files.
Run through bench/startup/pss_map [program...]; several programs are measured in turn."""
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "servers", "desktop"))
from xvfb import start_xvfb  # noqa: E402
from empty_profile import started_in_empty_profile  # noqa: E402
from proc_tree import tree  # noqa: E402

PROGRAMS = sys.argv[1:]
SPAN = float(os.environ.get("BENCH_SPAN", "15"))
TOP = int(os.environ.get("BENCH_TOP", "12"))
KINDS = [  # (kind, pattern on the mapping's name), first match wins
    ("heap", re.compile(r"^\[heap\]$")),
    ("anonymous", re.compile(r"^$|^\[anon")),
    ("stack", re.compile(r"^\[stack")),
    ("shared memory", re.compile(r"^/memfd:|^/dev/shm/|^/SYSV|\(deleted\)$")),
    ("GL: Mesa, LLVM, EGL", re.compile(r"LLVM|/dri/|gallium|libGL|libEGL|libgbm|libglapi|mesa|libdrm|libepoxy"
                                       r"|libvulkan|libelf|libz3|libsensors|libxshmfence")),
    ("WebKit and JSC", re.compile(r"webkit|javascriptcore", re.I)),
    ("ICU", re.compile(r"libicu")),
    ("GStreamer", re.compile(r"gstreamer|libgst")),
    ("GTK, GDK, GLib, cairo, pango", re.compile(r"libgtk|libgdk|libglib|libgio|libgobject|libcairo|libpango"
                                                r"|libharfbuzz|libfreetype|libfontconfig|libpixman|libatk")),
    ("fonts", re.compile(r"\.(ttf|otf|ttc|pfb|woff2?)$|fontconfig/.*cache", re.I)),
    ("icons and themes", re.compile(r"/icons/|/themes/|\.cache$|mime/mime\.cache|gschemas\.compiled")),
    ("locale", re.compile(r"/locale/")),
    ("program", re.compile(r"/pelmora$")),
    ("other libraries", re.compile(r"\.so")),
    ("other files", re.compile(r"^/")),
]


def kind_of(name):
    return next((kind for kind, pattern in KINDS if pattern.search(name)), "other")


def mappings(pid):
    """[(name, Pss kB)] of every mapping of the process."""
    out, name = [], None
    try:
        with open(f"/proc/{pid}/smaps") as f:
            for line in f:
                head = line.split(None, 5)
                if len(head) >= 5 and "-" in head[0] and not head[0].endswith(":"):
                    name = head[5].strip() if len(head) > 5 else ""
                elif line.startswith("Pss:"):
                    out.append((name, int(line.split()[1])))
    except OSError:
        pass
    return out


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def one_start(program, display):
    with started_in_empty_profile(program, display) as (proc, _env, begin):
        while time.monotonic() - begin < SPAN:
            time.sleep(0.2)
        return [(pid, process_name(pid), mappings(pid)) for pid in tree(proc.pid)]


def report(program, processes):
    mib = lambda kb: kb / 1024  # noqa: E731
    total = sum(p for _, _, maps in processes for _, p in maps)
    print(f"## {program}: PSS of the tree at {SPAN:.0f} s {mib(total):.1f} MiB, "
          f"{sum(1 for _, n, _ in processes if n.startswith('WebKitWebProces'))} web process(es)")
    for pid, name, maps in processes:
        kinds, files = {}, {}
        for path, pss in maps:
            kind = kind_of(path)
            kinds[kind] = kinds.get(kind, 0) + pss
            if path.startswith("/"):
                files[path] = files.get(path, 0) + pss
        print(f"\n{name} ({pid}): {mib(sum(kinds.values())):.1f} MiB")
        print("| kind | MiB |\n|---|---:|")
        for kind, pss in sorted(kinds.items(), key=lambda kv: -kv[1]):
            if pss >= 100:
                print(f"| {kind} | {mib(pss):.1f} |")
        print("largest files: " + ", ".join(f"{os.path.basename(p)} {mib(k):.1f}"
                                             for p, k in sorted(files.items(), key=lambda kv: -kv[1])[:TOP]))


def main():
    xvfb, display = start_xvfb("1600x1000x24")
    try:
        results = [(program, one_start(program, display)) for program in PROGRAMS]
    finally:
        xvfb.terminate()
    for program, processes in results:
        report(program, processes)
        print()


main()
