"""What the real program does while nothing happens: started on the test rig's private desktop
(Xvfb, openbox, notification server and tray host), left alone for BENCH_SETTLE seconds once its
page has loaded (so that a busy machine's slow start is not counted), then watched for
BENCH_WINDOW seconds thread by thread: CPU time and wakeups (context switches, each
one a thread woken to run) of the program and WebKit's web and network processes, and the PSS
of each process at the end. `--account` starts with one IMAP account on the loopback Dovecot
(signed in, its mail fetched) instead of an empty profile; `--notices` is that account with arrival
notices and quiet-in-full-screen on. Like the test rigs it runs WebKit
without accelerated compositing (BENCH_COMPOSITING=1 leaves it on: the page then never shows
under Xvfb, but its threads and memory can be read).

bench/startup/idle [--account | --notices] [program] (default: the release build in build/bench, which like
every build of bench/ has the test seams: the rig reads the page's state through them)."""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
E2E = os.path.join(HERE, "..", "..", "tests", "shell", "e2e")
sys.path.insert(0, E2E)
import mail_servers  # noqa: E402
from program_rig import Desktop, Program, seed_profile, start_keyring, stop_keyring  # noqa: E402
from proc_tree import tree  # noqa: E402

SETTLE = float(os.environ.get("BENCH_SETTLE", "20"))
WINDOW = float(os.environ.get("BENCH_WINDOW", "10"))
RUNS = int(os.environ.get("BENCH_RUNS", "3"))
TICK = os.sysconf("SC_CLK_TCK")
SEED = os.path.join(E2E, "seed_account.ts")
ADDRESS = "pelmora@pelmora.test"


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return None


def process_kind(pid):
    name = (read(f"/proc/{pid}/comm") or "?").strip()
    return {"WebKitWebProces": "web", "WebKitNetworkPr": "network"}.get(name, "ui" if name.startswith("pelmora") else name)


def threads(pids):
    """{(pid, tid): (process kind, thread name, CPU ticks, wakeups)} of every thread of the processes."""
    out = {}
    for pid in pids:
        kind = process_kind(pid)
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tids:
            stat, status = read(f"/proc/{pid}/task/{tid}/stat"), read(f"/proc/{pid}/task/{tid}/status")
            if not stat or not status:
                continue
            name = stat[stat.index("(") + 1:stat.rindex(")")]
            fields = stat.rsplit(")", 1)[1].split()
            switches = sum(int(line.split()[1]) for line in status.splitlines() if "ctxt_switches:" in line)
            out[(pid, tid)] = (kind, name, int(fields[11]) + int(fields[12]), switches)
    return out


def pss_by_kind(pids):
    out = {}
    for pid in pids:
        rollup = read(f"/proc/{pid}/smaps_rollup") or ""
        kb = sum(int(line.split()[1]) for line in rollup.splitlines() if line.startswith("Pss:"))
        kind = process_kind(pid)
        out[kind] = out.get(kind, 0) + kb / 1024
    return out


def watch(root):
    """Per (process kind, thread name): CPU ms and wakeups over the window."""
    before = threads(tree(root))
    time.sleep(WINDOW)
    after = threads(tree(root))
    spent = {}
    for key, (kind, name, ticks, switches) in after.items():
        _, _, ticks0, switches0 = before.get(key, (kind, name, 0, 0))
        row = spent.setdefault((kind, name), [0.0, 0])
        row[0] += (ticks - ticks0) * 1000 / TICK
        row[1] += switches - switches0
    return spent


def one_start(desktop, program, account, notices, run):
    env = dict(desktop.env)
    if os.environ.get("BENCH_COMPOSITING") == "1":
        env.pop("WEBKIT_DISABLE_COMPOSITING_MODE", None)
    dovecot = keyring = None
    try:
        if account:
            dovecot = mail_servers.dovecot()
            dovecot.deliver(mail_servers.USER, "INBOX", b"From: a@pelmora.test\r\nTo: pelmora@pelmora.test\r\n"
                            b"Subject: hola\r\nMessage-ID: <idle-1@pelmora.test>\r\n\r\nbody\r\n")
            env["SSL_CERT_FILE"] = dovecot.ca_file
            keyring = start_keyring(desktop)
            config = os.path.join(desktop.root, f"config-{run}")
            seed_profile(desktop, SEED, os.path.join(os.path.dirname(program), "pelmora-sql-bridge"),
                         dovecot.imaps_port, dovecot.imaps_port, *(["--notices"] if notices else []),
                         config_home=config)
            env["XDG_CONFIG_HOME"] = config
        else:
            env["XDG_CONFIG_HOME"] = os.path.join(desktop.root, f"config-{run}")
            os.makedirs(env["XDG_CONFIG_HOME"])
        proc = desktop.start_program(program, f"idle-{run}", env)
        app = Program(desktop)
        app.wait_loaded("main")
        if account:
            app.sign_in(ADDRESS, mail_servers.PASSWORD)
        time.sleep(SETTLE)
        spent = watch(proc.pid)
        pss = pss_by_kind(tree(proc.pid))
        proc.terminate()
        proc.wait(10)
        return spent, pss
    finally:
        stop_keyring(keyring)
        mail_servers.stop_all(dovecot)


def main():
    args = sys.argv[1:]
    notices = "--notices" in args
    account = notices or "--account" in args
    args = [a for a in args if a not in ("--account", "--notices")]
    program = os.path.abspath(args[0])
    out = os.environ.get("BENCH_OUT") or os.path.join(os.path.dirname(program), "bench-idle")
    os.makedirs(out, exist_ok=True)
    desktop = Desktop(out)
    try:
        desktop.start_services(host=True)
        starts = [one_start(desktop, program, account, notices, run) for run in range(RUNS)]
    finally:
        desktop.close()
    profile = ("one IMAP account, arrival notices on" if notices else "one IMAP account") if account else "empty profile"
    print(f"{program}, {profile}: {RUNS} starts, each left alone {SETTLE:.0f} s after its page loaded, then watched {WINDOW:.0f} s")
    print("| start | CPU ms | wakeups | PSS MiB (ui + network + web) |")
    print("|---|---:|---:|---|")
    for i, (spent, pss) in enumerate(starts):
        cpu = sum(v[0] for v in spent.values())
        wakes = sum(v[1] for v in spent.values())
        parts = " + ".join(f"{pss.get(k, 0):.0f}" for k in ("ui", "network", "web"))
        print(f"| {i + 1} | {cpu:.0f} | {wakes} | {sum(pss.values()):.0f} ({parts}) |")
    print("\nThreads that woke (all starts together): process, thread, CPU ms, wakeups")
    merged = {}
    for spent, _ in starts:
        for key, (ms, wakes) in spent.items():
            row = merged.setdefault(key, [0.0, 0])
            row[0] += ms
            row[1] += wakes
    for (kind, name), (ms, wakes) in sorted(merged.items(), key=lambda kv: (-kv[1][1], -kv[1][0])):
        if wakes or ms:
            print(f"  {kind:8} {name:18} {ms:8.0f} {wakes:8}")


main()
