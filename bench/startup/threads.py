"""Where a start's CPU goes, thread by thread and over time: the real program with an empty profile
under Xvfb, its process tree's threads read every 100 ms for BENCH_SPAN seconds (15). Prints, per
start, the first window, first look and first paint, then every thread that used CPU in each half second
(process, thread name, ms), so a late burst shows its source (a JSC "Heap Helper", a timer thread,
the web process's main thread...). Run through bench/startup/threads [program]."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "servers", "desktop"))
from xvfb import start_xvfb  # noqa: E402
from empty_profile import FirstScreens, started_in_empty_profile  # noqa: E402
from proc_tree import tree  # noqa: E402

PROGRAM = sys.argv[1]
RUNS = int(os.environ.get("BENCH_RUNS", "1"))
SPAN = float(os.environ.get("BENCH_SPAN", "15"))
BUCKET = 0.5
TICK = os.sysconf("SC_CLK_TCK")
KINDS = {"WebKitWebProces": "web", "WebKitNetworkPr": "network"}


def thread_ticks(pids):
    """{(pid, tid): (process kind, thread name, CPU ticks)}."""
    out = {}
    for pid in pids:
        try:
            with open(f"/proc/{pid}/comm") as f:
                comm = f.read().strip()
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        kind = KINDS.get(comm, "ui" if comm.startswith("pelmora") else comm)
        for tid in tids:
            try:
                with open(f"/proc/{pid}/task/{tid}/stat") as f:
                    stat = f.read()
            except OSError:
                continue
            fields = stat.rsplit(")", 1)[1].split()
            out[(pid, tid)] = (kind, stat[stat.index("(") + 1:stat.rindex(")")], int(fields[11]) + int(fields[12]))
    return out


def one_start(display):
    buckets = {}  # bucket index -> {(kind, name): ticks}
    last = {}
    with started_in_empty_profile(PROGRAM, display) as (proc, env, begin):
        screens = FirstScreens(env, begin)
        while (now := time.monotonic() - begin) < SPAN:
            seen = thread_ticks(tree(proc.pid))
            bucket = buckets.setdefault(int(now / BUCKET), {})
            for key, (kind, name, ticks) in seen.items():
                spent = ticks - last.get(key, 0)
                if spent:
                    bucket[(kind, name)] = bucket.get((kind, name), 0) + spent
                last[key] = ticks
            screens.look()
            time.sleep(0.1)
    return screens.first_window, screens.first_look, screens.first_paint, buckets


def main():
    xvfb, display = start_xvfb("1600x1000x24")
    try:
        starts = [one_start(display) for _ in range(RUNS)]
    finally:
        xvfb.terminate()
    for n, (first_window, first_look, first_paint, buckets) in enumerate(starts, 1):
        shown = lambda t: "-" if t is None else f"{t:.2f} s"  # noqa: E731
        print(f"start {n}: first window {shown(first_window)}, first look {shown(first_look)}, "
              f"first paint {shown(first_paint)}")
        for index in sorted(buckets):
            threads = sorted(buckets[index].items(), key=lambda kv: -kv[1])
            total = sum(t for _, t in threads) * 1000 / TICK
            parts = ", ".join(f"{kind} {name} {t * 1000 / TICK:.0f}" for (kind, name), t in threads)
            print(f"  {index * BUCKET:5.1f} s  {total:5.0f} ms  {parts}")


main()
