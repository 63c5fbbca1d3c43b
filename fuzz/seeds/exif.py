"""Writes small valid EXIF payloads ("Exif\0\0" + TIFF) into the folder given as argument:
both byte orders, the orientation first, in the middle or absent, a sub-IFD, a second IFD
and values stored after the IFD, so the fuzzer starts from the shapes real cameras write."""

import pathlib
import struct
import sys

SHORT, ASCII, LONG, RATIONAL = 3, 2, 4, 5


def payload(order, entries, ifd1=False):
    """entries: list of (tag, type, value) where value is an int or bytes (ASCII/RATIONAL)."""
    end = "<" if order == b"II" else ">"
    count = len(entries)
    ifd_size = 2 + 12 * count + 4
    data_at = 8 + ifd_size
    table = struct.pack(end + "H", count)
    extra = b""
    for tag, kind, value in entries:
        if isinstance(value, bytes):
            if len(value) <= 4:
                field = value.ljust(4, b"\0")
            else:
                field = struct.pack(end + "I", data_at + len(extra))
                extra += value + (b"\0" if len(value) % 2 else b"")
            n = len(value) if kind == ASCII else len(value) // 8
        elif kind == SHORT:
            field = struct.pack(end + "HH", value, 0)
            n = 1
        else:
            field = struct.pack(end + "I", value)
            n = 1
        table += struct.pack(end + "HHI", tag, kind, n) + field
    next_ifd = 0
    tail = b""
    if ifd1:
        next_ifd = data_at + len(extra)
        tail = struct.pack(end + "H", 1) + struct.pack(end + "HHIHH", 0x0103, SHORT, 1, 6, 0)
        tail += struct.pack(end + "I", 0)
    table += struct.pack(end + "I", next_ifd)
    return b"Exif\0\0" + order + struct.pack(end + "HI", 42, 8) + table + extra + tail


def main():
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    artist = (0x013B, ASCII, b"Ana Ruiz\0")
    make = (0x010F, ASCII, b"Zorbel\0")
    xres = (0x011A, RATIONAL, struct.pack(">II", 72, 1))
    seeds = {}
    for order in (b"II", b"MM"):
        o = order.decode().lower()
        for value in (1, 3, 6, 8):
            seeds[f"{o}_orientation_{value}_first"] = payload(order, [(0x0112, SHORT, value), make, artist])
        seeds[f"{o}_orientation_middle"] = payload(order, [make, (0x0112, SHORT, 6), artist], ifd1=True)
        seeds[f"{o}_orientation_last"] = payload(order, [make, artist, (0x0112, SHORT, 5)])
        seeds[f"{o}_no_orientation"] = payload(order, [make, artist])
        seeds[f"{o}_exif_subifd"] = payload(order, [(0x0112, SHORT, 7), (0x8769, LONG, 8)], ifd1=True)
        seeds[f"{o}_rational"] = payload(order, [xres, (0x0112, SHORT, 2)])
        seeds[f"{o}_empty_ifd"] = payload(order, [])
    for name, data in seeds.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
