"""The loopback mail servers for the desktop scenarios, started from Python: a test CA,
a throw-away Dovecot (the same configuration as tests/servers/dovecot/dovecot_server.h)
and the aiosmtpd rig of tests/servers/smtp. Everything listens on 127.0.0.1 only."""
import json
import os
import pwd
import shutil
import signal
import socket
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SMTP_RIG = os.path.join(HERE, "..", "..", "servers", "smtp", "smtp_server.py")

USER = "pelmora"
PASSWORD = 'se"cr\\et 1'  # a quote, a backslash, a space


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_ca(folder):
    """A CA and a certificate for localhost / 127.0.0.1; answers (ca, cert, key) paths."""
    run = lambda *a: subprocess.run(list(a), cwd=folder, check=True, capture_output=True)
    key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"]
    run("openssl", "req", "-x509", *key, "-keyout", "ca.key", "-out", "ca.pem", "-days", "3", "-subj",
        "/CN=Pelmora e2e CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
        "keyUsage=critical,keyCertSign,cRLSign")
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\nbasicConstraints=CA:FALSE\n"
                "extendedKeyUsage=serverAuth\n")
    run("openssl", "req", *key, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost")
    run("openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-set_serial", "4242",
        "-days", "2", "-extfile", "server.ext", "-out", "server.pem")
    os.chmod(os.path.join(folder, "server.key"), 0o644)
    return tuple(os.path.join(folder, n) for n in ("ca.pem", "server.pem", "server.key"))


class Dovecot:
    def __init__(self, root, cert, key):
        self.root = os.path.join(root, "dovecot")
        os.makedirs(self.root)
        os.chmod(root, 0o755)
        os.chmod(self.root, 0o755)  # login processes run as another user when we are root
        self.imap_port, self.imaps_port = free_port(), free_port()
        self.maildir = os.path.join(self.root, "home", USER, "Maildir")
        for sub in ("run", "state"):
            os.makedirs(os.path.join(self.root, sub))
        os.makedirs(self.maildir)
        uid, gid = os.geteuid(), os.getegid()
        if uid == 0:
            owner = pwd.getpwnam("dovecot")
            uid, gid = owner.pw_uid, owner.pw_gid
        self.uid, self.gid = uid, gid
        self.own()
        with open(os.path.join(self.root, "passwd"), "w") as f:
            f.write("%s:{PLAIN}%s::::::\n" % (USER, PASSWORD))
        r = self.root
        conf = ["base_dir = %s/run" % r, "state_dir = %s/state" % r, "log_path = %s/dovecot.log" % r,
                "protocols = imap", "listen = 127.0.0.1", "ssl = yes", "ssl_cert = <%s" % cert,
                "ssl_key = <%s" % key, "disable_plaintext_auth = no", "auth_failure_delay = 0",
                "auth_mechanisms = plain login", "mail_location = maildir:~/Maildir",
                "namespace inbox {\n  inbox = yes\n  separator = /\n"
                "  mailbox Sent {\n    special_use = \\Sent\n    auto = create\n  }\n"
                "  mailbox Drafts {\n    special_use = \\Drafts\n    auto = create\n  }\n}",
                "first_valid_uid = %d" % uid, "first_valid_gid = %d" % gid]
        if os.geteuid() != 0:
            me = pwd.getpwuid(os.geteuid())
            conf += ["default_login_user = %s" % me.pw_name, "default_internal_user = %s" % me.pw_name,
                     "default_internal_group = %d" % me.pw_gid]
        conf += ["passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%%u %s/passwd\n}" % r,
                 "userdb {\n  driver = static\n  args = uid=%d gid=%d home=%s/home/%%u\n}" % (uid, gid, r),
                 "service imap-login {\n  inet_listener imap {\n    port = %d\n  }\n"
                 "  inet_listener imaps {\n    port = %d\n    ssl = yes\n  }\n}" % (self.imap_port, self.imaps_port)]
        self.config = os.path.join(r, "dovecot.conf")
        with open(self.config, "w") as f:
            f.write("\n".join(conf) + "\n")
        self.proc = subprocess.Popen(["dovecot", "-F", "-c", self.config], start_new_session=True)
        end = time.time() + 90
        while time.time() < end:
            if self.greets():
                return
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        log = open(os.path.join(r, "dovecot.log")).read() if os.path.exists(os.path.join(r, "dovecot.log")) else ""
        self.stop()
        raise RuntimeError("dovecot did not start:\n" + log)

    def own(self):
        if self.uid == os.geteuid():
            return
        for top, dirs, files in os.walk(os.path.join(self.root, "home")):
            for name in [top] + [os.path.join(top, n) for n in dirs + files]:
                os.chown(name, self.uid, self.gid)

    def greets(self):
        try:
            with socket.create_connection(("127.0.0.1", self.imap_port), 5) as s:
                return s.recv(64).startswith(b"* OK")
        except OSError:
            return False

    def deliver(self, folder, raw):
        subprocess.run(["doveadm", "-c", self.config, "save", "-u", USER, "-m", folder], input=raw, check=True)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        self.proc = None


class Smtp:
    """aiosmtpd with AUTH over TLS at once; `reject` addresses get 550 at RCPT."""

    def __init__(self, root, ca, cert, key, reject=()):
        self.port = free_port()
        self.record = os.path.join(root, "smtp-%d.jsonl" % self.port)
        config = {"record": self.record, "port": self.port, "user": USER, "password": PASSWORD,
                  "implicit_tls": True, "ca": ca, "cert": cert, "key": key, "reject": list(reject)}
        self.proc = subprocess.Popen(["/usr/bin/python3", SMTP_RIG, json.dumps(config)], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        if line.strip() != "READY":
            self.stop()
            raise RuntimeError("smtp rig did not start: %r" % line)

    def events(self):
        if not os.path.exists(self.record):
            return []
        return [json.loads(line) for line in open(self.record) if line.strip()]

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


def remove(root):
    shutil.rmtree(root, ignore_errors=True)


def new_root():
    return tempfile.mkdtemp(prefix="pelmora-mail-e2e-")
