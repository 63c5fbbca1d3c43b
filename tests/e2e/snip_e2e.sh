#!/usr/bin/env bash
# End-to-end check of a Snip capture on a real X server with a window manager: the real
# program opens Snip, "Nueva captura" freezes the desktop, a drag over a window showing a known
# pattern saves a PNG equal to that region of the screen as `import -window root` sees it, the
# clipboard holds the same image (read with xclip while the program runs) and the window is
# back to its former maximised state, not kept on top. In the editor's preview, which shows the
# crop fitted and centred, a drag with the default tool draws an arrow, and "Guardar editada"
# writes a second PNG: the capture with that arrow, the first file untouched. Then Escape
# cancels another capture. Leaving the maximised state afterwards gives the centred start-up
# size, not the stretch over the desktop. From the restored window a drag to the screen's last
# pixel captures up to and including that pixel (the border drawn during the drag shows the same
# area), and the window comes back at its size and place, maximising and restoring as before.
# Usage: snip_e2e.sh PROGRAM ARTIFACTS_DIR
# Uses $DISPLAY when set; otherwise starts (and stops) a private Xvfb + openbox display.
set -euo pipefail

e2e_name=snip
e2e_tools=(xdotool xwininfo xprop import convert compare display xclip)
poll_interval=0.1
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

readonly title_bar_height=38
readonly button_width=48
readonly sidebar_left=26 sidebar_width=230 item_pitch=50

