#!/usr/bin/env python3
"""Writes <skin>/contact-sheet.svg: every image of the skin's catalogue at 100 % on a neutral
checkerboard, with a magnified copy beside it (title-bar images magnified on the default title-bar
colour), its index, identifier, size, draw mode and frame ticks.  render.sh turns it into a PNG."""
import base64
import struct
import sys
import zlib
from pathlib import Path
from xml.sax.saxutils import escape

sys.path.insert(0, str(Path(__file__).parent))
from check import read_png  # noqa: E402

skin = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent / "default")
rows = [l.rstrip("\n").split("\t") for l in (skin / "catalogue.tsv").read_text().splitlines()
        if l and not l.startswith("#")]

SHEET_W = 1560
PAD = 10
LABEL_H = 30
TITLE_COLOUR = "#46C4FF"            # default title-bar colour of skinned forms
ON_TITLE = {"VaDiroBtn_close", "VaDiroBtn_max", "VaDiroBtn_mini", "VaDiroBtn_restore", "VaDiroTips_close"}


def magnified_data_uri(png_path, z):
    """The image enlarged z times by pixel repetition, as a data URI (renderers smooth <image>)."""
    w, h, _d, _c, _i, rows = read_png(png_path)
    big = []
    for r in rows:
        line = b"".join(r[i:i + 4] * z for i in range(0, len(r), 4))
        big.extend([b"\x00" + line] * z)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w * z, h * z, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(big), 9)) + chunk(b"IEND", b""))
    return "data:image/png;base64," + base64.b64encode(data).decode("ascii")


def zoom_for(w, h):
    if w <= 40 and h <= 45:
        return 4
    if w <= 70 and h <= 70:
        return 3
    return 2 if w <= 400 and h <= 140 else 1


cells = []
for r in rows:
    idx, ident, w, h, mode, frames, layout = r[0], r[1], int(r[2]), int(r[3]), r[4], int(r[5]), r[6]
    z = zoom_for(w, h)
    img_w = w + (PAD + w * z if z > 1 else 0)
    cw = max(img_w, 250) + 2 * PAD
    ch = LABEL_H + max(h, h * z) + 2 * PAD + 6
    cells.append((idx, ident, w, h, mode, frames, layout, z, cw, ch))

out = []
x = y = 0
row_h = 0
placed = []
for c in cells:
    if x + c[8] > SHEET_W:
        x, y, row_h = 0, y + row_h, 0
    placed.append((x, y, c))
    x += c[8]
    row_h = max(row_h, c[9])
sheet_h = y + row_h + 40

out.append(f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
           f'width="{SHEET_W}" height="{sheet_h}" viewBox="0 0 {SHEET_W} {sheet_h}">')
out.append('<defs><pattern id="checker" width="8" height="8" patternUnits="userSpaceOnUse">'
           '<rect width="8" height="8" fill="#FFFFFF"/><rect width="4" height="4" fill="#E4E4E4"/>'
           '<rect x="4" y="4" width="4" height="4" fill="#E4E4E4"/></pattern></defs>')
out.append(f'<rect width="{SHEET_W}" height="{sheet_h}" fill="#F7F7F7"/>')
out.append(f'<text x="{PAD}" y="{sheet_h - 14}" font-family="DejaVu Sans, sans-serif" font-size="12" fill="#555">'
           f'Default skin: {len(rows)} images in stored order; left 100 %, right magnified (nearest). '
           f'Ticks under a strip mark its frames.</text>')
for x, y, c in placed:
    idx, ident, w, h, mode, frames, layout, z, cw, ch = c
    out.append(f'<g transform="translate({x},{y})">')
    out.append(f'<rect x="0.5" y="0.5" width="{cw - 1}" height="{ch - 1}" fill="#FFFFFF" stroke="#DDDDDD"/>')
    out.append(f'<text x="{PAD}" y="{PAD + 10}" font-family="DejaVu Sans, sans-serif" font-size="11" '
               f'font-weight="bold" fill="#222">{idx} {escape(ident)}</text>')
    info = f'{w} x {h}  {mode}' + (f'  {frames} frames {layout}' if frames > 1 else '')
    out.append(f'<text x="{PAD}" y="{PAD + 23}" font-family="DejaVu Sans, sans-serif" font-size="10" '
               f'fill="#666">{escape(info)}</text>')
    iy = PAD + LABEL_H
    href = f"png/{ident}.png"
    out.append(f'<rect x="{PAD}" y="{iy}" width="{w}" height="{h}" fill="url(#checker)"/>')
    out.append(f'<image x="{PAD}" y="{iy}" width="{w}" height="{h}" xlink:href="{href}"/>')
    if frames > 1:   # frame ticks
        for k in range(frames + 1):
            if layout == "vertical":
                fy = iy + k * (h // frames)
                out.append(f'<rect x="{PAD - 4}" y="{fy}" width="3" height="1" fill="#E0008C"/>')
            else:
                fx = PAD + k * (w // frames)
                out.append(f'<rect x="{fx}" y="{iy + h + 1}" width="1" height="3" fill="#E0008C"/>')
    if z > 1:
        zx = PAD + w + PAD
        bg = TITLE_COLOUR if ident in ON_TITLE else "url(#checker)"
        out.append(f'<rect x="{zx}" y="{iy}" width="{w * z}" height="{h * z}" fill="{bg}"/>')
        out.append(f'<image x="{zx}" y="{iy}" width="{w * z}" height="{h * z}" '
                   f'xlink:href="{magnified_data_uri(skin / href, z)}"/>')
    out.append('</g>')
out.append('</svg>')
(skin / "contact-sheet.svg").write_text("\n".join(out) + "\n")
