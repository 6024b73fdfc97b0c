#!/usr/bin/python3
"""A throw-away SMTP server on 127.0.0.1 for tests and benchmarks (aiosmtpd).

Usage: smtp_server.py CONFIG_JSON. Prints "READY" once it listens, runs until its
standard input closes. Every event (EHLO, AUTH, message, QUIT) is appended as one
JSON line to the record file, message bytes in base64 as the server received them
after un-stuffing.
"""
import asyncio
import base64
import json
import ssl
import sys
import logging

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

# aiosmtpd itself still sets the deprecated login_data on every AUTH.
logging.getLogger("mail.log").setLevel(logging.ERROR)

config = json.loads(sys.argv[1])
record_path = config["record"]


def record(event):
    with open(record_path, "a", encoding="utf-8") as out:
        out.write(json.dumps(event) + "\n")


def tls_context():
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(config["cert"], config["key"])
    return context


class Handler:
    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        record({"event": "ehlo", "host": hostname})
        return responses

    async def handle_AUTH(self, server, session, envelope, args):
        if config.get("refuse_plain_504") and args and args[0].upper() == "PLAIN":
            record({"event": "auth", "mechanism": "PLAIN", "ok": False})
            return "504 5.5.4 PLAIN no va por aca"
        from aiosmtpd.smtp import MISSING
        return MISSING

    async def auth_XOAUTH2(self, server, args):
        blob = base64.b64decode(args[1]) if len(args) > 1 else b""
        expected = "user={}\x01auth=Bearer {}\x01\x01".format(config.get("user", ""), config.get("token", ""))
        ok = bool(config.get("token")) and blob == expected.encode()
        record({"event": "auth", "mechanism": "XOAUTH2", "ok": ok})
        if ok:
            return AuthResult(success=True, auth_data=config["user"])
        await server.challenge_auth(json.dumps({"status": "401", "schemes": "bearer"}))
        return AuthResult(success=False, handled=False, message="535 5.7.8 token no aceptado")

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in [a.lower() for a in config.get("reject", [])]:
            return "550 5.1.1 no existe ese buzon"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        auth = getattr(session, "auth_data", None)
        login = getattr(auth, "login", auth)
        record({
            "event": "message",
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "data": base64.b64encode(envelope.original_content).decode() if config.get("keep_data", True) else "",
            "size": len(envelope.original_content),
            "login": login.decode() if isinstance(login, bytes) else login,
        })
        return "250 2.0.0 recibido"

    async def handle_QUIT(self, server, session, envelope):
        record({"event": "quit"})
        return "221 chau"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and \
        auth_data.login.decode() == config.get("user") and auth_data.password.decode() == config.get("password")
    record({"event": "auth", "mechanism": mechanism, "ok": ok})
    # handled=False: the server answers the refusal itself (535).
    return AuthResult(success=ok, handled=False, auth_data=auth_data)


class ProbingController(Controller):
    # Readiness: one connection that waits for the greeting, over TLS when the
    # port speaks TLS at once (the stock probe would not verify our handshake).
    def _trigger_server(self):
        import socket
        with socket.create_connection((self.hostname, self.port), 30) as raw:
            if config.get("implicit_tls"):
                client = ssl.create_default_context(cafile=config["ca"])
                with client.wrap_socket(raw, server_hostname="127.0.0.1") as wrapped:
                    wrapped.recv(1024)
            else:
                raw.recv(1024)


kwargs = dict(
    hostname="127.0.0.1",
    port=config["port"],
    authenticator=authenticator,
    # With TLS at once the whole session is encrypted; aiosmtpd's check only knows STARTTLS.
    auth_require_tls=bool(config.get("starttls")),
    auth_exclude_mechanism=config.get("exclude", []),
    data_size_limit=64 * 1024 * 1024,
    decode_data=False,
    server_hostname="smtp.pelmora.test",
    ident="Pelmora test SMTP",
)
if config.get("implicit_tls"):
    kwargs["ssl_context"] = tls_context()
elif config.get("starttls"):
    kwargs["tls_context"] = tls_context()
    kwargs["require_starttls"] = True

controller = ProbingController(Handler(), ready_timeout=60, **kwargs)
controller.start()
print("READY", flush=True)
sys.stdin.read()
controller.stop()
