#!/usr/bin/env python3
"""Renders every image of a skin's catalogue for one screen scale into <skin>/png@<n>x.

The library ships these renders and hands them out in place of resizing the 100 % picture, so each
render has exactly the size the image store gives a variant: each side multiplied by the scale
and rounded to the nearest whole pixel, halves to even (17 x 1.5 = 25.5 gives 26, 40.5 gives 40).

Frames must stay whole.  A strip is cut into frames of (side div frames) pixels, the leftover
pixels after the last frame being unused, so the frames are drawn at exactly that pitch: the
strip's SVG is rendered at frames x pitch along its frame axis and the leftover columns (or rows)
are added as transparent pixels.  At 150 % a strip of 4 frames of 17 pixels is 102 pixels wide:
frames of 25 pixels (not 25.5) and 2 transparent columns, as the store's cut sees it.

Usage: python3 skins/render_scaled.py SKIN PERCENT      (PERCENT: 150, 200 or 300)
Needs rsvg-convert."""
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from check import read_png  # noqa: E402
from png_rgba import write_rgba  # noqa: E402

FOLDERS = {150: "png@1.5x", 200: "png@2x", 300: "png@3x"}


def scaled_side(side, percent):
    """The store's rounding: side x percent / 100 to the nearest integer, halves to even."""
    return round(side * percent / 100)   # exact for these scales; round() takes halves to even


def geometry(w, h, frames, layout, percent):
    """(full width, full height, drawn width, drawn height) of the render."""
    fw, fh = scaled_side(w, percent), scaled_side(h, percent)
    dw, dh = fw, fh
    if frames > 1 and layout == "vertical":
        dh = fh // frames * frames
    elif frames > 1:
        dw = fw // frames * frames
    return fw, fh, dw, dh


def render(skin, ident, w, h, frames, layout, percent, out):
    fw, fh, dw, dh = geometry(w, h, frames, layout, percent)
    src = skin / "src" / f"{ident}.svg"
    with tempfile.TemporaryDirectory() as tmp:
        drawn = Path(tmp) / "drawn.png"
        subprocess.run(["rsvg-convert", "--format=png", f"--width={dw}", f"--height={dh}",
                        "-o", str(drawn), str(src)], check=True)
        rw, rh, _depth, _ctype, _interlace, rows = read_png(drawn)
    if rows is None or (rw, rh) != (dw, dh):
        sys.exit(f"{ident}: rsvg-convert gave {rw} x {rh}, wanted {dw} x {dh}")
    # Transparent leftover columns or rows after the last frame, and RGBA throughout.
    rows = [r + b"\x00" * (4 * (fw - dw)) for r in rows] + [b"\x00" * (4 * fw)] * (fh - dh)
    write_rgba(out, fw, fh, rows)


def main():
    skin, percent = Path(sys.argv[1]), int(sys.argv[2])
    if percent not in FOLDERS:
        sys.exit(f"scale {percent} %: only {sorted(FOLDERS)} are rendered")
    folder = skin / FOLDERS[percent]
    folder.mkdir(exist_ok=True)
    for line in (skin / "catalogue.tsv").read_text().splitlines():
        if not line or line.startswith("#"):
            continue
        cells = line.split("\t")
        ident, w, h, frames, layout = cells[1], int(cells[2]), int(cells[3]), int(cells[5]), cells[6]
        render(skin, ident, w, h, frames, layout, percent, folder / f"{ident}.png")


if __name__ == "__main__":
    main()
