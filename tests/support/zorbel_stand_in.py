#!/usr/bin/env python3
"""A stand-in for the maker's web service, for tests: HTTPS on 127.0.0.1, signed requests.

    zorbel_stand_in.py --dir DIR --secret-file FILE

Makes a throw-away certificate authority (DIR/ca.pem) and a certificate for 127.0.0.1 and
localhost with openssl, listens on a free port of 127.0.0.1 and prints "port N" on stdout.
It ends when its standard input closes (so it never outlives the test that started it).

Every request must carry "X-Zorbel-App: zorbel-tools", a "X-Zorbel-Timestamp" within 300 s of
now and the matching "X-Zorbel-Signature" (HMAC-SHA-256 of "zorbel-tools|<timestamp>" keyed
with the secret, lowercase hex); otherwise the answer is 401 with a JSON error.

Answers come from DIR/scenario.json, read anew for every request, one entry per path:

    {"/some/path": {"status": 200, "content_type": "application/json", "body": "...",
                    "encoding": "utf-8", "headers": {"Name": "value"},
                    "delay": 0.0, "trickle": 0.0}}

"delay" waits before answering; "trickle" sends the body one byte per that many seconds;
"unsigned": true answers without checking the signature (the announcements' pictures).
A path without an entry gets a 404 HTML page. Each request is appended to DIR/requests.jsonl
(one JSON object per line) before it is answered.
"""

import argparse
import hashlib
import hmac
import http.server
import json
import os
import ssl
import subprocess
import sys
import threading
import time

APP = "zorbel-tools"
MAX_SKEW_SECONDS = 300
NOT_FOUND_PAGE = ("<html><head><title>404 Not Found</title></head>"
                  "<body><h1>Not Found</h1></body></html>")


def make_certificates(folder):
    """A CA and a server certificate signed by it, valid for 127.0.0.1 and localhost."""

    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Zorbel stand-in CA",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(folder, "server.ext"), "w", encoding="ascii") as ext:
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                  "basicConstraints=CA:FALSE\n"
                  "keyUsage=critical,digitalSignature\n"
                  "extendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext")


class Handler(http.server.BaseHTTPRequestHandler):
    folder = ""
    secret = b""
    log_lock = threading.Lock()

    def log_message(self, *args):  # the request log file says what happened
        pass

    def rejection(self):
        """The reason the request's identification fails, or None when it passes."""
        if self.headers.get("X-Zorbel-App") != APP:
            return "Aplicación no reconocida"
        stamp = self.headers.get("X-Zorbel-Timestamp", "")
        if not stamp.isdigit() or abs(int(stamp) - time.time()) > MAX_SKEW_SECONDS:
            return "Marca de tiempo fuera de plazo"
        expected = hmac.new(self.secret, f"{APP}|{stamp}".encode(), hashlib.sha256).hexdigest()
        if not hmac.compare_digest(expected, self.headers.get("X-Zorbel-Signature", "")):
            return "Firma inválida"
        return None

    def record(self, verdict):
        path, _, query = self.path.partition("?")
        entry = {
            "method": self.command, "path": path, "query": query, "verdict": verdict,
            "accept": self.headers.get("Accept"), "app": self.headers.get("X-Zorbel-App"),
            "timestamp": self.headers.get("X-Zorbel-Timestamp"),
            "signature": self.headers.get("X-Zorbel-Signature"),
            "cookie": self.headers.get("Cookie"),
        }
        with self.log_lock, open(os.path.join(self.folder, "requests.jsonl"), "a",
                                 encoding="utf-8") as log:
            log.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def scripted_answer(self, path):
        try:
            with open(os.path.join(self.folder, "scenario.json"), encoding="utf-8") as file:
                scenario = json.load(file)
        except FileNotFoundError:
            scenario = {}
        return scenario.get(path, {"status": 404, "content_type": "text/html",
                                   "body": NOT_FOUND_PAGE})

    def do_GET(self):
        scripted = self.scripted_answer(self.path.partition("?")[0])
        reason = None if scripted.get("unsigned") else self.rejection()
        self.record(reason or "ok")
        if reason:
            answer = {"status": 401, "content_type": "application/json; charset=utf-8",
                      "body": json.dumps({"status": "error", "message": reason},
                                         ensure_ascii=False)}
        else:
            answer = scripted
        try:
            self.answer(answer)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass  # the client gave up (a time-out test)

    def answer(self, answer):
        time.sleep(float(answer.get("delay", 0)))
        body = answer.get("body", "").encode(answer.get("encoding", "utf-8"))
        self.send_response(int(answer.get("status", 200)))
        if answer.get("content_type") is not None:
            self.send_header("Content-Type", answer.get("content_type"))
        for name, value in answer.get("headers", {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        trickle = float(answer.get("trickle", 0))
        if trickle <= 0:
            self.wfile.write(body)
            return
        for index in range(len(body)):
            self.wfile.write(body[index:index + 1])
            self.wfile.flush()
            time.sleep(trickle)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--secret-file", required=True)
    options = parser.parse_args()

    make_certificates(options.dir)
    with open(options.secret_file, "rb") as file:
        Handler.secret = file.read().rstrip(b"\r\n")
    Handler.folder = options.dir

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(options.dir, "server.pem"),
                            os.path.join(options.dir, "server.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)

    def end_with_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=end_with_stdin, daemon=True).start()
    print(f"port {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
