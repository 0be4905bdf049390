#!/usr/bin/env python3
"""Rewrites PNG files as 8-bit RGBA (colour type 6), straight alpha, when they are stored otherwise.

rsvg-convert writes plain RGB for images without any transparent pixel; the skin wants RGBA
everywhere.  Usage: python3 skins/png_rgba.py FILE.png ..."""
import struct
import sys
import zlib
from pathlib import Path

from check import read_png


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def write_rgba(path, w, h, rows):
    raw = b"".join(b"\x00" + r for r in rows)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    Path(path).write_bytes(data)


def main(names):
    for name in names:
        w, h, depth, ctype, interlace, rows = read_png(Path(name))
        if ctype == 6:
            continue
        if rows is None:
            sys.exit(f"{name}: cannot convert depth {depth}, colour type {ctype}, interlace {interlace}")
        write_rgba(name, w, h, rows)


if __name__ == "__main__":
    main(sys.argv[1:])