read -r root_w root_h < <(xwininfo -root | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')

# 1. A window showing a pattern in which every pixel of the selection differs from its
# neighbours, and the screen as it shows it: the oracle of the capture.
convert -size 251x241 xc: -channel R -fx 'i/250' -channel G -fx 'j/240' \
  -channel B -fx '((i*7+j*3)%239)/238' +channel -write mpr:tile +delete \
  -size 640x420 tile:mpr:tile "$work/pattern.png" || fail "could not draw the pattern"
display -title zorbel-pattern -geometry +600+300 "$work/pattern.png" &
pattern_pid=$!
helper_pids+=("$pattern_pid")
pattern_window() {
  pattern_win=$(xdotool search --onlyvisible --name '^zorbel-pattern$' 2>/dev/null | head -n 1)
  [[ -n $pattern_win ]]
}
poll 10000 pattern_window || fail "the pattern window did not appear"
sleep 0.5
read -r px py pw ph < <(geometry_of "$pattern_win") || fail "the pattern window disappeared"
((pw >= 400 && ph >= 300)) || fail "the pattern window is only ${pw}x${ph}"
sel=($((px + 37)) $((py + 29)) $((px + 37 + 311)) $((py + 29 + 203)))
crop="$((sel[2] - sel[0]))x$((sel[3] - sel[1]))+${sel[0]}+${sel[1]}"
import -window root -crop "$crop" +repage "$work/expected.png"
echo "ok: pattern shown at $px,$py; the selection will be $crop"

# A second pattern reaching past the bottom-right corner of the screen: the area from
# (1700, 900) to the last pixel is captured later from the restored window.
display -title zorbel-corner -geometry +$((root_w - 480))+$((root_h - 330)) "$work/pattern.png" &
helper_pids+=($!)
corner_window() { xdotool search --onlyvisible --name '^zorbel-corner$' >/dev/null 2>&1; }
poll 10000 corner_window || fail "the corner pattern window did not appear"
sleep 0.5
corner=($((root_w - 220)) $((root_h - 180)) $((root_w - 1)) $((root_h - 1)))
corner_crop="$((corner[2] - corner[0] + 1))x$((corner[3] - corner[1] + 1))+${corner[0]}+${corner[1]}"
import -window root -crop "$corner_crop" +repage "$work/expected_corner.png"

# 2. The program with a private home; its Snip folder is the default under that home.
start_program
poll 10000 find_window || fail "no visible 'Zorbel Tools' window within 10 s"

# The shell replaces the splash: the close button turns red on hover.
wait_for_shell 10000 "$button_width"
sleep 0.4

# The sidebar's selected entry carries the accent bar at its left edge.
selected_entry_centre() {
  snap
  local g
  read -r -a g < <(geometry) || return 1
  colour_box "3x$((g[3] - 150))+$((g[0] + sidebar_left + 8))+$((g[1] + 150))" '#4DB8FF' ||
    return 1
  ((box[1] >= 18)) || return 1 # fully grown
  entry_centre=$((g[1] + 150 + box[3] + box[1] / 2))
}
poll 3000 selected_entry_centre || fail "the sidebar shows no selected entry"
home_centre=$entry_centre
read -r -a g < <(geometry)
xdotool mousemove $((g[0] + sidebar_left + 60)) $((home_centre + item_pitch))
sleep 0.2
xdotool click 1
xdotool mousemove $((root_w / 2)) 5
snip_selected() { selected_entry_centre && ((entry_centre >= home_centre + item_pitch - 3)); }
poll 5000 snip_selected || fail "clicking the Snip entry did not select it"
sleep 0.6
echo "ok: shell shown; Snip selected"

# 3. "Nueva captura" is the one filled button of the Snip screen's action row.
new_capture_button() {
  snap
  local g
  read -r -a g < <(geometry) || return 1
  local left=$((g[0] + 300)) top=$((g[1] + g[3] / 2))
  colour_box "$((g[2] - 300))x$((g[3] / 2))+$left+$top" '#1E6BFF' || return 1
  ((box[0] > 60 && box[1] > 20)) || return 1
  button=($((left + box[2] + box[0] / 2)) $((top + box[3] + box[1] / 2)))
}
poll 8000 new_capture_button || fail "the Snip screen's 'Nueva captura' button never showed"
read -r -a before < <(geometry)
echo "ok: Snip screen shown; window at ${before[*]}"
xdotool mousemove "${button[@]}"
sleep 0.3
xdotool click 1
xdotool mousemove "${sel[0]}" "${sel[1]}"

# 4. The window covers the whole desktop with the frozen picture under the veil.
poll 5000 covering || fail "the window never covered the desktop: geometry $(geometry)"
sleep 0.6
import -window root "$artifacts/snip_overlay.png"
echo "ok: the window covers the desktop with the overlay"

# The selection takes the pixel under the pointer at both ends: the drag ends on the last pixel
# of the region, and goes up and left so that the end that is included is the start.
drag_select() { # FROM_X FROM_Y TO_X TO_Y [BORDER_SNAP]
  local step
  dragging=1
  xdotool mousemove "$1" "$2" mousedown 1
  sleep 0.1
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $(($1 + ($3 - $1) * step / 8)) $(($2 + ($4 - $2) * step / 8))
    sleep 0.03
  done
  sleep 0.2
  [[ -n ${5:-} ]] && import -window root "$5"
  xdotool mouseup 1
  dragging=
}
drag_select $((sel[2] - 1)) $((sel[3] - 1)) "${sel[0]}" "${sel[1]}"

# 5. The file, the clipboard and the window.
saved_file() {
  file=$(find "$snip_folder" -name 'captura_*.png' 2>/dev/null | head -n 1)
  [[ -n $file ]]
}
poll 5000 saved_file || fail "no captura_*.png appeared in $snip_folder"
sleep 0.3
[[ $(basename "$file") =~ ^captura_[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{3}([0-9]{3})?\.png$ ]] ||
  fail "unexpected file name $(basename "$file")"
cp "$file" "$artifacts/snip_saved.png"
diff=$(compare -metric AE -alpha off "$file" "$work/expected.png" null: 2>&1) || true
[[ $diff == 0 ]] || fail "the saved PNG differs from the screen in $diff pixels ($(identify -format '%wx%h' "$file"), expected $crop)"
echo "ok: $(basename "$file") equals the selected region of the screen ($crop)"

targets=$(xclip -selection clipboard -t TARGETS -o 2>/dev/null) || fail "the clipboard holds nothing"
grep -qx 'image/png' <<<"$targets" || fail "the clipboard offers no image/png: $targets"
grep -qx 'image/bmp' <<<"$targets" || fail "the clipboard offers no image/bmp: $targets"
xclip -selection clipboard -t image/png -o >"$work/clipboard.png" || fail "reading the clipboard failed"
diff=$(compare -metric AE -alpha off "$work/clipboard.png" "$work/expected.png" null: 2>&1) || true
[[ $diff == 0 ]] || fail "the clipboard image differs from the screen in $diff pixels"
echo "ok: the clipboard holds the same image (image/png and image/bmp offered)"

restored() {
  local g
  find_window || return 1
  read -r -a g < <(geometry) || return 1
  [[ "${g[*]}" == "${before[*]}" ]]
}
# On a screen without panels the maximised window and the stretched one have the same
# geometry: the window manager's state tells them apart.
maximised_not_on_top() {
  restored || return 1
  state=$(xprop -id "$win" _NET_WM_STATE 2>/dev/null || true)
  [[ $state == *_NET_WM_STATE_MAXIMIZED_VERT* && $state == *_NET_WM_STATE_MAXIMIZED_HORZ* &&
    $state != *_NET_WM_STATE_ABOVE* ]]
}
poll 3000 maximised_not_on_top ||
  fail "the window is not back maximised and off the top: $(geometry), state: $state"
echo "ok: the window is maximised again at ${before[*]} and no longer on top"

# 6. The editor. Its preview panel (the one area in the panel fill colour, between the tool bar
# and the action row) shows the crop fitted into it: scaled to touch two opposite sides, centred.
first_sum=$(md5sum <"$file")
# The screen has been laid out anew since the capture: its button is looked up again.
xdotool mousemove "${button[0]}" $((root_h - 5))
poll 5000 new_capture_button || fail "the Snip screen came back without 'Nueva captura'"
crop_w=$((sel[2] - sel[0]))
crop_h=$((sel[3] - sel[1]))
# box_of SNAP GEOMETRY COLOUR [+]: "W H X Y" of the pixels of exactly COLOUR (with +, of all
# other pixels) in that part of SNAP, in screen coordinates.
box_of() {
  local found mark=(-fill black +opaque "$3" -fill white -opaque "$3")
  [[ ${4:-} == + ]] && mark=(-fill white +opaque "$3" -fill black -opaque "$3")
  [[ $2 =~ \+([0-9]+)\+([0-9]+)$ ]] || return 1
  local ox=${BASH_REMATCH[1]} oy=${BASH_REMATCH[2]}
  found=$(convert "$1" -crop "$2" +repage -alpha off "${mark[@]}" -bordercolor black -border 1 \
    -format '%@' info: 2>/dev/null) || return 1
  [[ $found =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
  ((BASH_REMATCH[1] > 1 && BASH_REMATCH[2] > 1)) || return 1
  box=("${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" $((ox + BASH_REMATCH[3] - 1))
    $((oy + BASH_REMATCH[4] - 1)))
}
readonly preview_fill='#080C18'
preview_shown() {
  snap
  local g
  read -r -a g < <(geometry) || return 1
  local top=$((g[1] + title_bar_height)) left=$((g[0] + sidebar_left + sidebar_width))
  local width=$((g[0] + g[2] - left)) height=$((button[1] - top)) rows
  # Only rows more than a tenth in the fill: a picture in the header may hold a few such pixels.
  rows=$(convert "$work/snap.miff" -crop "${width}x$height+$left+$top" +repage -alpha off \
    -fill black +opaque "$preview_fill" -fill white -opaque "$preview_fill" -scale "1x$height!" \
    -depth 8 txt:- | awk -F'[,:() ]+' 'NR > 1 && $3 > 25 { if (first == "") first = $2; last = $2 }
      END { if (first != "") print first, last - first + 1 }')
  read -r first_row row_count <<<"$rows" || return 1
  box_of "$work/snap.miff" "${width}x$row_count+$left+$((top + first_row))" "$preview_fill" ||
    return 1
  inner=("${box[@]}")
  ((inner[0] > crop_w && inner[1] > 100)) || return 1
  # Where the image should be, to the subpixel, and the scale.
  read -r scale img_x img_y img_w img_h < <(awk -v iw="${inner[0]}" -v ih="${inner[1]}" \
    -v ix="${inner[2]}" -v iy="${inner[3]}" -v cw="$crop_w" -v ch="$crop_h" 'BEGIN {
      s = iw / cw; if (ih / ch < s) s = ih / ch
      w = cw * s; h = ch * s
      printf "%.6f %.4f %.4f %.4f %.4f\n", s, ix + (iw - w) / 2, iy + (ih - h) / 2, w, h }')
  # What the screen shows there: what is not the fill, across the middle of the panel (its
  # rounded corners are not the fill either).
  local band_w=$((inner[0] / 4)) band_h=$((inner[1] / 4))
  box_of "$work/snap.miff" \
    "${inner[0]}x${band_h}+${inner[2]}+$((inner[3] + (inner[1] - band_h) / 2))" \
    "$preview_fill" + || return 1
  shown=("${box[0]}" 0 "${box[2]}" 0)
  box_of "$work/snap.miff" \
    "${band_w}x${inner[1]}+$((inner[2] + (inner[0] - band_w) / 2))+${inner[3]}" \
    "$preview_fill" + || return 1
  shown[1]=${box[1]}
  shown[3]=${box[3]}
}
poll 5000 preview_shown || fail "the editor's preview panel was not found"
awk -v x="$img_x" -v y="$img_y" -v w="$img_w" -v h="$img_h" -v sw="${shown[0]}" \
  -v sh="${shown[1]}" -v sx="${shown[2]}" -v sy="${shown[3]}" 'function off(a, b) {
    return a - b > 1.01 || b - a > 1.01 }
  BEGIN { exit off(sx, x) || off(sy, y) || off(sx + sw, x + w) || off(sy + sh, y + h) }' ||
  fail "the preview shows the image at ${shown[*]} (W H X Y), not fitted into the panel" \
    "${inner[*]}: expected ${img_w}x${img_h} at $img_x,$img_y"
cp "$work/snap.miff" "$work/before_edit.miff"
echo "ok: the preview shows the crop fitted into the panel at ${shown[*]} (scale $scale)"

# An arrow dragged with the default tool ("Flecha") across the image. to_image gives the image
# point the editor sees under a screen point, as it computes it.
to_screen() { awk -v s="$scale" -v ox="$img_x" -v oy="$img_y" -v x="$1" -v y="$2" \
  'BEGIN { printf "%d %d\n", ox + (x + 0.5) * s, oy + (y + 0.5) * s }'; }
to_image() { awk -v s="$scale" -v ox="$img_x" -v oy="$img_y" -v x="$1" -v y="$2" \
  'BEGIN { printf "%.4f %.4f\n", (x - ox) / s, (y - oy) / s }'; }
read -r drag_x0 drag_y0 < <(to_screen $((crop_w * 15 / 100)) $((crop_h * 20 / 100)))
read -r drag_x1 drag_y1 < <(to_screen $((crop_w * 80 / 100)) $((crop_h * 75 / 100)))
read -r arrow_x0 arrow_y0 < <(to_image "$drag_x0" "$drag_y0")
read -r arrow_x1 arrow_y1 < <(to_image "$drag_x1" "$drag_y1")
dragging=1
xdotool mousemove "$drag_x0" "$drag_y0" mousedown 1
sleep 0.1
for step in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove $((drag_x0 + (drag_x1 - drag_x0) * step / 10)) \
    $((drag_y0 + (drag_y1 - drag_y0) * step / 10))
  sleep 0.03
done
sleep 0.1
xdotool mouseup 1
dragging=
xdotool mousemove "${button[0]}" $((root_h - 5))

# On screen: the image turns arrow red along the drag, and nothing changes far from it.
arrow_on_screen() {
  snap
  local t x y c
  for t in 2 4 5 6 8; do
    x=$((drag_x0 + (drag_x1 - drag_x0) * t / 10))
    y=$((drag_y0 + (drag_y1 - drag_y0) * t / 10))
    c=$(convert "$work/snap.miff" -crop "1x1+$x+$y" -alpha off -depth 8 \
      -format '%[pixel:p{0,0}]' info:)
    [[ $c == "srgb(255,70,70)" ]] || return 1
  done
}
poll 5000 arrow_on_screen || fail "the preview shows no arrow along the drag"
image_area="${shown[0]}x${shown[1]}+${shown[2]}+${shown[3]}"
convert "$work/before_edit.miff" -crop "$image_area" +repage "$work/before_image.miff"
convert "$work/snap.miff" -crop "$image_area" +repage "$work/after_image.miff"
changed_area=$(compare -fuzz 2% "$work/before_image.miff" "$work/after_image.miff" -compose src \
  -highlight-color white -lowlight-color black miff:- 2>/dev/null |
  convert - -alpha off -bordercolor black -border 1 -format '%@' info:) || true
[[ $changed_area =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] ||
  fail "cannot tell what the drag changed on screen: '$changed_area'"
awk -v s="$scale" -v ax="$drag_x0" -v ay="$drag_y0" -v bx="$drag_x1" -v by="$drag_y1" \
  -v w="${BASH_REMATCH[1]}" -v h="${BASH_REMATCH[2]}" -v x=$((shown[2] + BASH_REMATCH[3] - 1)) \
  -v y=$((shown[3] + BASH_REMATCH[4] - 1)) 'BEGIN {
    m = (28 + 8) * s  # the barbs and the line'"'"'s width, in screen pixels
    exit x < (ax < bx ? ax : bx) - m || y < (ay < by ? ay : by) - m ||
      x + w > (ax > bx ? ax : bx) + m || y + h > (ay > by ? ay : by) + m }' ||
  fail "the drag changed the preview outside the arrow's reach: $changed_area within $image_area"
import -window root "$artifacts/snip_edited.png"
echo "ok: the preview shows an arrow from $drag_x0,$drag_y0 to $drag_x1,$drag_y1"

# "Guardar editada" is the third outlined button after the filled one: on the filled button's
# middle row the outlined buttons' borders (the outline blue at 20 % over the page) are the
# only pixels in their colour.
readonly outline_rgb=(24 50 77)
snap
read -r -a g < <(geometry)
row_left=$((button[0]))
mapfile -t outlines < <(convert "$work/snap.miff" \
  -crop "$((g[0] + g[2] - row_left))x1+$row_left+${button[1]}" +repage -alpha off -depth 8 \
  txt:- | awk -v left="$row_left" -v r="${outline_rgb[0]}" -v g="${outline_rgb[1]}" \
  -v b="${outline_rgb[2]}" -F'[,:() ]+' '
    NR > 1 && ($3 - r)^2 + ($4 - g)^2 + ($5 - b)^2 <= 100 {
      if (!n || $1 != last + 1) { if (n++) print start + left, last + left; start = $1 }
      last = $1 }
    END { if (n) print start + left, last + left }')
((${#outlines[@]} == 10)) || fail "expected the borders of 5 outlined buttons right of" \
  "'Nueva captura', found ${#outlines[@]} runs: ${outlines[*]}"
read -r _ save_left <<<"${outlines[4]}"
read -r save_right _ <<<"${outlines[5]}"
((save_right - save_left > 60)) ||
  fail "the 'Guardar editada' button is only $((save_right - save_left)) pixels wide"
xdotool mousemove $(((save_left + save_right) / 2)) "${button[1]}"
sleep 0.3
xdotool click 1
xdotool mousemove "${button[0]}" $((root_h - 5))

# The second file: the crop's size, the first file's pixels except along the arrow, which is
# drawn there in its colour; the first file is left as it was.
edited_file() {
  edited=$(find "$snip_folder" -name 'captura_*.png' ! -path "$file" 2>/dev/null | head -n 1)
  [[ -n $edited ]] && identify "$edited" >/dev/null 2>&1
}
poll 10000 edited_file || fail "'Guardar editada' wrote no second captura_*.png in $snip_folder"
cp "$edited" "$artifacts/snip_edited_saved.png"
[[ $(basename "$edited") =~ ^captura_[0-9-]{10}T[0-9-]{12}([0-9]{3})?\.png$ ]] ||
  fail "unexpected file name $(basename "$edited")"
[[ $(md5sum <"$file") == "$first_sum" ]] || fail "saving the edited image changed the first file"
size=$(identify -format '%wx%h' "$edited")
[[ $size == "${crop_w}x${crop_h}" ]] ||
  fail "the edited file is $size, the crop ${crop_w}x${crop_h}"
convert "$file" -alpha off -depth 8 txt:- >"$work/first.txt"
convert "$edited" -alpha off -depth 8 txt:- >"$work/edited.txt"
verdict=$(awk -F'[,:() ]+' \
  -v ax="$arrow_x0" -v ay="$arrow_y0" -v bx="$arrow_x1" -v by="$arrow_y1" '
  function rnd(v) { return v < 0 ? -int(-v + 0.5) : int(v + 0.5) }
  function dist(px, py, x0, y0, x1, y1,   dx, dy, t) {
    dx = x1 - x0; dy = y1 - y0; t = ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)
    t = t < 0 ? 0 : t > 1 ? 1 : t
    return sqrt((px - x0 - t * dx)^2 + (py - y0 - t * dy)^2) }
  # A changed pixel lies within the reach of the discs (radius 5, centred within half a pixel
  # of the line) of the shaft or a barb, with two pixels to spare.
  function near(px, py,   i) {
    for (i = 0; i < 3; i++) if (dist(px, py, sx[i], sy[i], ex[i], ey[i]) <= 7.5) return 1
    return 0 }
  BEGIN { pi = atan2(0, -1); x0 = rnd(ax); y0 = rnd(ay); x1 = rnd(bx); y1 = rnd(by)
    theta = atan2(y1 - y0, x1 - x0)
    sx[0] = x0; sy[0] = y0; ex[0] = x1; ey[0] = y1
    for (i = 1; i <= 2; i++) { phi = theta + (i == 1 ? 1 : -1) * 0.78 * pi
      sx[i] = x1; sy[i] = y1; ex[i] = rnd(x1 + 28 * cos(phi)); ey[i] = rnd(y1 + 28 * sin(phi)) } }
  FNR == 1 { next }
  NR == FNR { before[$1 "," $2] = $3 "," $4 "," $5; next }
  { x = $1; y = $2; p = x "," y; now = $3 "," $4 "," $5
    if (before[p] != now) {
      changed++
      if (now != "255,70,70") { wrong++; if (!w) w = p }
      if (!near(x, y)) { far++; if (!f) f = p } }
    red[p] = now == "255,70,70" }
  END {
    # Along the shaft and both barbs every pixel (to within a pixel of where the editor
    # put the ends) is arrow red.
    for (i = 0; i < 3; i++) {
      len = sqrt((ex[i] - sx[i])^2 + (ey[i] - sy[i])^2)
      for (k = 0; k <= len; k += 2) { t = k / len
        p = rnd(sx[i] + t * (ex[i] - sx[i])) "," rnd(sy[i] + t * (ey[i] - sy[i]))
        if (!(p in red) || !red[p]) { missing++; if (!m) m = p } } }
    printf "%d changed, %d not arrow red (first %s), %d away from the arrow (first %s), %d points of the arrow missing (first %s)\n",
      changed, wrong, w, far, f, missing, m
    exit !(changed > 0 && !wrong && !far && !missing) }' "$work/first.txt" "$work/edited.txt") ||
  fail "the edited file is not the capture with the dragged arrow: $verdict"
echo "ok: $(basename "$edited") holds the capture with the arrow from ($arrow_x0, $arrow_y0) to ($arrow_x1, $arrow_y1): $verdict"

# 7. Escape, without a click, cancels a second capture: no new file, the window comes back.
xdotool mousemove "${button[@]}"
sleep 0.3
xdotool click 1
poll 5000 covering || fail "the second capture never covered the desktop: geometry $(geometry)"
sleep 0.6
xdotool key Escape
poll 3000 maximised_not_on_top ||
  fail "Escape did not give the window back: $(geometry), state: $state"
count=$(find "$snip_folder" -name 'captura_*.png' | wc -l)
((count == 2)) || fail "cancelling wrote a file: $count captures in the folder"
echo "ok: Escape cancelled the second capture and gave the window back"

# 8. After the captures the middle title-bar button restores the centred start-up size: the
# stretch over the desktop did not become the window's normal geometry.
click_middle_button() {
  local g
  read -r -a g < <(geometry) || fail "the window disappeared"
  xdotool mousemove $((g[0] + g[2] - button_width * 3 / 2)) $((g[1] + title_bar_height / 2))
  sleep 0.2
  xdotool click 1
}
read -r -a screen < <(geometry)
centred=($(((root_w - 1180) / 2)) $(((root_h - 760) / 2)) 1180 760)
geometry_is() { find_window && [[ "$(geometry)" == "$*" ]]; }
click_middle_button
poll 3000 geometry_is "${centred[@]}" ||
  fail "leaving the maximised state after the captures gave $(geometry), not ${centred[*]}"
echo "ok: restoring after the captures gives the centred ${centred[*]}"

# 9. From the restored window: a drag from (${corner[0]}, ${corner[1]}) to the last pixel of the
# screen captures ${corner_crop}, last column and row included, as the border drawn during the
# drag shows.
xdotool mousemove $((root_w / 2)) $((root_h - 5))
poll 8000 new_capture_button || fail "the restored Snip screen shows no 'Nueva captura'"
before=("${centred[@]}")
xdotool mousemove "${button[@]}"
sleep 0.3
xdotool click 1
poll 5000 covering || fail "the capture from the restored window never covered the desktop"
sleep 0.6
drag_select "${corner[@]}" "$work/during_drag.png"
cp "$work/during_drag.png" "$artifacts/snip_corner_drag.png"
border=$(convert "$work/during_drag.png" -crop "400x400+$((root_w - 400))+$((root_h - 400))" \
  +repage -alpha off -fill black +opaque white -bordercolor black -border 1 -format '%@' info:)
[[ $border == "220x180+181+221" ]] ||
  fail "the selection drawn during the drag is $border within the bottom-right 400x400 (plus a 1-pixel frame), expected 220x180+181+221"
corner_file() {
  corner_saved=$(find "$snip_folder" -name 'captura_*.png' -newer "$edited" 2>/dev/null | head -n 1)
  [[ -n $corner_saved ]] && identify "$corner_saved" >/dev/null 2>&1
}
poll 5000 corner_file || fail "the capture to the screen's corner wrote no file"
sleep 0.3
cp "$corner_saved" "$artifacts/snip_corner_saved.png"
diff=$(compare -metric AE -alpha off "$corner_saved" "$work/expected_corner.png" null: 2>&1) || true
[[ $diff == 0 ]] ||
  fail "the corner capture ($(identify -format '%wx%h' "$corner_saved")) differs from the screen's $corner_crop in $diff pixels"
echo "ok: the drag to the last pixel saved $corner_crop, last column and row included; the border drawn showed the same"

# The restored window comes back at its size and place, and maximises and restores as before.
restored_not_on_top() {
  restored || return 1
  state=$(xprop -id "$win" _NET_WM_STATE 2>/dev/null || true)
  [[ $state != *_NET_WM_STATE_MAXIMIZED_* && $state != *_NET_WM_STATE_ABOVE* ]]
}
poll 3000 restored_not_on_top ||
  fail "the restored window did not come back at ${before[*]}: $(geometry), state: $state"
click_middle_button
poll 3000 geometry_is "${screen[@]}" || fail "'Maximizar' after the capture gave $(geometry)"
click_middle_button
poll 3000 geometry_is "${centred[@]}" || fail "'Restaurar' after the capture gave $(geometry)"
import -window root "$artifacts/snip_restored.png"
echo "ok: the window came back at ${before[*]}; maximise and restore behave as before the capture"

# 10. "Cerrar" ends the program cleanly.
read -r -a g < <(geometry)
xdotool mousemove $((g[0] + g[2] - button_width / 2)) $((g[1] + title_bar_height / 2))
sleep 0.1
xdotool click 1
expect_clean_exit
echo "ok: 'Cerrar' ended the program"
