#!/usr/bin/env python3
"""Loopback HTTPS server that plays the update endpoint in tests.

Usage: update_server.py CERT KEY
Prints the chosen port on one line, serves until its standard input closes.

Routes:
  /body/<percent-encoded text>  200 with that text as JSON body
  /status/<n>                   status n with a small JSON body
  /headers                      an update whose download_url echoes User-Agent|Accept
  /redirect/<path>              302 to /<path>
  /stall                        accepts the request and never answers
  /stall-body                   starts a body, then goes silent
  /big                          a valid update followed by 200 kB of spaces
  /endless                      a chunked body that never ends
  /endless-headers              header lines that never end
"""
import json
import ssl
import sys
import threading
import time
import os
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import unquote

UPDATE = b'{"version":"9.9.9","download_url":"https://example.invalid/big"}'


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def reply(self, status, body, extra_headers=()):
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra_headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path
        try:
            if path.startswith("/body/"):
                self.reply(200, unquote(path[len("/body/"):]).encode("utf-8"))
            elif path.startswith("/status/"):
                self.reply(int(path[len("/status/"):]), b'{"error":"nope"}')
            elif path == "/headers":
                seen = "%s|%s" % (self.headers.get("User-Agent"), self.headers.get("Accept"))
                self.reply(200, json.dumps({"version": "1.0.6", "download_url": "https://seen.invalid/" + seen}).encode())
            elif path.startswith("/redirect/"):
                self.reply(302, b"", [("Location", "/" + path[len("/redirect/"):])])
            elif path == "/stall":
                time.sleep(60)
            elif path == "/stall-body":
                self.send_response(200)
                self.send_header("Content-Length", "1000")
                self.end_headers()
                self.wfile.write(b'{"version":')
                self.wfile.flush()
                time.sleep(60)
            elif path == "/big":
                self.reply(200, UPDATE + b" " * 200_000)
            elif path == "/endless-headers":
                self.send_response(200)
                while True:
                    self.send_header("X-Filler", "x" * 1000)
                    self.flush_headers()
            elif path == "/endless":
                self.send_response(200)
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                chunk = b" " * 4096
                self.wfile.write(b"%x\r\n%s\r\n" % (len(UPDATE), UPDATE))
                while True:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
            else:
                self.reply(404, b"{}")
        except OSError:
            pass  # the client hung up, as it should on the hostile routes


def main():
    cert, key = sys.argv[1], sys.argv[2]
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()  # the test closes our stdin (or dies) when it is done
    os._exit(0)


if __name__ == "__main__":
    main()
