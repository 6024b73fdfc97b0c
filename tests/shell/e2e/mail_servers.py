"""The loopback mail servers of the letter scenarios: Dovecot from tests/servers/dovecot
(`DovecotRig`, the one starter every scenario uses) with one user, and the aiosmtpd rig of
tests/servers/smtp signing in with the same user and certificate. Everything listens on
127.0.0.1 only."""
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "servers", "dovecot"))
SMTP_RIG = os.path.join(HERE, "..", "..", "servers", "smtp", "smtp_server.py")

from dovecot_rig import DovecotRig, free_port  # noqa: E402

USER = "pelmora"
PASSWORD = 'se"cr\\et 1'  # a quote, a backslash, a space


def dovecot(special_folders=("Sent", "Drafts"), users=None):
    """Dovecot with USER (or the given {user: password}); Sent and Drafts made by the server."""
    return DovecotRig(users or {USER: PASSWORD}, special_folders=special_folders)


class Smtp:
    """aiosmtpd with AUTH over TLS at once (or after STARTTLS), with the Dovecot rig's certificate;
    `reject` addresses get 550 at RCPT. What arrives is written down in OUT/smtp-PORT.jsonl."""

    def __init__(self, out, dovecot_rig, user=USER, password=PASSWORD, reject=(), starttls=False):
        self.port = free_port()
        self.record = os.path.join(out, "smtp-%d.jsonl" % self.port)
        config = {"record": self.record, "port": self.port, "user": user, "password": password,
                  "ca": dovecot_rig.ca_file, "cert": dovecot_rig.cert_file, "key": dovecot_rig.key_file,
                  "reject": list(reject), "implicit_tls": not starttls, "starttls": starttls}
        self.proc = subprocess.Popen(["/usr/bin/python3", SMTP_RIG, json.dumps(config)], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        if line.strip() != "READY":
            self.stop()
            raise RuntimeError("smtp rig did not start: %r" % line)

    def events(self):
        if not os.path.exists(self.record):
            return []
        # A line is whole once its newline is there: a large message may be read while being written.
        lines = open(self.record, encoding="utf-8").read().split("\n")[:-1]
        return [json.loads(line) for line in lines if line.strip()]

    def messages(self):
        return [e for e in self.events() if e["event"] == "message"]

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        self.proc = None


def stop_all(*servers):
    """Stops the servers that were started (None for one that was not)."""
    for server in servers:
        if server:
            server.stop()
