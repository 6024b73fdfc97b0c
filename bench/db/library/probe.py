"""The inserts on the system's SQLite (Python's sqlite3 is built on it): see run."""
import json
import os
import sqlite3
import sys
import time

rows_file, db_file = sys.argv[1], sys.argv[2]
rows = json.load(open(rows_file))
for suffix in ("", "-wal", "-shm"):
    if os.path.exists(db_file + suffix):
        os.remove(db_file + suffix)
db = sqlite3.connect(db_file, isolation_level=None)
db.execute("PRAGMA journal_mode = WAL")
db.execute("PRAGMA synchronous = NORMAL")
for statement in open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "schema.sql")).read().split(";"):
    if statement.strip():
        db.execute(statement)
cpu, wall = time.process_time(), time.perf_counter()
for i in range(0, len(rows), 100):
    page = rows[i:i + 100]
    db.execute("BEGIN")
    db.executemany("INSERT INTO messages VALUES (?, ?, ?, ?)", [row[:4] for row in page])
    db.executemany("INSERT INTO message_search VALUES (?, ?, ?, ?, ?, ?, ?)", page)
    db.execute("COMMIT")
print(f"system SQLite {sqlite3.sqlite_version}: CPU {(time.process_time() - cpu) * 1000:.0f} ms, "
      f"wall {(time.perf_counter() - wall) * 1000:.0f} ms")
