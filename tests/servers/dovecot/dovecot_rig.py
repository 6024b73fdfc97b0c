"""A throw-away Dovecot on 127.0.0.1 for end-to-end checks written in Python: the same
configuration as dovecot_server.h (IMAP with STARTTLS and TLS, POP3 with STLS and TLS,
Maildir with the "/" separator, refusals at once), with several users, each with its own
password, and its own test CA (SSL_CERT_FILE points clients at `ca_file`).

    rig = DovecotRig({"ana@pelmora.test": "se\\"cr\\\\et 1"}, protocols=("imap", "pop3"))
    rig.seed("ana@pelmora.test", "INBOX", [raw, ...])
    rig.deliver("ana@pelmora.test", "INBOX", raw)      # doveadm save: wakes IDLE
    rig.doveadm("search", "-u", "ana@pelmora.test", "mailbox", "INBOX", "SEEN")
    rig.stop()

`special_folders=("Sent", "Drafts")` has Dovecot create those folders itself, marked with their
special use (\\Sent, \\Drafts), as a provider's server does.
"""
import os
import pwd
import shutil
import signal
import socket
import subprocess
import tempfile
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_certificates(folder):
    """A test CA and a server certificate for localhost / 127.0.0.1 / ::1, as test_ca.cpp makes them."""
    key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"]
    run = lambda *args: subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)
    run("req", "-x509", *key, "-keyout", "ca.key", "-out", "ca.crt", "-days", "3", "-subj", "/CN=Pelmora test e2e",
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\nbasicConstraints=CA:FALSE\n"
                "extendedKeyUsage=serverAuth\n")
    run("req", *key, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-set_serial", "4242", "-days", "2",
        "-extfile", "server.ext", "-out", "server.crt")
    os.chmod(os.path.join(folder, "server.key"), 0o644)


