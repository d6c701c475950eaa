#!/usr/bin/env python3
"""A forwarding proxy on 127.0.0.1 for the updater's tests, speaking what desktops configure:
HTTP CONNECT, SOCKS5 (addresses and host names) and SOCKS4/4a on one port.

Every tunnel is appended to LOG as one JSON line {"kind": "http"|"socks5"|"socks4",
"target": "HOST:PORT"} before it is opened. The chosen port is written to PORT_FILE once
the proxy listens.
"""
import ipaddress
import json
import select
import socket
import socketserver
import struct
import sys
import threading

from port_file import announce_port


def read_exactly(sock, count):
    data = b""
    while len(data) < count:
        piece = sock.recv(count - len(data))
        if not piece:
            raise ConnectionError("closed")
        data += piece
    return data


def relay(a, b):
    sockets = [a, b]
    while True:
        readable, _, _ = select.select(sockets, [], [])
        for sock in readable:
            data = sock.recv(65536)
            if not data:
                return
            (b if sock is a else a).sendall(data)


def main():
    port_file, log = sys.argv[1:3]
    log_lock = threading.Lock()

    def record(kind, host, port):
        with log_lock, open(log, "a") as out:
            out.write(json.dumps({"kind": kind, "target": f"{host}:{port}"}) + "\n")

    class Handler(socketserver.BaseRequestHandler):
        def handle(self):
            client = self.request
            try:
                first = read_exactly(client, 1)
                if first == b"\x05":
                    host, port = self.socks5(client)
                    kind = "socks5"
                elif first == b"\x04":
                    host, port = self.socks4(client)
                    kind = "socks4"
                else:
                    host, port = self.http_connect(client, first)
                    kind = "http"
                record(kind, host, port)
                upstream = socket.create_connection((host, port), timeout=10)
                upstream.settimeout(None)
            except (OSError, ConnectionError, ValueError):
                return
            try:
                if kind == "socks5":
                    client.sendall(b"\x05\x00\x00\x01" + bytes(4) + b"\x00\x00")
                elif kind == "socks4":
                    client.sendall(b"\x00\x5a" + bytes(6))
                else:
                    client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
                relay(client, upstream)
            except OSError:
                pass
            finally:
                upstream.close()

        def socks5(self, client):
            methods = read_exactly(client, read_exactly(client, 1)[0])
            if 0 not in methods:
                raise ValueError("no acceptable method")
            client.sendall(b"\x05\x00")
            _, command, _, address_type = read_exactly(client, 4)
            if command != 1:
                raise ValueError("not CONNECT")
            if address_type == 1:
                host = str(ipaddress.IPv4Address(read_exactly(client, 4)))
            elif address_type == 4:
                host = str(ipaddress.IPv6Address(read_exactly(client, 16)))
            else:
                host = read_exactly(client, read_exactly(client, 1)[0]).decode()
            (port,) = struct.unpack("!H", read_exactly(client, 2))
            return host, port

        def socks4(self, client):
            command, port, address = struct.unpack("!BH4s", read_exactly(client, 7))
            if command != 1:
                raise ValueError("not CONNECT")

            def until_nul():
                text = b""
                while (byte := read_exactly(client, 1)) != b"\x00":
                    text += byte
                return text

            until_nul()  # the user id
            if address[:3] == b"\x00\x00\x00" and address[3] != 0:  # SOCKS4a: a host name follows
                return until_nul().decode(), port
            return str(ipaddress.IPv4Address(address)), port

        def http_connect(self, client, first):
            head = first
            while b"\r\n\r\n" not in head:
                head += read_exactly(client, 1)
            method, target, _ = head.split(b"\r\n", 1)[0].decode().split(" ", 2)
            if method != "CONNECT":
                client.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
                raise ValueError("not CONNECT")
            host, port = target.rsplit(":", 1)
            return host.strip("[]"), int(port)

    class Server(socketserver.ThreadingTCPServer):
        daemon_threads = True
        allow_reuse_address = True

    server = Server(("127.0.0.1", 0), Handler)
    announce_port(server, port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
