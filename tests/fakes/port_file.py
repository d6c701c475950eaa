"""The tests' Python servers tell their port through a file, written whole once they listen."""
import os


def announce_port(server, port_file):
    with open(port_file + ".tmp", "w") as out:
        out.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
