#!/usr/bin/python3
"""The peer of bench_smtp: Python's smtplib doing the same work.

peer.py smtp PORT CA USER PASSWORD MESSAGE_FILE COUNT   -> per-send seconds, one a line
"""
import smtplib
import ssl
import sys
import time

mode = sys.argv[1]
port, ca, user, password = int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
context = ssl.create_default_context(cafile=ca)

if mode == "smtp":
    data = open(sys.argv[6], "rb").read()
    for _ in range(int(sys.argv[7])):
        start = time.perf_counter()
        with smtplib.SMTP_SSL("127.0.0.1", port, context=context) as s:
            s.login(user, password)
            s.sendmail(user, ["beto@pelmora.test", "carla@pelmora.test"], data)
        print(time.perf_counter() - start, flush=True)
