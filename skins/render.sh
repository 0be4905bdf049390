#!/bin/sh
# Renders the default skin: every SVG under default/src becomes default/png/<Identifier>.png at the
# exact size listed in default/catalogue.tsv, and again for 150 %, 200 % and 300 % screens into
# default/png@1.5x, png@2x and png@3x (render_scaled.py: the sizes the image store gives scaled
# variants, frames kept whole), then builds the contact sheet default/contact-sheet.png and runs
# the checks. The library ships all four sets; the build reads the PNGs, never the SVGs.
#
# Needs rsvg-convert (Debian package librsvg2-bin) and python3. Usage:  sh skins/render.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
skin="$here/default"
command -v rsvg-convert >/dev/null 2>&1 || {
    echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }
mkdir -p "$skin/png"
count=0
grep -v '^#' "$skin/catalogue.tsv" | while IFS='	' read -r index ident width height mode frames layout note; do
    src="$skin/src/$ident.svg"
    [ -f "$src" ] || { echo "missing source: $src" >&2; exit 1; }
    rsvg-convert --format=png --width="$width" --height="$height" -o "$skin/png/$ident.png" "$src"
done
python3 "$here/png_rgba.py" "$skin"/png/*.png
for percent in 150 200 300; do
    python3 "$here/render_scaled.py" "$skin" "$percent"
done
python3 "$here/contact_sheet.py" "$skin"
rsvg-convert --format=png -o "$skin/contact-sheet.png" "$skin/contact-sheet.svg"
python3 "$here/check.py" "$skin"
