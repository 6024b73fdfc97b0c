"""A throw-away Dovecot on 127.0.0.1 for the desktop checks: IMAP on a free port (plain,
loopback only), one user with a Maildir, letters seeded as files in INBOX/cur. Built like
tests/servers/dovecot/dovecot_server.h, without TLS."""
import os
import pwd
import shutil
import signal
import socket
import subprocess
import tempfile
import time

USER = "pelmora"
PASSWORD = "clave de prueba"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def greets(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
            return s.recv(256).startswith(b"* OK")
    except OSError:
        return False


class Dovecot:
    def __init__(self, timeout=90):
        self.root = tempfile.mkdtemp(prefix="pelmora-dovecot-")
        os.chmod(self.root, 0o755)
        self.port = free_port()
        uid, gid = os.geteuid(), os.getegid()
        if uid == 0:
            try:
                entry = pwd.getpwnam("dovecot")
                uid, gid = entry.pw_uid, entry.pw_gid
            except KeyError:
                pass
        self.owner = (uid, gid)
        for sub in ("run", "state", "home/%s/Maildir" % USER):
            os.makedirs(os.path.join(self.root, sub), exist_ok=True)
        with open(os.path.join(self.root, "passwd"), "w") as f:
            f.write("%s:{PLAIN}%s::::::\n" % (USER, PASSWORD))
        r = self.root
        config = os.path.join(r, "dovecot.conf")
        lines = ["base_dir = %s/run" % r, "state_dir = %s/state" % r, "log_path = %s/dovecot.log" % r,
                 "protocols = imap", "listen = 127.0.0.1", "ssl = no", "disable_plaintext_auth = no",
                 "auth_failure_delay = 0", "auth_mechanisms = plain login", "mail_location = maildir:~/Maildir",
                 "namespace inbox {\n  inbox = yes\n  separator = /\n}",
                 "first_valid_uid = %d" % uid, "first_valid_gid = %d" % gid]
        if os.geteuid() != 0:
            me = pwd.getpwuid(os.geteuid())
            lines += ["default_login_user = %s" % me.pw_name, "default_internal_user = %s" % me.pw_name,
                      "default_internal_group = %d" % me.pw_gid]
        lines += ["passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%%u %s/passwd\n}" % r,
                  "userdb {\n  driver = static\n  args = uid=%d gid=%d home=%s/home/%%u\n}" % (uid, gid, r),
                  "service imap-login {\n  inet_listener imap {\n    port = %d\n  }\n"
                  "  inet_listener imaps {\n    port = 0\n  }\n}" % self.port]
        with open(config, "w") as f:
            f.write("\n".join(lines) + "\n")
        self.maildir = os.path.join(r, "home", USER, "Maildir")
        self.seeded = 0
        self.proc = subprocess.Popen(["dovecot", "-F", "-c", config], start_new_session=True,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.time() + timeout
        while not greets(self.port):
            if self.proc.poll() is not None or time.time() > end:
                log_file = os.path.join(r, "dovecot.log")
                log = open(log_file).read() if os.path.exists(log_file) else ""
                self.close()
                raise RuntimeError("dovecot did not start: " + log[-600:])
            time.sleep(0.05)

    def seed(self, raw):
        """Puts one letter (bytes, CRLF lines) into INBOX."""
        for sub in ("cur", "new", "tmp"):
            os.makedirs(os.path.join(self.maildir, sub), exist_ok=True)
        name = "%d.M%dP%d.pelmora,S=%d:2," % (1700000000 + self.seeded, self.seeded, os.getpid(), len(raw))
        self.seeded += 1
        with open(os.path.join(self.maildir, "cur", name), "wb") as f:
            f.write(raw)
        for base, dirs, files in os.walk(os.path.join(self.root, "home")):
            for entry in [base] + [os.path.join(base, x) for x in dirs + files]:
                os.chown(entry, *self.owner)

    def close(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait(10)
        shutil.rmtree(self.root, ignore_errors=True)
