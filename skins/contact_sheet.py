#!/usr/bin/env python3
"""Writes <skin>/contact-sheet.svg: every image of the skin's catalogue at 100 % on a neutral
checkerboard, with the 200 % render the library ships for scaled screens beside it (png@2x, pixel
for pixel; title-bar images on the default title-bar colour), its index, identifier, size, draw
mode and frame ticks.  render.sh turns it into a PNG."""
import sys
from pathlib import Path
from xml.sax.saxutils import escape

skin = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent / "default")
rows = [l.rstrip("\n").split("\t") for l in (skin / "catalogue.tsv").read_text().splitlines()
        if l and not l.startswith("#")]

SHEET_W = 1560
PAD = 10
LABEL_H = 30
TITLE_COLOUR = "#46C4FF"            # default title-bar colour of skinned forms
ON_TITLE = {"VaDiroBtn_close", "VaDiroBtn_max", "VaDiroBtn_mini", "VaDiroBtn_restore", "VaDiroTips_close"}


SCALE = 2                           # the shipped renders shown, from png@2x
SCALED_DIR = "png@2x"


cells = []
for r in rows:
    idx, ident, w, h, mode, frames, layout = r[0], r[1], int(r[2]), int(r[3]), r[4], int(r[5]), r[6]
    img_w = w + PAD + w * SCALE
    cw = max(img_w, 250) + 2 * PAD
    ch = LABEL_H + h * SCALE + 2 * PAD + 6
    cells.append((idx, ident, w, h, mode, frames, layout, SCALE, cw, ch))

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
           f'Default skin: {len(rows)} images in stored order; left 100 %, right the 200 % render the '
           f'library ships for scaled screens, pixel for pixel. Ticks mark the frames of a strip.</text>')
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
    zx = PAD + w + PAD
    bg = TITLE_COLOUR if ident in ON_TITLE else "url(#checker)"
    out.append(f'<rect x="{zx}" y="{iy}" width="{w * z}" height="{h * z}" fill="{bg}"/>')
    out.append(f'<image x="{zx}" y="{iy}" width="{w * z}" height="{h * z}" '
               f'xlink:href="{SCALED_DIR}/{ident}.png"/>')
    if frames > 1:   # frame ticks, at the pitch the store cuts each strip at
        for left, fw, fh in ((PAD, w, h), (zx, w * z, h * z)):
            for k in range(frames + 1):
                if layout == "vertical":
                    fy = iy + k * (fh // frames)
                    out.append(f'<rect x="{left - 4}" y="{fy}" width="3" height="1" fill="#E0008C"/>')
                else:
                    fx = left + k * (fw // frames)
                    out.append(f'<rect x="{fx}" y="{iy + fh + 1}" width="1" height="3" fill="#E0008C"/>')
    out.append('</g>')
out.append('</svg>')
(skin / "contact-sheet.svg").write_text("\n".join(out) + "\n")