class DovecotRig:
    def __init__(self, users, protocols=("imap",), special_folders=()):
        self.users = dict(users)
        self.protocols = tuple(protocols)
        self.special_folders = tuple(special_folders)
        self.root = tempfile.mkdtemp(prefix="pelmora-dovecot-")
        os.chmod(self.root, 0o755)  # login processes run as another user when we are root
        self.uid, self.gid = os.geteuid(), os.getegid()
        if self.uid == 0:  # Dovecot refuses uid 0 for mail
            owner = pwd.getpwnam("dovecot")
            self.uid, self.gid = owner.pw_uid, owner.pw_gid
        self.seeded = 0
        self.proc = None
        try:
            make_certificates(self.root)
            # A port found free can be taken by another process before Dovecot binds it:
            # such a start is tried again on other ports.
            for attempt in range(1, 6):
                self.imap_port, self.imaps_port = free_port(), free_port()
                self.pop3_port, self.pop3s_port = (free_port(), free_port()) if "pop3" in protocols else (0, 0)
                self.write_config()
                try:
                    self.start()
                    break
                except RuntimeError as e:
                    if attempt == 5 or "Address already in use" not in str(e):
                        raise
                    self.end_process()
                    log = os.path.join(self.root, "dovecot.log")
                    if os.path.exists(log):
                        os.remove(log)
        except Exception:
            self.stop()
            raise

    @property
    def ca_file(self):
        return os.path.join(self.root, "ca.crt")

    @property
    def cert_file(self):
        return os.path.join(self.root, "server.crt")

    @property
    def key_file(self):
        return os.path.join(self.root, "server.key")

    @property
    def config(self):
        return os.path.join(self.root, "dovecot.conf")

    def maildir(self, user):
        return os.path.join(self.root, "home", user, "Maildir")

    def folder_dir(self, user, folder):
        if folder == "INBOX":
            return self.maildir(user)
        return os.path.join(self.maildir(user), "." + folder.replace("/", "."))

    def own(self, tree):
        if self.uid == os.geteuid():
            return
        os.chown(tree, self.uid, self.gid)
        for base, dirs, files in os.walk(tree):
            for name in dirs + files:
                os.chown(os.path.join(base, name), self.uid, self.gid)

    def create_folder(self, user, folder):
        for sub in ("cur", "new", "tmp"):
            os.makedirs(os.path.join(self.folder_dir(user, folder), sub), exist_ok=True)
        self.own(os.path.join(self.root, "home"))

    def seed(self, user, folder, messages, flags=""):
        """Writes messages straight into the Maildir; Dovecot numbers them at its next look."""
        self.create_folder(user, folder)
        cur = os.path.join(self.folder_dir(user, folder), "cur")
        for raw in messages:
            name = "%d.M%dP%d.pelmora,S=%d:2,%s" % (1700000000 + self.seeded, self.seeded, os.getpid(), len(raw), flags)
            self.seeded += 1
            with open(os.path.join(cur, name), "wb") as f:
                f.write(raw)
        self.own(os.path.join(self.root, "home"))

    def doveadm(self, *args, stdin=None):
        done = subprocess.run(["doveadm", "-c", self.config, *args], input=stdin, capture_output=True, timeout=60)
        if done.returncode != 0:
            raise RuntimeError("doveadm %s: %s" % (" ".join(args), done.stderr.decode(errors="replace")))
        return done.stdout.decode(errors="replace")

    def deliver(self, user, folder, raw):
        """As another client would: sessions in IDLE on that folder hear of it."""
        self.doveadm("save", "-u", user, "-m", folder, stdin=raw)

    def uids(self, user, folder, *query):
        """UIDs of the folder's messages matching the query (everything without one)."""
        out = self.doveadm("search", "-u", user, "mailbox", folder, *(query or ("ALL",)))
        return sorted(int(line.split()[1]) for line in out.splitlines() if line.strip())

    def subjects(self, user, folder):
        """{subject: flags} of every message of the folder."""
        out = self.doveadm("-f", "tab", "fetch", "-u", user, "hdr.subject flags", "mailbox", folder)
        rows = {}
        for line in out.splitlines()[1:]:
            subject, _, flags = line.partition("\t")
            rows[subject] = flags.split()
        return rows

    def log(self):
        """What the server has written in its log so far."""
        path = os.path.join(self.root, "dovecot.log")
        return open(path, errors="replace").read() if os.path.exists(path) else ""

    def idling(self, user):
        """Whether a session of the user waits in IDLE now: the imap processes of this server
        name their command in their title (verbose_proctitle)."""
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/stat" % pid) as f:
                    session = int(f.read().rsplit(")", 1)[1].split()[3])
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    title = f.read().decode(errors="replace")
            except (OSError, IndexError, ValueError):
                continue  # gone meanwhile
            if self.proc and session == self.proc.pid and "[%s " % user in title and " IDLE]" in title:
                return True
        return False

    def write_config(self):
        r = self.root
        for sub in ("run", "state"):
            os.makedirs(os.path.join(r, sub), exist_ok=True)
        for user in self.users:
            os.makedirs(self.maildir(user), exist_ok=True)
        self.own(os.path.join(r, "home"))
        with open(os.path.join(r, "passwd"), "w") as f:
            for user, password in self.users.items():
                f.write("%s:{PLAIN}%s::::::\n" % (user, password))
        lines = [
            "base_dir = %s/run" % r, "state_dir = %s/state" % r, "log_path = %s/dovecot.log" % r,
            "protocols = " + " ".join(self.protocols), "listen = 127.0.0.1",
            "ssl = yes", "ssl_cert = <%s/server.crt" % r, "ssl_key = <%s/server.key" % r,
            "disable_plaintext_auth = no", "auth_failure_delay = 0", "verbose_proctitle = yes",
            "service anvil {\n  unix_listener anvil-auth-penalty {\n    mode = 0\n  }\n}",
            "auth_mechanisms = plain login", "mail_location = maildir:~/Maildir",
            "namespace inbox {\n  inbox = yes\n  separator = /\n%s}" % "".join(
                "  mailbox %s {\n    special_use = \\%s\n    auto = create\n  }\n" % (name, name)
                for name in self.special_folders),
            "first_valid_uid = %d" % self.uid, "first_valid_gid = %d" % self.gid,
            "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%%u %s/passwd\n}" % r,
            "userdb {\n  driver = static\n  args = uid=%d gid=%d home=%s/home/%%u\n}" % (self.uid, self.gid, r),
            "service imap-login {\n  inet_listener imap {\n    port = %d\n  }\n"
            "  inet_listener imaps {\n    port = %d\n    ssl = yes\n  }\n}" % (self.imap_port, self.imaps_port),
        ]
        if os.geteuid() != 0:
            me = pwd.getpwuid(os.geteuid())
            lines += ["default_login_user = " + me.pw_name, "default_internal_user = " + me.pw_name,
                      "default_internal_group = %d" % me.pw_gid]
        if "pop3" in self.protocols:
            lines += ["service pop3-login {\n  inet_listener pop3 {\n    port = %d\n  }\n"
                      "  inet_listener pop3s {\n    port = %d\n    ssl = yes\n  }\n}" % (self.pop3_port, self.pop3s_port),
                      "protocol pop3 {\n  pop3_uidl_format = %08Xu%08Xv\n}"]
        with open(self.config, "w") as f:
            f.write("\n".join(lines) + "\n")

    def start(self):
        self.proc = subprocess.Popen(["dovecot", "-F", "-c", self.config], start_new_session=True,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.time() + 90  # a loaded machine starts Dovecot slowly
        while time.time() < end:
            if self.greets():
                return
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        raise RuntimeError("dovecot did not start:\n" + self.log()[-2000:])

    def greets(self):
        try:
            with socket.create_connection(("127.0.0.1", self.imap_port), 10) as s:
                return s.recv(256).startswith(b"* OK")
        except OSError:
            return False

    def end_process(self):
        if self.proc and self.proc.poll() is None:
            # The whole process group at once: a throw-away server needs no clean shutdown.
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        self.proc = None

    def stop(self):
        self.end_process()
        if not os.environ.get("PELMORA_KEEP_DOVECOT"):
            shutil.rmtree(self.root, ignore_errors=True)
