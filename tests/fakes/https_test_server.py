#!/usr/bin/env python3
"""A small https server on 127.0.0.1 for the updater's tests.

Serves the files under ROOT, and /zeros/N: N zero bytes that exist on no disk (a package
of any size). Paths that begin with some of these prefixes, in any order, change how the
body after them is sent:
  /truncate/NAME  announces the whole length but sends half of the body, then closes
  /unsized/NAME   sends no Content-Length; the end of the body is the end of the connection
  /redirect/NAME  answers 302 with Location: /NAME
  /slow/NAME      sends the body in 16 KiB pieces, 20 ms apart
  /trickle/NAME   sends the body 64 bytes at a time, 100 ms apart: fast enough never to
                  stall, slow enough never to end
Every request is appended to LOG as one JSON line {"path": ..., "user_agent": ...}.
The chosen port is written to PORT_FILE once the server listens.
"""
import http.server
import json
import os
import ssl
import sys
import threading
import time

from port_file import announce_port

MODES = ("truncate", "unsized", "redirect", "slow", "trickle")


def zeros(length):
    piece = bytes(min(length, 1 << 20))
    while length > 0:
        yield piece[: min(length, len(piece))]
        length -= len(piece)


def main():
    root, cert, key, port_file, log = sys.argv[1:6]
    log_lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def not_found(self):
            body = b"not found"
            self.send_response(404)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def body(self, path):
            """(length, pieces) of what PATH names, or None."""
            if path.startswith("/zeros/") and path[len("/zeros/"):].isdigit():
                length = int(path[len("/zeros/"):])
                return length, zeros(length)
            file = os.path.normpath(os.path.join(root, path.lstrip("/")))
            if not file.startswith(os.path.abspath(root) + os.sep) or not os.path.isfile(file):
                return None
            with open(file, "rb") as f:
                content = f.read()
            return len(content), iter([content])

        def do_GET(self):
            with log_lock, open(log, "a") as out:
                out.write(json.dumps({"path": self.path, "user_agent": self.headers.get("User-Agent", "")}) + "\n")
            path = self.path.split("?", 1)[0]
            modes = set()
            while path.split("/")[1] in MODES:
                mode = path.split("/")[1]
                modes.add(mode)
                path = path[len(mode) + 1:]
            if "redirect" in modes:
                self.send_response(302)
                self.send_header("Location", path)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            found = self.body(path)
            if found is None:
                self.not_found()
                return
            length, pieces = found
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if "unsized" in modes:
                self.send_header("Connection", "close")
                self.close_connection = True
            else:
                self.send_header("Content-Length", str(length))
            self.end_headers()
            if "truncate" in modes:
                pieces = iter([b"".join(pieces)[: length // 2]])
                self.close_connection = True
            size, pause = (16 * 1024, 0.02) if "slow" in modes else (64, 0.1) if "trickle" in modes else (0, 0)
            try:
                for piece in pieces:
                    if not size:
                        self.wfile.write(piece)
                        continue
                    for start in range(0, len(piece), size):
                        self.wfile.write(piece[start:start + size])
                        self.wfile.flush()
                        time.sleep(pause)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                # The client gave up on the body, as it may.
                self.close_connection = True

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    announce_port(server, port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
