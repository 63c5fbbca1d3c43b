#!/usr/bin/env bash
# End-to-end check of the PDF and Compress tools by keys alone on a real X server with a window
# manager: the PDF screen is opened from the sidebar, three PDFs are added through the file
# dialog, the first row is moved to the end with Alt+Down (the focus following it) and "Unir
# PDFs" writes them in the new order. Then Compress: an image added, compressed, its comparison
# opened from the row, the original zoomed in with + and panned with the arrows, and 0 fits it
# again. The pointer is never used.
# Usage: tools_keys_e2e.sh PROGRAM ARTIFACTS_DIR
# Uses $DISPLAY when set; otherwise starts (and stops) a private Xvfb + openbox display.
set -euo pipefail

e2e_name=tools_keys
e2e_tools=(xdotool xwininfo xprop import convert compare qpdf pdfinfo python3)
poll_interval=0.1
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

read -r root_w root_h < <(xwininfo -root | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')

# 1. Three one-page PDFs whose page widths (100, 200 and 300 points) tell them apart, and a
# photo-like image for Compress.
mkdir -p "$work/in"
python3 - "$work/in" <<'EOF' || fail "could not write the PDF fixtures"
import sys
for name, width in (("uno", 100), ("dos", 200), ("tres", 300)):
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d 400] >>" % width,
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open("%s/%s.pdf" % (sys.argv[1], name), "wb") as f:
        f.write(out)
EOF
for f in uno dos tres; do
  qpdf --check "$work/in/$f.pdf" >/dev/null || fail "fixture $f.pdf is not a valid PDF"
done
convert -size 1600x1000 plasma:fractal -blur 0x1 -quality 95 "$work/in/foto.jpg" ||
  fail "could not draw the image fixture"

# 2. The program; the shell is up once the sidebar shows its selected entry (the accent bar).
start_program_to_shell
sleep 0.5

# The window's picture into FILE.
window_shot() {
  local g
  read -r -a g < <(geometry) || return 1
  import -window root -crop "${g[2]}x${g[3]}+${g[0]}+${g[1]}" +repage "$1"
}
# Pixels that differ between two pictures of the same size.
differ() { compare -metric AE -fuzz 2% "$1" "$2" null: 2>&1 || true; }

