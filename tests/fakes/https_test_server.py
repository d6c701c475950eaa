#!/usr/bin/env python3
"""A small https server on 127.0.0.1 for the updater's tests.

Serves the files under ROOT. Paths that begin with one of these prefixes change how the
file after it is sent:
  /truncate/NAME  announces the whole length but sends half of the body, then closes
  /unsized/NAME   sends no Content-Length; the end of the body is the end of the connection
  /redirect/NAME  answers 302 with Location: /NAME
  /slow/NAME      sends the body in 16 KiB pieces, 20 ms apart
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


def main():
    root, cert, key, port_file, log = sys.argv[1:6]
    log_lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def do_GET(self):
            with log_lock, open(log, "a") as out:
                out.write(json.dumps({"path": self.path, "user_agent": self.headers.get("User-Agent", "")}) + "\n")
            path = self.path.split("?", 1)[0]
            mode = None
            for prefix in ("/truncate/", "/unsized/", "/redirect/", "/slow/"):
                if path.startswith(prefix):
                    mode, path = prefix.strip("/"), "/" + path[len(prefix):]
                    break
            if mode == "redirect":
                self.send_response(302)
                self.send_header("Location", path)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            file = os.path.normpath(os.path.join(root, path.lstrip("/")))
            if not file.startswith(os.path.abspath(root) + os.sep) or not os.path.isfile(file):
                body = b"not found"
                self.send_response(404)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                return
            with open(file, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if mode == "unsized":
                self.send_header("Connection", "close")
                self.close_connection = True
            else:
                self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if mode == "truncate":
                self.wfile.write(body[: len(body) // 2])
                self.wfile.flush()
                self.close_connection = True
                return
            self.wfile.write(body)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(port_file + ".tmp", "w") as out:
        out.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
