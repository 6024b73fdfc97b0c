#!/usr/bin/python3
"""The paging page (profile.mjs's, built in bench/sync/profile/dist) in WebKitGTK's MiniBrowser,
not composited as the program is: the page pages back by itself (`?auto`), this reads the CPU its
web process spent from the first press to the folder done, and JSC's sampling profiler writes its
top functions to OUT/JSCSampilingProfile-*.txt at the end (the page's whole life: `--idle` loads it
and waits without pressing, for what the start alone costs).

    xvfb-run -a taskset -c 0,1 /usr/bin/python3 bench/sync/profile/webkit.py OUT [LETTERS] [--idle] [--css=RULES]

`--css=RULES` adds those rules to the page (what a part of the look costs, taken away).
"""
import glob
import http.server
import json
import os
import subprocess
import sys
import threading
import time
import urllib.parse

here = os.path.dirname(os.path.abspath(__file__))
args = [a for a in sys.argv[1:] if not a.startswith('--')]
idle = '--idle' in sys.argv
css = next((a[len('--css='):] for a in sys.argv if a.startswith('--css=')), '')
out = os.path.abspath(args[0])
letters = args[1] if len(args) > 1 else '2000'
os.makedirs(out, exist_ok=True)
result = {}
done = threading.Event()
browser = None


def web_processes():
    found = []
    for stat in glob.glob('/proc/[0-9]*/stat'):
        try:
            text = open(stat).read()
        except OSError:
            continue
        name = text[text.index('(') + 1:text.rindex(')')]
        parent = int(text.rsplit(')', 1)[1].split()[1])
        if name.startswith('WebKitWebProces') and browser and parent == browser.pid:
            found.append(stat)
    return found


def cpu():
    total = 0.0
    for stat in web_processes():
        try:
            fields = open(stat).read().rsplit(')', 1)[1].split()
        except OSError:
            continue
        total += (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')
    return total


class Page(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=os.path.join(here, 'dist'), **k)

    def log_message(self, *a):
        pass

    def do_POST(self):
        body = json.loads(self.rfile.read(int(self.headers['Content-Length'])))
        if self.path == '/start':
            result['cpu_start'] = cpu()
        else:
            result.update(body)
            result['web_process_cpu_s'] = round(cpu() - result['cpu_start'], 2)
            done.set()
        self.send_response(200)
        self.end_headers()


server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Page)
threading.Thread(target=server.serve_forever, daemon=True).start()
url = f'http://127.0.0.1:{server.server_address[1]}/index.html?letters={letters}' + ('' if idle else '&auto=1') + (
    '&css=' + urllib.parse.quote(css) if css else '')
env = dict(os.environ, WEBKIT_DISABLE_COMPOSITING_MODE='1', JSC_useSamplingProfiler='true', JSC_samplingProfilerPath=out,
           JSC_sampleInterval='500', JSC_samplingProfilerTopFunctionsCount='80', JSC_samplingProfilerTopBytecodesCount='10')
browser = subprocess.Popen(['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', '--geometry=1440x900', url],
                           env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
until = time.time() + (12 if idle else 300)
while not done.wait(0.2) and time.time() < until and browser.poll() is None:
    pass
result.pop('cpu_start', None)
print(json.dumps(result))
browser.terminate()
browser.wait()
time.sleep(2)  # the web process writes its profile as it ends
