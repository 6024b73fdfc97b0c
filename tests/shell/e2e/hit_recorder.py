"""A loopback HTTP server that answers every request with a tiny picture and writes
down its path: the stand-in for a tracker a letter must not reach unasked."""
import base64
import http.server
import threading

GIF = base64.b64decode("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==")


class HitRecorder:
    def __init__(self):
        hits = self.hits = []
        lock = self.lock = threading.Lock()

        class Handler(http.server.BaseHTTPRequestHandler):
            def answer(self):
                with lock:
                    hits.append(self.path)
                self.send_response(200)
                self.send_header("Content-Type", "image/gif")
                self.send_header("Cache-Control", "no-store")
                self.send_header("Content-Length", str(len(GIF)))
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(GIF)

            do_GET = do_POST = do_HEAD = do_OPTIONS = answer

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.origin = "http://127.0.0.1:%d" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def take(self):
        """The paths seen since the last call."""
        with self.lock:
            seen, self.hits[:] = list(self.hits), []
        return seen

    def close(self):
        self.server.shutdown()
        self.server.server_close()
