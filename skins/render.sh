#!/bin/sh
# Renders the default skin: every SVG under default/src becomes default/png/<Identifier>.png at the
# exact size listed in default/catalogue.tsv (and a 200 % copy in default/png@2x), then builds the
# contact sheet default/contact-sheet.png and runs the checks.
#
# Needs rsvg-convert (Debian package librsvg2-bin) and python3. Usage:  sh skins/render.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
skin="$here/default"
command -v rsvg-convert >/dev/null 2>&1 || {
    echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }
mkdir -p "$skin/png" "$skin/png@2x"
count=0
grep -v '^#' "$skin/catalogue.tsv" | while IFS='	' read -r index ident width height mode frames layout note; do
    src="$skin/src/$ident.svg"
    [ -f "$src" ] || { echo "missing source: $src" >&2; exit 1; }
    rsvg-convert --format=png --width="$width" --height="$height" -o "$skin/png/$ident.png" "$src"
    rsvg-convert --format=png --width=$((width * 2)) --height=$((height * 2)) -o "$skin/png@2x/$ident.png" "$src"
done
python3 "$here/png_rgba.py" "$skin"/png/*.png "$skin"/png@2x/*.png
python3 "$here/contact_sheet.py" "$skin"
rsvg-convert --format=png -o "$skin/contact-sheet.png" "$skin/contact-sheet.svg"
python3 "$here/check.py" "$skin"
