#!/usr/bin/env python3
"""The test web application's https server: serves tests/e2e/webapp for every host name,
records every request (host, path, user agent) and every report the pages POST to /report,
one JSON object a line, for the test to read. /hosts.json also says how often each step
has been reported so far ("reported"), so that a page loaded again knows what went before.
With --downloads, /downloads/NAME is the file NAME of that directory (an update feed).
/redirect?to=URL answers a redirect to URL, as sign-in and link-tracking services do."""
import argparse
import http.server
import json
import os
import ssl
import sys
import threading
import urllib.parse

lock = threading.Lock()
reported = {}


def append(path, record):
    with lock, open(path, "a", encoding="utf-8") as out:
        out.write(json.dumps(record, ensure_ascii=False) + "\n")


def make_handler(root, requests_log, reports_log, hosts, index, downloads):
    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=root, **kwargs)

        def end_headers(self):
            self.send_header("Cache-Control", "no-store")
            super().end_headers()

        def record(self):
            append(requests_log, {"method": self.command, "host": self.headers.get("Host", ""),
                                  "path": self.path, "userAgent": self.headers.get("User-Agent", "")})

        def send_body(self, content_type, body):
            self.send_response(200)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            self.record()
            path, _, query = self.path.partition("?")
            if path == "/redirect":
                self.send_response(302)
                self.send_header("Location", urllib.parse.parse_qs(query).get("to", ["/"])[0])
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.path = path
            if self.path == "/index.html":
                self.path = "/" + index
            if self.path == "/hosts.json":
                with lock:
                    body = json.dumps(dict(hosts, reported=dict(reported))).encode()
                self.send_body("application/json", body)
                return
            if downloads and self.path.startswith("/downloads/"):
                file = os.path.join(downloads, os.path.basename(self.path))
                if not os.path.isfile(file):
                    self.send_error(404)
                    return
                with open(file, "rb") as f:
                    self.send_body("application/octet-stream", f.read())
                return
            super().do_GET()

        def do_POST(self):
            self.record()
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length).decode("utf-8", "replace")
            try:
                report = json.loads(body)
            except ValueError:
                report = {"unparsed": body}
            report["host"] = self.headers.get("Host", "")
            with lock:
                step = str(report.get("step", ""))
                reported[step] = reported.get(step, 0) + 1
            append(reports_log, report)
            self.send_response(204)
            self.end_headers()

        def log_message(self, *args):
            pass

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=443)
    parser.add_argument("--requests", required=True)
    parser.add_argument("--reports", required=True)
    parser.add_argument("--ready", required=True, help="file written once the server listens")
    parser.add_argument("--hosts", default="{}", help="JSON served as /hosts.json")
    parser.add_argument("--index", default="index.html", help="the page served as /index.html")
    parser.add_argument("--downloads", default="", help="directory served as /downloads/")
    args = parser.parse_args()

    server = http.server.ThreadingHTTPServer((args.address, args.port),
                                             make_handler(args.root, args.requests, args.reports,
                                                          json.loads(args.hosts), args.index, args.downloads))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(args.ready, "w", encoding="utf-8") as ready:
        ready.write(str(os.getpid()))
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
