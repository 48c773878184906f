#!/usr/bin/env python3
"""HTTP server on 127.0.0.1 for the online tests, started and stopped by them.

Prints its port on the first line of standard output, then serves until killed:
  /files/NAME         the file NAME of the --root folder (200)
  /status/CODE        status CODE with a short body
  /redirect/N/PATH    N redirects (302), then PATH
  /redirect-to/SCHEME one redirect (302) to SCHEME://127.0.0.1:PORT/files/feed.json, where PORT is
                      this server's for http and a fake FTP server's for any other scheme
  /redirect-relative  one redirect (302) to the relative address "files/r.json" (a path beside it)
  /redirect-long/N    one redirect (302) to /files/r.json with a query of N parameters "a=b&"
  /silence            accepts the request and never answers
  /trickle            200, then 40 bytes every 100 ms, without end
  /big/N              N bytes of body; /big/N?nolength sends no Content-Length
  /echo               the request's method, User-Agent, Content-Type and body as JSON
Every request is appended to the --log file as "METHOD PATH" when it arrives; every connection
to the fake FTP server as "FTP CONNECT" (it greets and then closes).
For a starter that cannot read its output or end it (a Windows test under Wine): --port-file writes
the port to that file instead, and the server ends by itself once the --root folder is gone.
"""
import argparse
import json
import os
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

stop = threading.Event()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, format, *args):
        pass

    def record(self):
        with open(self.server.access_log, "a", encoding="utf-8") as log:
            log.write("%s %s\n" % (self.command, self.path))

    def reply(self, code, body, content_length=True, content_type="application/octet-stream"):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        if content_length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.record()
        self.route(b"")

    def do_POST(self):
        self.record()
        length = int(self.headers.get("Content-Length", "0"))
        self.route(self.rfile.read(length))

    def route(self, body):
        path, _, query = self.path.partition("?")
        parts = path.strip("/").split("/")

        try:
            if parts[0] == "files" and len(parts) == 2:
                name = os.path.basename(parts[1])
                with open(os.path.join(self.server.root, name), "rb") as f:
                    self.reply(200, f.read(), content_type="application/json")
            elif parts[0] == "status":
                self.reply(int(parts[1]), b"status body")
            elif parts[0] == "redirect":
                count = int(parts[1])
                rest = "/" + "/".join(parts[2:])
                self.send_response(302)
                self.send_header("Location", "/redirect/%d%s" % (count - 1, rest) if count > 1 else rest)
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif parts[0] == "redirect-to":
                self.send_response(302)
                port = self.server.server_address[1] if parts[1] == "http" else self.server.ftp_port
                self.send_header("Location", "%s://127.0.0.1:%d/files/feed.json" % (parts[1], port))
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif parts[0] == "redirect-relative":
                self.send_response(302)
                self.send_header("Location", "files/r.json")
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif parts[0] == "redirect-long":
                self.send_response(302)
                self.send_header("Location", "/files/r.json?" + "a=b&" * int(parts[1]))
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif parts[0] == "silence":
                stop.wait(120)
            elif parts[0] == "trickle":
                self.send_response(200)
                self.end_headers()
                for _ in range(1200):
                    self.wfile.write(b"x" * 40)
                    self.wfile.flush()
                    time.sleep(0.1)
            elif parts[0] == "big":
                self.reply(200, b"x" * int(parts[1]), content_length=(query != "nolength"))
            elif parts[0] == "echo":
                answer = {
                    "method": self.command,
                    "userAgent": self.headers.get("User-Agent", ""),
                    "contentType": self.headers.get("Content-Type", ""),
                    "body": body.decode("utf-8"),
                }
                self.reply(200, json.dumps(answer).encode("utf-8"), content_type="application/json")
            else:
                self.reply(404, b"not found")
        except (BrokenPipeError, ConnectionResetError):
            pass
        except (OSError, ValueError, IndexError):
            self.reply(404, b"not found")


def serve_fake_ftp(listener, access_log):
    while True:
        connection, _ = listener.accept()
        with open(access_log, "a", encoding="utf-8") as log:
            log.write("FTP CONNECT\n")
        try:
            connection.sendall(b"220 tembra test\r\n")
        except OSError:
            pass
        connection.close()


def end_without_root(root):
    while os.path.isdir(root):
        time.sleep(0.2)
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--port-file")
    args = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = args.root
    server.access_log = args.log
    ftp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    ftp.bind(("127.0.0.1", 0))
    ftp.listen(5)
    server.ftp_port = ftp.getsockname()[1]
    threading.Thread(target=serve_fake_ftp, args=(ftp, args.log), daemon=True).start()
    if args.port_file:
        threading.Thread(target=end_without_root, args=(args.root,), daemon=True).start()
        with open(args.port_file + ".part", "w", encoding="utf-8") as f:
            f.write("%d\n" % server.server_address[1])
        os.replace(args.port_file + ".part", args.port_file)
    else:
        sys.stdout.write("%d\n" % server.server_address[1])
        sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
