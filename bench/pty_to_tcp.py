#!/usr/bin/env python3
"""Relays a serial-like byte stream (serve's pseudo-terminal) to one TCP client at a time, byte
for byte as it is read, so that gpsd can take it as a network source: gpsd refuses NTP shared
memory for a pseudo-terminal but not for a TCP source. Usage: pty_to_tcp.py LINK PORT"""
import os
import select
import socket
import sys
import termios
import tty

import time

link, port = sys.argv[1], int(sys.argv[2])


def open_link():
    """The terminal behind the link; a restarted serve makes a new one."""
    while True:
        try:
            fd = os.open(link, os.O_RDONLY | os.O_NOCTTY)
            tty.setraw(fd, termios.TCSANOW)
            return fd
        except OSError:
            time.sleep(0.1)


fd = open_link()
server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", port))
server.listen(1)
client = None
while True:
    readable, _, _ = select.select([fd, server] + ([client] if client else []), [], [])
    if server in readable:
        if client:
            client.close()
        client, _ = server.accept()
        client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    if client and client in readable and not client.recv(4096):
        client.close()
        client = None
    if fd in readable:
        try:
            data = os.read(fd, 65536)
        except OSError:
            data = b""
        if not data:  # the terminal was closed: serve stopped
            os.close(fd)
            time.sleep(0.1)
            fd = open_link()
            continue
        if client:
            try:
                client.sendall(data)
            except OSError:
                client.close()
                client = None
