#!/usr/bin/env bash
# The Windows harness under Wine against the Linux harness on the same inputs: compressed JPEGs
# (every mode, smart resizing on and off, PNG with alpha, progressive and grayscale JPEG, GIF,
# BMP, WebP), QR codes as PNG and SVG (with the logo), the content streams of split and extracted
# pages, and Snip edits as PNG (the marks without text) must be the same bytes.
#   wine_harness.sh LINUX_HARNESS WINDOWS_HARNESS WORK_DIR
# The Windows harness runs from a folder made by scripts/windows/deploy (its DLLs beside it).
set -euo pipefail
if [[ $# -ne 3 ]]; then
  echo "usage: $0 LINUX_HARNESS WINDOWS_HARNESS WORK_DIR" >&2
  exit 2
fi
linux=$1 windows=$2 work=$3
wine=/usr/lib/wine/wine64
rm -rf "$work"
mkdir -p "$work/in" "$work/lin" "$work/win"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
"$wine" wineboot -i >/dev/null 2>&1
/usr/lib/wine/wineserver -w

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Runs one command on both sides, each into its own folder; both must succeed.
both() {
  local name=$1
  shift
  mkdir -p "$work/lin/$name" "$work/win/$name"
  "$linux" "$@" --out-dir "$work/lin/$name" > "$work/lin/$name.log" 2>&1 ||
    fail "Linux harness: $name: $(tail -n 3 "$work/lin/$name.log")"
  "$wine" "$windows" "$@" --out-dir "$work/win/$name" > "$work/win/$name.log" 2>&1 ||
    fail "Windows harness: $name: $(tail -n 3 "$work/win/$name.log")"
}
same_files() { # NAME: every file of the Linux side has an identical twin on the Windows side
  local name=$1 count=0 f
  for f in "$work/lin/$name"/*; do
    [[ -f $f ]] || continue
    cmp -s "$f" "$work/win/$name/$(basename "$f")" ||
      fail "$name: $(basename "$f") differs between Linux and Windows"
    count=$((count + 1))
  done
  [[ $count -gt 0 ]] || fail "$name: no output"
  [[ $(find "$work/win/$name" -type f | wc -l) -eq $count ]] ||
    fail "$name: the Windows harness wrote other files"
  echo "ok: $name ($count files identical)"
}

in=$work/in
convert -size 1600x1000 plasma:fractal -seed 7 -quality 92 "$in/photo.jpg"
convert -size 900x700 plasma:fractal -seed 8 -interlace JPEG -quality 85 "$in/progresiva.jpg"
convert -size 640x480 plasma:fractal -seed 9 -colorspace Gray -quality 90 "$in/gris.jpg"
convert -size 500x300 gradient:red-blue \( -size 500x300 gradient:white-black \) \
  -alpha off -compose CopyOpacity -composite "PNG32:$in/alfa.png"
convert -size 300x200 plasma:fractal -seed 10 "$in/dibujo.gif"
convert -size 320x240 plasma:fractal -seed 11 "BMP3:$in/mapa.bmp"
convert -size 400x300 plasma:fractal -seed 12 -define webp:lossless=true "$in/web.webp"
images=("$in/photo.jpg" "$in/progresiva.jpg" "$in/gris.jpg" "$in/alfa.png" "$in/dibujo.gif"
  "$in/mapa.bmp" "$in/web.webp")
for mode in highQuality balanced maxCompression; do
  for smart in on off; do
    both "compress-$mode-$smart" compress --mode $mode --smart $smart "${images[@]}"
    same_files "compress-$mode-$smart"
  done
done

# A QR file is named after the time it was made: each side's one file is renamed.
one_name() { # NAME EXTENSION
  local side f
  for side in lin win; do
    f=$(find "$work/$side/$1" -type f)
    [[ $(echo "$f" | wc -l) -eq 1 && -n $f ]] || fail "$1: one file expected on $side"
    mv "$f" "$work/$side/$1/code.$2"
  done
}
both qr-png qr --type Texto --set contentInput="Hola, ñandú" --logo builtin --format png
one_name qr-png png
same_files qr-png
both qr-svg qr --type URL --set contentInput=https://example.org/a?b=1 --color '#1e6bff' \
  --logo builtin --format svg
one_name qr-svg svg
same_files qr-svg

# The marks without text: glyphs are rasterised by the system's FreeType with its fontconfig
# settings on Linux and by Qt's own FreeType on Windows, which differ in the last bits.
both snip snip-ops --in "$in/photo.jpg" arrow:10,10,400,300 rectangle:50,60,700,500 \
  highlight:100,100,900,200 blur:300,300,600,600
one_name snip png
same_files snip

# PDF outputs carry a fresh document identifier; the pages' content streams must match.
"$linux" pdf-images --out-dir "$work/lin/made" "$in/photo.jpg" "$in/alfa.png" "$in/gris.jpg" \
  > /dev/null 2>&1 || true
src=$(find "$work/lin" -name '*.pdf' | head -n 1)
if [[ -z $src ]]; then
  img2pdf "$in/photo.jpg" "$in/gris.jpg" "$in/progresiva.jpg" -o "$in/doc.pdf"
  src=$in/doc.pdf
else
  cp "$src" "$in/doc.pdf"
  src=$in/doc.pdf
fi
both split pdf-split "$src"
both extract pdf-extract --pages 3,1 "$src"
one_name extract pdf
streams() { # PDF → its pages' content streams, uncompressed, in page order
  qpdf --qdf --object-streams=disable --static-id "$1" - | python3 -c '
import re, sys
data = sys.stdin.buffer.read()
print(len(re.findall(rb"/Type /Page\b", data)))
for m in re.finditer(rb"stream\r?\n(.*?)endstream", data, re.S):
    sys.stdout.buffer.write(m.group(1))
'
}
for name in split extract; do
  count=0
  for f in "$work/lin/$name"/*.pdf; do
    w=$work/win/$name/$(basename "$f")
    [[ -f $w ]] || fail "$name: $(basename "$f") missing on Windows"
    cmp -s <(streams "$f") <(streams "$w") || fail "$name: $(basename "$f"): content differs"
    count=$((count + 1))
  done
  [[ $count -gt 0 ]] || fail "$name: no output"
  echo "ok: $name ($count documents with identical content)"
done
echo "PASS: the Windows harness gives the Linux harness's bytes"
