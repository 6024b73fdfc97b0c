"""Reading the program's pelmora.db from a scenario: opened read-only, so that a check never
holds the running program's writes, and waiting a while for its lock."""
import json
import os
import sqlite3

from program_rig import APP


def db_path(config_home):
    """pelmora.db of the profile under that XDG_CONFIG_HOME."""
    return os.path.join(config_home, APP, "pelmora.db")


def query(path, sql, args=()):
    """Every row the statement answers."""
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=10)
    try:
        return db.execute(sql, args).fetchall()
    finally:
        db.close()


def stored_messages(path):
    """{subject: message} of what pelmora.db holds now (the stored message and its folder)."""
    rows = query(path, "SELECT id, subject, folder, payload FROM messages")
    return {subject: dict(json.loads(payload or "{}"), id=id_, folder=folder) for id_, subject, folder, payload in rows}


def stored_settings(path):
    """The settings pelmora.db holds now ({} before the first save)."""
    meta = query(path, "SELECT payload FROM mailbox_meta WHERE id = 1")
    return json.loads(meta[0][0])["settings"] if meta else {}
