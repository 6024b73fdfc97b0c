"""A real clamd on 127.0.0.1:3310 (the scanner's fixed port) with the rig's one-signature
database (tests/servers/clamd/pelmora.ndb: the bytes "PELMORA-TEST-MARKER"), run from a
throw-away folder. Nothing downloads signatures."""
import os
import shutil
import socket
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SIGNATURES = os.path.join(HERE, "..", "..", "servers", "clamd", "pelmora.ndb")
MARKER = b"PELMORA-TEST-MARKER"


def answers_ping():
    try:
        with socket.create_connection(("127.0.0.1", 3310), timeout=2) as s:
            s.sendall(b"zPING\0")
            return s.recv(16).startswith(b"PONG")
    except OSError:
        return False


class Clamd:
    def __init__(self, timeout=90):
        if answers_ping():
            raise RuntimeError("127.0.0.1:3310 is already taken by another clamd")
        self.folder = tempfile.mkdtemp(prefix="pelmora-clamd-")
        db = os.path.join(self.folder, "db")
        os.makedirs(db)
        shutil.copy(SIGNATURES, db)
        config = os.path.join(self.folder, "clamd.conf")
        with open(config, "w") as f:
            f.write("Foreground yes\nTCPSocket 3310\nTCPAddr 127.0.0.1\nDatabaseDirectory %s\nLogFile %s\n"
                    "TemporaryDirectory %s\nStreamMaxLength 40M\n"
                    % (db, os.path.join(self.folder, "clamd.log"), self.folder))
        self.proc = subprocess.Popen(["/usr/sbin/clamd", "-c", config], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        end = time.time() + timeout
        while not answers_ping():
            if self.proc.poll() is not None or time.time() > end:
                self.close()
                raise RuntimeError("clamd did not start listening")
            time.sleep(0.2)

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        shutil.rmtree(self.folder, ignore_errors=True)
