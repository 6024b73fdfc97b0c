"""Start-up of the real program with an empty profile under Xvfb: first window, first look
drawn in it, first painted page, when the CPU settles, the CPU it uses while nothing happens,
and the PSS of its process tree at 15 s. Run through bench/startup/run (inside a private D-Bus
session); prints medians of BENCH_RUNS starts per program. With several programs (a before and
an after) their starts alternate, one each per round, so a changing load falls on all alike."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "servers", "desktop"))
from xvfb import start_xvfb  # noqa: E402
from empty_profile import FLOOR, FirstScreens, started_in_empty_profile  # noqa: E402
from proc_tree import tree  # noqa: E402

PROGRAMS = sys.argv[1:]
RUNS = int(os.environ.get("BENCH_RUNS", "3"))
SPAN = float(os.environ.get("BENCH_SPAN", "15"))  # seconds each start is watched (75 for the idle window)
MARK = 15.0  # memory is read here
QUIET_FROM, QUIET_TO = 15.0, 75.0  # the idle window: nothing happens, nothing should run
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except OSError:
            pass
    return total / TICK


def memory_mib(pids):
    """(PSS, USS) of the tree: USS is what the tree alone holds (its private pages)."""
    pss = uss = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith(("Private_Clean:", "Private_Dirty:")):
                        uss += int(line.split()[1])
        except OSError:
            pass
    return pss / 1024, uss / 1024


def one_start(program, display):
    samples = []  # (seconds since start, CPU seconds of the tree)
    with started_in_empty_profile(program, display) as (proc, env, begin):
        screens = FirstScreens(env, begin)
        exited = None  # (seconds since start, exit status) when the program ends by itself
        memory = late_memory = None  # at 15 s, and 15 s after the first paint (past a slow start)
        while (now := time.monotonic() - begin) < SPAN:
            if proc.poll() is not None:
                exited = (now, proc.returncode)
                break
            pids = tree(proc.pid)
            samples.append((now, cpu_seconds(pids)))
            if memory is None and now >= MARK:
                memory = memory_mib(pids)
            if late_memory is None and screens.first_paint is not None and now >= screens.first_paint + MARK:
                late_memory = memory_mib(pids)
            screens.look()
            time.sleep(0.02 if screens.first_paint is None else 0.1)
        pss, uss = memory or memory_mib(tree(proc.pid))
    first_window, first_look, first_paint = screens.first_window, screens.first_look, screens.first_paint
    if exited is not None or first_window is None:
        what = f"ended by itself at {exited[0]:.2f} s, status {exited[1]}" if exited else "showed no window in 15 s"
        print(f"{program}: this start {what}; its stderr: {proc.stderr_path}", file=sys.stderr, flush=True)
    # Settled: from then on no second of wall time holds more than 20 ms of CPU.
    settled = 0.0
    for i, (t, cpu) in enumerate(samples):
        later = [c for (u, c) in samples[i:] if u <= t + 1.0]
        if later and later[-1] - cpu > 0.02:
            settled = samples[min(i + 1, len(samples) - 1)][0]
    # CPU time of the tree is what a start costs, and varies far less with a busy machine than wall time.
    def cpu_at(moment):
        return next((c for (t, c) in samples if moment is not None and t >= moment), None)
    quiet = [c for (t, c) in samples if QUIET_FROM <= t <= QUIET_TO]
    quiet_s = quiet[-1] - quiet[0] if SPAN >= QUIET_TO and len(quiet) > 1 else None
    # The same 60 s counted from 15 s after the first paint: on a loaded machine the start itself runs
    # past 15 s, and this one still reads only what the program does once started (needs a long span).
    later = [c for (t, c) in samples if first_paint is not None and first_paint + QUIET_FROM <= t <= first_paint + QUIET_TO]
    later_s = later[-1] - later[0] if first_paint is not None and SPAN >= first_paint + QUIET_TO and len(later) > 1 else None
    idle = [c for (t, c) in samples if t >= SPAN - 5.0]
    idle_ms = (idle[-1] - idle[0]) * 1000 if len(idle) > 1 else float("nan")
    return {"first window": first_window, "first look": first_look, "first painted page": first_paint,
            "CPU settled": settled, "CPU ms in the last 5 s": idle_ms, "CPU s in 15-75 s": quiet_s,
            "CPU s in 15-75 s after the paint": later_s,
            "PSS at 15 s (MiB)": pss, "USS at 15 s (MiB)": uss,
            "USS 15 s after the paint (MiB)": late_memory[1] if late_memory else None,
            "CPU s until the first look": cpu_at(first_look), "CPU s until the first paint": cpu_at(first_paint),
            "CPU s in 15 s": cpu_at(MARK)}


def median(values):
    values = sorted(v for v in values if v is not None)
    return values[len(values) // 2] if values else None


def main():
    xvfb, display = start_xvfb("1600x1000x24")
    runs = {program: [] for program in PROGRAMS}
    try:
        for _ in range(RUNS):
            for program in PROGRAMS:
                runs[program].append(one_start(program, display))
    finally:
        xvfb.terminate()
    aims = {"first window": None, "first look": None, "first painted page": 0.8, "CPU settled": 1.0,
            "CPU ms in the last 5 s": 0.0, "CPU s in 15-75 s": 0.1, "CPU s in 15-75 s after the paint": 0.1, "PSS at 15 s (MiB)": 180, "USS at 15 s (MiB)": None,
            "USS 15 s after the paint (MiB)": None,
            "CPU s until the first look": None,
            "CPU s until the first paint": None, "CPU s in 15 s": None}
    for program in PROGRAMS:
        print(f"{program}, empty profile, {RUNS} starts of {SPAN:.0f} s (medians)")
        print("| measure | median | runs | aim |")
        print("|---|---:|---|---:|")
        for key, aim in aims.items():
            values = [r[key] for r in runs[program]]
            shown = ", ".join("-" if v is None else f"{v:.2f}" for v in values)
            m = median(values)
            print(f"| {key} | {'-' if m is None else f'{m:.2f}'} | {shown} | {'' if aim is None else aim} |")
    if FLOOR in runs:
        # Against the floor started in the same rounds: a ratio holds on a busy machine where times do not.
        print("against the floor (median / the floor's median; aims: paint and settled 1.15x, USS 1.2x)")
        print("| program | first painted page | CPU s until the first paint | CPU settled | USS at 15 s | "
              "USS 15 s after the paint | PSS at 15 s |")
        print("|---|---:|---:|---:|---:|---:|---:|")
        keys = ("first painted page", "CPU s until the first paint", "CPU settled", "USS at 15 s (MiB)",
                "USS 15 s after the paint (MiB)", "PSS at 15 s (MiB)")
        floor = {key: median([r[key] for r in runs[FLOOR]]) for key in keys}
        for program in PROGRAMS:
            cells = []
            for key in keys:
                m = median([r[key] for r in runs[program]])
                cells.append("-" if m is None or not floor[key] else f"{m / floor[key]:.2f}x")
            print(f"| {program} | {' | '.join(cells)} |")


main()