# Into FILE, the part REGION of the screen once it holds still (two grabs alike), as a loaded
# machine may paint late.
settled_shot() {
  local i
  import -window root -crop "$1" +repage "$2"
  for i in $(seq 1 20); do
    sleep 0.15
    import -window root -crop "$1" +repage "$work/settle.png"
    [[ $(differ "$2" "$work/settle.png") == 0 ]] && return 0
    mv "$work/settle.png" "$2"
  done
}
# Into AFTER, REGION once it differs from BEFORE (or 3 s have gone by) and holds still.
changed_shot() {
  local deadline=$(($(now_ms) + 3000))
  while true; do
    import -window root -crop "$1" +repage "$3"
    [[ $(differ "$2" "$3") != 0 ]] && break
    (($(now_ms) < deadline)) || break
    sleep 0.1
  done
  settled_shot "$1" "$3"
}
# Presses KEY (Tab or shift+Tab) until the focus ring's middle lies in the box X0 Y0 X1 Y1 of
# the window, the ring at least MIN_WIDTH wide. The ring is what changes between two presses
# (the ring that left is masked out), whatever its colour; only the area LEFT..RIGHT (x) of the
# window is compared, so that the home screen's slides do not count.
focus_into() {
  local key=$1 x0=$2 y0=$3 x1=$4 y1=$5 min_width=$6 left=${7:-0} right=${8:-} i found ring='' g
  read -r -a g < <(geometry) || fail "the window disappeared"
  right=${right:-${g[2]}}
  local region="$((right - left))x${g[3]}+$((g[0] + left))+${g[1]}"
  settled_shot "$region" "$work/before.png"
  for i in $(seq 1 40); do
    xdotool key --clearmodifiers "$key"
    changed_shot "$region" "$work/before.png" "$work/after.png"
    compare -fuzz 2% "$work/before.png" "$work/after.png" -compose src \
      -highlight-color white -lowlight-color black "$work/mask.png" 2>/dev/null || true
    [[ -n $ring ]] && convert "$work/mask.png" -fill black -draw "rectangle $ring" "$work/mask.png"
    found=$(convert "$work/mask.png" -threshold 50% -format '%@' info: 2>/dev/null || true)
    mv "$work/after.png" "$work/before.png"
    ring=''
    if [[ $found =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && ((BASH_REMATCH[1] > 10)); then
      local w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
      ring="$x,$y $((x + w)),$((y + h))"
      local mx=$((x + w / 2 + left)) my=$((y + h / 2))
      ((mx >= x0 && mx <= x1 && my >= y0 && my <= y1 && w >= min_width)) && return 0
    fi
  done
  window_shot "$artifacts/${e2e_name}_lost.png"
  fail "$key never brought the focus into $x0,$y0 $x1,$y1 of the window"
}
# Ctrl+O, then waits for the file dialog whose title starts with TITLE to show.
dialog_shown() { xdotool search --onlyvisible --name "^$1" >/dev/null 2>&1; }
dialog_gone() { ! dialog_shown "$1"; }
open_dialog() {
  press ctrl+o
  poll 8000 dialog_shown "$1" || fail "Ctrl+O did not open the dialog '$1'"
  sleep 0.5
}
press() {
  xdotool key --clearmodifiers "$@"
  sleep 0.3
}

# 3. PDF: the sidebar entry (third row of the sidebar), then the "Unir PDFs" tool.
# Places in the maximised window on the 1920 × 1080 display.
focus_into Tab 20 305 260 353 100 0 270 # the sidebar's "PDF"
press Return
focus_into Tab 479 130 608 180 60 # the tool button "Unir PDFs"
press space
window_shot "$artifacts/tools_keys_merge_mode.png"

# The file dialog by Ctrl+O, once per file so that the list's order is known: each is added
# at the end.
for f in uno dos tres; do
  open_dialog "Agregar PDFs"
  xdotool type --delay 20 "$work/in/$f.pdf"
  press Return
  poll 5000 dialog_gone "Agregar PDFs" || fail "the file dialog stayed open for $f.pdf"
  sleep 0.5
done
window_shot "$artifacts/tools_keys_merge_list.png"

# The first row; Alt+Down twice moves it to the end.
focus_into Tab 315 495 1875 545 800
window_shot "$artifacts/tools_keys_merge_row.png"
press alt+Down
window_shot "$artifacts/tools_keys_merge_once.png"
press alt+Down
window_shot "$artifacts/tools_keys_merge_moved.png"
focus_into shift+Tab 483 400 611 450 60 # the action "Unir PDFs"
press Return

pdf_folder=$work/home/Documents/ZorbelTools/PDF
merged() { find "$pdf_folder" -name 'pdf_unido_*.pdf' 2>/dev/null | head -n 1; }
has_merged() { [[ -n $(merged) ]]; }
poll 10000 has_merged || fail "no pdf_unido_*.pdf in $pdf_folder after the keys"
sleep 0.5
file=$(merged)
widths=$(pdfinfo -f 1 -l 3 "$file" | awk '/^Page +[0-9]+ size:/ {printf "%s ", $4}')
[[ $widths == "200 300 100 " ]] ||
  fail "the merged pages are $widths wide, expected 200 300 100 (dos, tres, uno)"
echo "ok: Alt+Down moved the first PDF to the end; the merge follows the new order"

# 4. Compress: the sidebar entry (fourth row), an image by Ctrl+O, "Comprimir".
focus_into Tab 20 355 260 403 100 0 270 # the sidebar's "Compress"
press Return
open_dialog "Seleccionar im"
xdotool type --delay 20 "$work/in/foto.jpg"
press Return
poll 5000 dialog_gone "Seleccionar im" || fail "the file dialog stayed open for foto.jpg"
sleep 0.5
focus_into Tab 872 352 1003 402 60 # "Comprimir"
press Return
compress_folder=$work/home/Pictures/ZorbelTools/Compress
compressed() { [[ -f $compress_folder/foto_compressed.jpg ]]; }
poll 20000 compressed || fail "no foto_compressed.jpg after 'Comprimir'"
sleep 1
window_shot "$artifacts/tools_keys_compressed.png"

# The focus stayed on "Comprimir" (a Tab away from "Limpiar"); then the row's "Comparar".
focus_into Tab 1790 475 1840 520 20
press Return
sleep 2
dialog=$(xdotool search --onlyvisible --name '' 2>/dev/null | while read -r id; do
  read -r _ _ w h < <(geometry_of "$id") || continue
  ((w == 1000 && h == 650)) && echo "$id" && break
done)
[[ -n $dialog ]] || fail "the compare dialog did not open"
read -r dx dy _ _ < <(geometry_of "$dialog")
# The original's pane, inside the dialog.
pane="300x300+$((dx + 100))+$((dy + 200))"
import -window root -crop "$pane" +repage "$work/fitted.png"
press plus
press plus
import -window root -crop "$pane" +repage "$work/zoomed.png"
import -window root "$artifacts/tools_keys_zoomed.png"
press Right
press Right
import -window root -crop "$pane" +repage "$work/panned.png"
press 0
sleep 0.3
import -window root -crop "$pane" +repage "$work/refitted.png"
zoomed=$(differ "$work/fitted.png" "$work/zoomed.png")
panned=$(differ "$work/zoomed.png" "$work/panned.png")
refitted=$(differ "$work/fitted.png" "$work/refitted.png")
[[ $zoomed =~ ^[0-9]+$ ]] && ((zoomed > 1000)) || fail "+ did not zoom the original ($zoomed pixels changed)"
[[ $panned =~ ^[0-9]+$ ]] && ((panned > 1000)) || fail "the arrows did not pan ($panned pixels changed)"
[[ $refitted == 0 ]] || fail "0 did not fit the image again ($refitted pixels differ)"
echo "ok: + zoomed the comparison, the arrows panned it and 0 fitted it again"
press Escape
