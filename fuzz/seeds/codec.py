"""Writes images into the folder given as argument, each behind the codec fuzzer's selector
byte (reduced width and first-frame choice): small PNGs of every colour type and bit depth,
interlaced, with a palette and transparency, with an ICC profile; BMP and PPM; and the small
JPEG, PNG, GIF, BMP, ICO and XPM files of installed Debian packages, a JPEG also with an
EXIF orientation spliced in and stored progressive."""

import pathlib
import shutil
import struct
import subprocess
import sys
import zlib

SHARE_LIMITS = {".jpg": 24, ".jpeg": 24, ".png": 3, ".gif": 4, ".bmp": 3, ".ico": 2, ".xpm": 2}
MAX_SHARE_BYTES = 16 * 1024


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, colour, depth, interlace=0, extra=b""):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    row_bytes = (width * channels * depth + 7) // 8
    raw = b"".join(bytes([y % 5]) + bytes((x * 37 + y * 11) % 256 for x in range(row_bytes))
                   for y in range(height))
    if interlace:
        raw = raw * 2  # enough data for every pass; the decoder stops at the image's end
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def bmp(width, height):
    row = (width * 3 + 3) // 4 * 4
    pixels = b"".join(bytes((x * 40 + y * 9) % 256 for x in range(row)) for y in range(height))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835,
                         0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + 40 + len(pixels), 0, 0, 54) + header + pixels


def exif_orientation(value):
    tiff = b"MM\x00\x2a\x00\x00\x00\x08" + struct.pack(">H", 1)
    tiff += struct.pack(">HHIHH", 0x0112, 3, 1, value, 0) + b"\x00\x00\x00\x00"
    payload = b"Exif\x00\x00" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload


def main():
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    palette = chunk(b"PLTE", bytes(range(48))) + chunk(b"tRNS", b"\x00\x80\xff")
    icc = chunk(b"iCCP", b"profile\x00\x00" + zlib.compress(b"\x00" * 128))
    images = {
        "gray1.png": png(9, 5, 0, 1),
        "gray16.png": png(4, 3, 0, 16),
        "rgb8.png": png(5, 4, 2, 8),
        "rgb16_interlaced.png": png(7, 7, 2, 16, interlace=1),
        "palette4.png": png(6, 3, 3, 4, extra=palette),
        "gray_alpha.png": png(3, 3, 4, 8),
        "rgba_icc.png": png(4, 4, 6, 8, extra=icc),
        "small.bmp": bmp(5, 3),
        "small.ppm": b"P6\n3 2\n255\n" + bytes(range(18)),
        "small.pgm": b"P2\n2 2\n15\n0 5\n10 15\n",
    }
    counts = {}
    for path in sorted(pathlib.Path("/usr/share").rglob("*")):
        suffix = path.suffix.lower()
        if suffix not in SHARE_LIMITS or counts.get(suffix, 0) >= SHARE_LIMITS[suffix]:
            continue
        try:
            if not path.is_file() or path.stat().st_size > MAX_SHARE_BYTES:
                continue
            data = path.read_bytes()
        except OSError:
            continue
        counts[suffix] = counts.get(suffix, 0) + 1
        images[f"share_{counts[suffix]}{suffix}"] = data
        if suffix in (".jpg", ".jpeg") and counts[suffix] <= 2 and data[:2] == b"\xff\xd8":
            images[f"share_{counts[suffix]}_turned{suffix}"] = data[:2] + exif_orientation(6) + \
                data[2:]
            # The same stored in several scans (the view's decode reads only its DC scans).
            if shutil.which("jpegtran"):
                progressive = subprocess.run(["jpegtran", "-progressive"], input=data,
                                             capture_output=True, check=False)
                if progressive.returncode == 0:
                    images[f"share_{counts[suffix]}_progressive{suffix}"] = progressive.stdout
    # Selector byte: reduced width choice in the low bits, first frame only in the top bit.
    for index, (name, data) in enumerate(sorted(images.items())):
        selector = (0, 1, 3, 40, 0x80 | 2)[index % 5]
        (out / name).write_bytes(bytes([selector]) + data)


if __name__ == "__main__":
    main()
