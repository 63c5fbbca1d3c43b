"""Writes web service answers into the folder given as argument, in the fuzzer's layout: a
status byte (0 is 200, 3 is 201, 6 is 400, 9 is 500), the Content-Type, a newline, the body.
Announcements and version answers, refusals with and without a message, bodies in UTF-8,
ISO-8859-1 and UTF-16, unknown charsets, bare JSON values and text that is not JSON."""

import json
import pathlib
import sys

DASHBOARD = {"status": "ok", "items": [
    {"id": 7, "title": "Novedad", "description": "Versión nueva", "image_url": "https://x/a.png",
     "button_text": "Ver", "button_url": "https://x", "type": "anuncio"},
    {"id": "12", "title": " ", "description": "sin título"},
    {"id": 12.5, "title": "Dos", "description": "Otra", "button_text": None},
    "no es un objeto", {"title": ["a"], "description": {"b": 1}},
]}
VERSION = {"status": "ok", "version": "1.2.0", "build": "42", "mandatory": True,
           "download_url": "https://x/zorbel.deb"}

ANSWERS = [
    (0, "application/json", json.dumps(DASHBOARD).encode()),
    (0, "application/json; charset=utf-8", json.dumps(VERSION, ensure_ascii=False).encode()),
    (0, "application/json; charset=ISO-8859-1",
     json.dumps({"status": "ok", "items": [{"title": "Año", "description": "ñ"}]},
                ensure_ascii=False).encode("latin-1")),
    (0, "application/json; charset=utf-16", json.dumps(VERSION).encode("utf-16")),
    (0, "application/json; charset=x-desconocido", b'{"status":"ok"}'),
    (0, "text/plain", b'{"status": "error", "message": "Clave incorrecta"}'),
    (0, "", b'{"status": 1, "message": 404}'),
    (0, "application/json", b'"ok"'),
    (0, "application/json", b"12.5e3"),
    (0, "application/json", b"[1, 2, {\"status\": \"ok\"}]"),
    (3, "application/json", b'{"status": "ok"}'),
    (6, "application/json", b'{"message": null}'),
    (9, "text/html", b"<html>Error interno</html>"),
    (0, "application/json", b'{"status": "ok", "items": [{"title": "a", "description": "b"'),
]


def main():
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for index, (status, content_type, body) in enumerate(ANSWERS):
        data = bytes([status]) + content_type.encode() + b"\n" + body
        (out / f"answer_{index:02d}").write_bytes(data)


if __name__ == "__main__":
    main()
