#!/usr/bin/python3
"""Mail files end to end in the real program on a private desktop (see desktop_e2e.py):
a 50 MB mbox imported through the settings screen with its progress drawn and the letters
on the desk, the mailbox exported as mbox and as EML files, and a backup written, the
mailbox changed and the backup restored. The native file dialogs are answered through
the test build's dialog seam (PELMORA_TEST_DIALOGS).

usage: data_files_e2e.py PROGRAM OUTDIR BRIDGE
"""
import glob
import json
import os
import re
import signal
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from desktop_e2e import seed_database  # noqa: E402
from page_actions import click, press  # noqa: E402
from pelmora_db import query  # noqa: E402
from program_rig import (STATE_WAIT, Program, answer_dialog, check, dialogs_asked, run_rig, settle,  # noqa: E402
                         wait_for)

# 1000 letters are about 50 MB; PELMORA_E2E_MBOX_MESSAGES lowers it for a quick look.
MESSAGES = int(os.environ.get("PELMORA_E2E_MBOX_MESSAGES", "1000"))
BODY_LINE = "Linea de relleno del buzon grande, para que el archivo pese lo que pesa uno de verdad.\n"
IMPORT_WAIT = 300


def write_mbox(path):
    """About 50 MB: MESSAGES letters of ~52 KB, newer than the seeded ones, one "From " line inside a body."""
    body = BODY_LINE * 590
    with open(path, "w") as f:
        for i in range(MESSAGES):
            f.write("From carta%d@lejos.test Mon Dec 14 10:%02d:00 2026\n" % (i, i % 60))
            f.write("Message-ID: <grande-%d@lejos.test>\nDate: Mon, 14 Dec 2026 %02d:%02d:%02d +0000\n"
                    "From: Remitente %d <carta%d@lejos.test>\nTo: yo@pelmora.test\nSubject: Carta grande %d\n"
                    "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n\n"
                    % (i, 12 + i // 3600 % 10, i // 60 % 60, i % 60, i, i, i))
            f.write(body)
            if i == 7:
                f.write(">From the old days, a quoted line\n")
            f.write("\n")
    return os.path.getsize(path)


class PatientProgram(Program):
    """Evaluations may wait: after the large import the page saves some 50 MB, and in the
    sanitised test build on a busy machine the page is slow to answer meanwhile."""

    def eval(self, label, body, timeout=300):
        return super().eval(label, body, timeout)


def watch_toasts(app):
    """Records every toast the page shows: while the page works through a large answer a poll
    can come only after a toast has already timed out."""
    app.eval("main", """window.__toasts = []; const seen = new WeakSet();
      new MutationObserver(() => { for (const t of document.querySelectorAll('[data-sonner-toast]')) {
        if (!seen.has(t) && t.innerText.trim()) { seen.add(t); window.__toasts.push(t.innerText); } } })
        .observe(document.body, {subtree: true, childList: true, characterData: true}); return true;""")


def toasts(app, since=0):
    """The toasts shown since the watch began, from the `since`-th on."""
    return app.eval("main", "return window.__toasts;")[since:]


def wait_toast(app, text, since, timeout=STATE_WAIT):
    return wait_for("toast " + text, lambda: [t for t in toasts(app, since) if text in t], timeout=timeout, step=0.3)


def watch_progress(app):
    """Records every progress line the import group draws."""
    app.eval("main", """window.__progress = [];
      new MutationObserver(() => { const p = document.querySelector('[data-import-progress]');
        if (p && window.__progress.at(-1) !== p.textContent) window.__progress.push(p.textContent); })
        .observe(document.body, {subtree: true, childList: true, characterData: true}); return true;""")


def stored_count(db_file):
    return query(db_file, "SELECT COUNT(*) FROM messages")[0][0]


def open_section(app, name):
    # Clicks after answering: a synchronous command the click starts holds the main loop.
    press(app, '[aria-label="Ajustes"]', later=True)
    press(app, "button", name, later=True)


def scenario(desktop, program_path, bridge_path):
    root = desktop.root
    dialogs = os.path.join(root, "dialog.json")
    config_home = os.path.join(root, "data-config")
    db_file, ids = seed_database(desktop, bridge_path, config_home)
    mbox = os.path.join(root, "grande.mbox")
    size = write_mbox(mbox)
    check("the generated mbox weighs about 52 KB a letter", 48_000 * MESSAGES < size < 56_000 * MESSAGES, size)

    env = dict(desktop.env, XDG_CONFIG_HOME=config_home, PELMORA_TEST_DIALOGS=dialogs)
    desktop.start_services(host=True)
    proc = desktop.start_program(program_path, "data-files", env=env)
    app = PatientProgram(desktop)
    app.wait_loaded("main")
    watch_toasts(app)
    settle(lambda: app.eval("main", "return document.querySelectorAll('[data-message-drag]').length;") >= 3)

    # Import: the accounts section's group, the dialog answered with the big file.
    open_section(app, "Cuentas")
    wait_for("import button", lambda: app.eval("main", "return !!document.querySelector('[data-import-run]:not([disabled])');"))
    watch_progress(app)
    # First the user changes their mind while the file is being read: nothing comes in.
    answer_dialog(dialogs, mbox)
    click(app, "[data-import-run]", later=True)
    wait_for("the cancel button", lambda: click(app, "[data-import-cancel]", later=True), timeout=IMPORT_WAIT, step=0.05)
    wait_for("the import to stop", lambda: app.eval(
        "main", "const b = document.querySelector('[data-import-run]'); return !!b && !b.disabled;"), timeout=IMPORT_WAIT)
    time.sleep(1)  # room for a wrong late letter or toast to show up
    check("a cancelled import brings nothing in and says nothing", stored_count(db_file) == 3
          and not [t for t in toasts(app) if "Importación" in t or "No había" in t], (stored_count(db_file), toasts(app)))

    # The program killed while the import's answer is on its way (its first pieces went before
    # the first progress line): on the next start nothing of it is stored, and the import run
    # again below brings every letter exactly once.
    app.eval("main", "window.__progress = []; return true;")
    answer_dialog(dialogs, mbox)
    click(app, "[data-import-run]", later=True)
    wait_for("the import's first progress", lambda: app.eval("main", "return window.__progress.length;") >= 1,
             timeout=IMPORT_WAIT, step=0.05)
    proc.send_signal(signal.SIGKILL)
    proc.wait(30)
    check("an import killed part way left nothing stored", stored_count(db_file) == 3, stored_count(db_file))
    proc = desktop.start_program(program_path, "data-files-again", env=env)
    app = PatientProgram(desktop)
    app.wait_loaded("main")
    watch_toasts(app)
    settle(lambda: app.eval("main", "return document.querySelectorAll('[data-message-drag]').length;") >= 3)
    check("after the kill the desk shows the mailbox as it was, without imported letters",
          not [s for s in app.eval("main", "return document.body.innerText;").split("\n") if s.startswith("Carta grande ")])
    open_section(app, "Cuentas")
    wait_for("import button", lambda: app.eval("main", "return !!document.querySelector('[data-import-run]:not([disabled])');"))
    watch_progress(app)

    answer_dialog(dialogs, mbox)
    started = time.time()
    shown = len(toasts(app))
    click(app, "[data-import-run]", later=True)
    done = wait_toast(app, "Importación lista", shown, timeout=IMPORT_WAIT)
    progress = app.eval("main", "return window.__progress;")
    print("import took %.1f s; progress lines: %s" % (time.time() - started, progress[:3]), flush=True)
    check("the import dialog was asked with its title", dialogs_asked(dialogs)[-2:] == ["Importar correo"] * 2, dialogs_asked(dialogs))
    check("the import drew its progress while reading", len(progress) >= 2 and all(p.startswith("Leyendo grande.mbox: ")
                                                                                   for p in progress), progress)
    check("the import toast counts every letter of the file", re.search(r"\b%s correos entraron" % "{:,}".format(MESSAGES).replace(",", r"\.?"), done[0]), done)
    desktop.screenshot("data-import.png")
    wait_for("the import saved", lambda: stored_count(db_file) == MESSAGES + 3, timeout=IMPORT_WAIT, step=0.5)
    check("pelmora.db holds the imported letters", stored_count(db_file) == MESSAGES + 3, stored_count(db_file))
    click(app, '[data-spine="folder-inbox"]', later=True)
    shown = settle(lambda: [s for s in app.eval("main", "return document.body.innerText;").split("\n")
                            if s.startswith("Carta grande ")])
    check("the imported letters are on the desk", shown, app.eval("main", "return document.body.innerText.slice(0, 300);"))

    # Export: as one mbox, then as one EML file per letter.
    open_section(app, "Datos")
    mbox_out = os.path.join(root, "export-mbox")
    answer_dialog(dialogs, mbox_out)
    shown = len(toasts(app))
    press(app, "[data-mbox-export]", later=True)
    wait_toast(app, "Buzón exportado", shown, timeout=IMPORT_WAIT)
    written = glob.glob(os.path.join(mbox_out, "*.mbox"))
    text = open(written[0], "rb").read() if written else b""
    separators = text.count(b"\r\nFrom ") + (1 if text.startswith(b"From ") else 0)
    check("the mbox export holds every letter with its From line", len(written) == 1 and separators == MESSAGES + 3,
          (written, separators))
    check("a body line that starts with From is quoted in the export", b"\r\n>>From the old days" in text
          or b"\r\n>From the old days" in text)
    check("the mbox export asked its folder with the screen's title",
          dialogs_asked(dialogs)[-1:] == ["¿En qué carpeta exporto el correo?"], dialogs_asked(dialogs))
    eml_out = os.path.join(root, "export-eml")
    answer_dialog(dialogs, eml_out)
    shown = len(toasts(app))
    press(app, "[data-eml-export]", later=True)
    wait_toast(app, "Un archivo por correo", shown, timeout=IMPORT_WAIT)
    emls = glob.glob(os.path.join(eml_out, "*", "*.eml"))
    check("the EML export writes one file per letter", len(emls) == MESSAGES + 3, len(emls))
    sample = [p for p in emls if "Carta grande 42" in p]
    check("an exported EML is the letter", sample and b"Subject: Carta grande 42" in open(sample[0], "rb").read(), sample[:1])
    check("no half-written file is left beside the exports",
          not [p for p in glob.glob(os.path.join(eml_out, "*")) + glob.glob(os.path.join(mbox_out, "*"))
               if ".partial" in p or p.endswith(".tmp")], os.listdir(eml_out))

    # Backup: written, the mailbox changed (start over), then restored.
    backups = os.path.join(root, "backups")
    answer_dialog(dialogs, backups)
    shown = len(toasts(app))
    click(app, "[data-backup-export]", later=True)
    wait_toast(app, "Respaldo guardado", shown, timeout=IMPORT_WAIT)
    files = glob.glob(os.path.join(backups, "pelmora-*.json"))
    backup = json.load(open(files[0])) if files else {}
    check("the backup file holds the whole mailbox", backup.get("format") == "pelmora.backup"
          and backup.get("counts", {}).get("messages") == MESSAGES + 3, backup.get("counts"))
    check("the backup is private to the user", files and os.stat(files[0]).st_mode & 0o777 == 0o600)

    press(app, "button", "Regenerar buzón de ejemplo", later=True)
    press(app, "button", "Guardar", later=True)
    wait_for("the mailbox changed", lambda: stored_count(db_file) != MESSAGES + 3, timeout=STATE_WAIT, step=0.5)
    changed = stored_count(db_file)
    check("starting over replaced the mailbox", changed != MESSAGES + 3, changed)

    answer_dialog(dialogs, files[0] if files else "/nonexistent")
    shown = len(toasts(app))
    click(app, "[data-backup-restore]", later=True)
    press(app, "[data-restore-confirm]", later=True)
    restored = wait_toast(app, "Respaldo restaurado", shown, timeout=IMPORT_WAIT)
    check("the restore toast counts the letters and the account",
          re.search(r"\b%s correos · 1 cuentas" % "{:,}".format(MESSAGES + 3).replace(",", r"\.?"), restored[0]), restored)
    wait_for("the restore saved", lambda: stored_count(db_file) == MESSAGES + 3, timeout=IMPORT_WAIT, step=0.5)
    check("pelmora.db holds the backup's letters again", stored_count(db_file) == MESSAGES + 3, stored_count(db_file))
    check("the restore asked for the file with its title", dialogs_asked(dialogs)[-1:] == ["¿Qué respaldo restauro?"], dialogs_asked(dialogs))

    # A file that is no backup changes nothing.
    answer_dialog(dialogs, written[0] if written else mbox)
    shown = len(toasts(app))
    click(app, "[data-backup-restore]", later=True)
    press(app, "[data-restore-confirm]", later=True)
    refused = wait_toast(app, "Ese archivo no es un respaldo de Pelmora", shown, timeout=IMPORT_WAIT)
    check("a file that is not a backup is refused and the mailbox stays", refused and stored_count(db_file) == MESSAGES + 3)

    # A backup over the shell's 256 MiB bound is refused by its size, unread (a sparse file: no disk spent).
    huge = os.path.join(root, "enorme.json")
    with open(huge, "wb") as f:
        f.truncate(256 * 1024 * 1024 + 1)
    answer_dialog(dialogs, huge)
    shown = len(toasts(app))
    click(app, "[data-backup-restore]", later=True)
    press(app, "[data-restore-confirm]", later=True)
    too_big = wait_toast(app, "Ese respaldo pesa más que el tope de 256 MB", shown, timeout=IMPORT_WAIT)
    check("a backup over the bound is told by its size and the mailbox stays", too_big and stored_count(db_file) == MESSAGES + 3, too_big)
    desktop.screenshot("data-restored.png")

    code = app.quit(proc, 30)
    check("the program ends cleanly after the data scenario", code == 0, code)
    desktop.stop_services()


def main():
    program_path, out, bridge_path = sys.argv[1], sys.argv[2], sys.argv[3]
    return run_rig(out, lambda desktop: scenario(desktop, program_path, bridge_path), failure_picture="data-failure.png")


if __name__ == "__main__":
    sys.exit(main())
