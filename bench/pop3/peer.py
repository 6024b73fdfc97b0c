#!/usr/bin/python3
"""The peer of bench_pop3: Python's poplib fetching a whole mailbox in one session.

peer.py PORT CA USER PASSWORD -> "total LOGIN RETR" seconds on one line
(LOGIN: connect, STLS with its handshake, USER, PASS; RETR: every RETR together)
"""
import poplib
import ssl
import sys
import time

port, ca, user, password = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
context = ssl.create_default_context(cafile=ca)

start = time.perf_counter()
p = poplib.POP3("127.0.0.1", port)
p.stls(context=context)
p.user(user)
p.pass_(password)
logged_in = time.perf_counter()
p.stat()
p.list()
p.uidl()
count = len(p.list()[1])
retr_start = time.perf_counter()
for n in range(1, count + 1):
    p.retr(n)
retr = time.perf_counter() - retr_start
p.quit()
print(time.perf_counter() - start, logged_in - start, retr)
