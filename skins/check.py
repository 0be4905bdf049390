#!/usr/bin/env python3
"""Checks a rendered skin against its catalogue (standard library only).

For every line of <skin>/catalogue.tsv: the index runs 0, 1, 2, ... in order, identifiers are
distinct, the SVG source and the PNG exist, the PNG is 8-bit RGBA of the listed size, frames and
layout agree, columns (or rows) left over after the last frame are fully transparent, and images
drawn opaque (dmOpaque) have alpha 255 in every pixel.  The catalogue must hold exactly 84 images.
The renders for 150 %, 200 % and 300 % (png@1.5x, png@2x, png@3x), which the library ships, must
exist at the size the image store gives a scaled variant, with the same transparent leftovers.

Usage: python3 skins/check.py [skin folder]      (default: skins/default)
"""
import struct
import sys
import zlib
from pathlib import Path

EXPECTED_COUNT = 84
LAYOUTS = {"single", "horizontal", "vertical"}
MODES = {"dmBlend", "dmOpaque"}
# The renders the library ships for screen scales, by percent.
SCALED = {150: "png@1.5x", 200: "png@2x", 300: "png@3x"}


def read_png(path):
    """Returns (width, height, bit_depth, colour_type, interlace, rows), rows as bytes of RGBA.

    rows is None for anything but non-interlaced 8-bit RGB or RGBA (RGB rows are widened)."""
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, ihdr = 8, [], None
    while pos < len(data):
        length, ctype = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        if zlib.crc32(ctype + body) & 0xFFFFFFFF != crc:
            raise ValueError(f"bad CRC in chunk {ctype!r}")
        if ctype == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif ctype == b"IDAT":
            idat.append(body)
        elif ctype == b"IEND":
            break
        pos += 12 + length
    if ihdr is None:
        raise ValueError("no IHDR")
    w, h, depth, ctype_, _comp, _filt, interlace = ihdr
    if depth != 8 or ctype_ not in (2, 6) or interlace != 0:
        return w, h, depth, ctype_, interlace, None
    raw = zlib.decompress(b"".join(idat))
    bpp = 4 if ctype_ == 6 else 3
    stride = w * bpp
    rows, prev, p = [], bytearray(stride), 0
    for _ in range(h):
        ft = raw[p]
        line = bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if ft == 1:
                line[i] = (line[i] + a) & 255
            elif ft == 2:
                line[i] = (line[i] + b) & 255
            elif ft == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif ft == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pr) & 255
            elif ft != 0:
                raise ValueError(f"bad filter type {ft}")
        if ctype_ == 2:  # RGB: widen to RGBA with alpha 255
            rgba = bytearray(w * 4)
            rgba[0::4], rgba[1::4], rgba[2::4] = line[0::3], line[1::3], line[2::3]
            rgba[3::4] = b"\xff" * w
            rows.append(bytes(rgba))
        else:
            rows.append(bytes(line))
        prev = line
    return w, h, depth, ctype_, interlace, rows


def leftover_errors(rows, w, h, frames, layout):
    """The columns (or rows) after the last frame of a strip must be fully transparent."""
    if layout == "horizontal" and w % frames:
        used = (w // frames) * frames
        if any(a for r in rows for a in r[used * 4 + 3::4]):
            yield f"columns {used}..{w - 1} after the last frame are not transparent"
    if layout == "vertical" and h % frames:
        used = (h // frames) * frames
        if any(a for r in rows[used:] for a in r[3::4]):
            yield f"rows {used}..{h - 1} after the last frame are not transparent"


def scaled_errors(png, w, h, frames, layout, percent):
    """A shipped render: 8-bit RGBA at the size the image store gives the variant (each side
    scaled and rounded to the nearest pixel, halves to even), frames cut as at 100 %."""
    if not png.is_file():
        yield "missing"
        return
    try:
        pw, ph, depth, ctype, interlace, rows = read_png(png)
    except Exception as ex:  # noqa: BLE001 - report any decoding failure
        yield f"unreadable ({ex})"
        return
    if rows is None or ctype != 6:
        yield f"is depth {depth}, colour type {ctype}, interlace {interlace}; expected 8-bit RGBA"
        return
    sw, sh = round(w * percent / 100), round(h * percent / 100)
    if (pw, ph) != (sw, sh):
        yield f"is {pw} x {ph}, expected {sw} x {sh}"
        return
    yield from leftover_errors(rows, pw, ph, frames, layout)


def main():
    skin = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parent / "default"
    errors = []
    lines = [l.rstrip("\n") for l in (skin / "catalogue.tsv").read_text(encoding="utf-8").splitlines()]
    if not lines or not lines[0].startswith("#"):
        errors.append("catalogue.tsv: the first line must be a header starting with '#'")
    entries = [l.split("\t") for l in lines if l and not l.startswith("#")]
    if len(entries) != EXPECTED_COUNT:
        errors.append(f"catalogue.tsv: {len(entries)} images, expected {EXPECTED_COUNT}")
    seen = set()
    for n, e in enumerate(entries):
        if len(e) != 8:
            errors.append(f"line {n}: {len(e)} columns, expected 8")
            continue
        index, ident, w, h, mode, frames, layout, note = e
        where = f"{index} {ident}"
        if not index.isdigit() or int(index) != n:
            errors.append(f"{where}: index out of order (expected {n})")
        if ident.lower() in seen:
            errors.append(f"{where}: identifier listed twice")
        seen.add(ident.lower())
        w, h, frames = int(w), int(h), int(frames)
        if mode not in MODES:
            errors.append(f"{where}: draw mode {mode!r}")
        if layout not in LAYOUTS or (layout == "single") != (frames == 1) or frames < 1:
            errors.append(f"{where}: frames {frames} with layout {layout!r}")
        if not note.strip():
            errors.append(f"{where}: empty note")
        if not (skin / "src" / f"{ident}.svg").is_file():
            errors.append(f"{where}: source src/{ident}.svg missing")
        png = skin / "png" / f"{ident}.png"
        if not png.is_file():
            errors.append(f"{where}: png/{ident}.png missing")
            continue
        try:
            pw, ph, depth, ctype, interlace, rows = read_png(png)
        except Exception as ex:  # noqa: BLE001 - report any decoding failure
            errors.append(f"{where}: unreadable PNG ({ex})")
            continue
        if rows is None or ctype != 6:
            errors.append(f"{where}: PNG is depth {depth}, colour type {ctype}, interlace {interlace}; "
                          "expected 8-bit RGBA, not interlaced")
            continue
        if (pw, ph) != (w, h):
            errors.append(f"{where}: PNG is {pw} x {ph}, expected {w} x {h}")
            continue
        if mode == "dmOpaque":
            bad = sum(1 for r in rows for a in r[3::4] if a != 255)
            if bad:
                errors.append(f"{where}: opaque image has {bad} pixels with alpha below 255")
        errors.extend(f"{where}: {e}" for e in leftover_errors(rows, w, h, frames, layout))
        if not any(a for r in rows for a in r[3::4]) and ident:
            print(f"note: {where} is fully transparent")
        for percent, folder in SCALED.items():
            errors.extend(f"{where}: {folder}/{ident}.png {e}"
                          for e in scaled_errors(skin / folder / f"{ident}.png", w, h, frames, layout, percent))
    for err in errors:
        print("FAIL", err)
    print(f"{len(entries)} images checked, {len(errors)} problems")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
