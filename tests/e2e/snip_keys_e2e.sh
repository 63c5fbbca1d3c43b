#!/usr/bin/env bash
# End-to-end check of Snip by keys alone on a real X server with a window manager: the capture
# key opens Snip and freezes the desktop; the arrows show, move and (with Shift) resize a
# selection over a window showing a known pattern, and Enter saves exactly those pixels of the
# screen. The focus is then in the editor: Enter, arrows and Enter draw an arrow, Ctrl+S saves
# it, Ctrl+Z takes it back and Ctrl+S saves the capture as it was. Ctrl+N starts another
# capture, Escape cancels it, and the focus is back on "Nueva captura": Enter starts a third.
# The pointer is never used.
# Usage: snip_keys_e2e.sh PROGRAM ARTIFACTS_DIR
# Uses $DISPLAY when set; otherwise starts (and stops) a private Xvfb + openbox display.
set -euo pipefail

e2e_name=snip_keys
e2e_tools=(xdotool xwininfo xprop import convert compare display)
poll_interval=0.1
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

read -r root_w root_h < <(xwininfo -root | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')

# 1. A window showing a pattern in which every pixel differs from its neighbours, under the
# place where the keyboard's selection will be.
convert -size 251x241 xc: -channel R -fx 'i/250' -channel G -fx 'j/240' \
  -channel B -fx '((i*7+j*3)%239)/238' +channel -write mpr:tile +delete \
  -size 900x560 tile:mpr:tile "$work/pattern.png" || fail "could not draw the pattern"
display -title zorbel-pattern -geometry +$((root_w / 2 - 450))+$((root_h / 2 - 280)) \
  "$work/pattern.png" &
helper_pids+=($!)
pattern_window() { xdotool search --onlyvisible --name '^zorbel-pattern$' >/dev/null 2>&1; }
poll 10000 pattern_window || fail "the pattern window did not appear"
sleep 0.5

# The first arrow shows a quarter-size selection in the middle; arrows move it by 10 pixels
# (Ctrl: 1), Shift+arrows move its right or bottom edge. The keys of step 3 end with this one,
# inside the pattern; the screen shows it now as the frozen desktop will.
sel_w=$((root_w / 4 - 30)) sel_h=$((root_h / 4 - 10))
sel_x=$(((root_w - root_w / 4) / 2 + 21)) sel_y=$(((root_h - root_h / 4) / 2 - 10))
crop="${sel_w}x${sel_h}+${sel_x}+${sel_y}"
import -window root -crop "$crop" +repage "$work/expected.png"

# 2. The program; the shell is up once the sidebar shows its selected entry (the accent bar).
start_program_to_shell
sleep 0.5
read -r -a before < <(geometry)

restored() {
  local g state
  find_window || return 1
  read -r -a g < <(geometry) || return 1
  [[ "${g[*]}" == "${before[*]}" ]] || return 1
  state=$(xprop -id "$win" _NET_WM_STATE 2>/dev/null || true)
  [[ $state != *_NET_WM_STATE_ABOVE* ]]
}
captures() { find "$snip_folder" -name 'captura_*.png' 2>/dev/null | sort; }
count_is() { (($(captures | wc -l) == $1)); }

# 3. The capture key opens Snip and covers the desktop with the frozen picture.
xdotool key ctrl+shift+x
poll 8000 covering || fail "the capture key never covered the desktop: geometry $(geometry)"
sleep 0.8

xdotool key Right
sleep 0.1
xdotool key Right Right Up shift+Left shift+Left shift+Left shift+Up ctrl+Right
sleep 0.4
import -window root "$artifacts/snip_keys_selection.png"
xdotool key Return
poll 5000 count_is 1 || fail "Enter saved no captura_*.png in $snip_folder"
poll 5000 restored || fail "the window did not come back after the capture: $(geometry)"
file=$(captures | head -n 1)
sleep 0.3
cp "$file" "$artifacts/snip_keys_saved.png"
diff=$(compare -metric AE -alpha off "$file" "$work/expected.png" null: 2>&1) || true
[[ $diff == 0 ]] ||
  fail "the saved PNG differs from the selection shown in $diff pixels ($(identify -format '%wx%h' "$file"), expected $crop)"
echo "ok: arrows and Enter saved exactly the selected pixels ($crop)"

# 4. The editor has the focus: an arrow by Enter, arrows, Enter; Ctrl+S saves it.
sleep 0.5
xdotool key Return Right Right Right Right Right Right Right Right Down Down Down Down Return
sleep 0.3
xdotool key ctrl+s
poll 5000 count_is 2 || fail "Ctrl+S after drawing wrote no second file: the editor had no focus"
edited=$(captures | tail -n 1)
[[ $edited != "$file" ]] || edited=$(captures | head -n 1)
cp "$edited" "$artifacts/snip_keys_arrow.png"
changed=$(compare -metric AE -alpha off "$edited" "$file" null: 2>&1) || true
[[ $changed =~ ^[0-9]+$ ]] && ((changed > 50)) ||
  fail "the image saved after the arrow keys is the capture itself (${changed} pixels differ)"
echo "ok: an arrow drawn by keys changed $changed pixels"

# Ctrl+Z takes it back: the next save is the capture as it was.
xdotool key ctrl+z
sleep 0.3
xdotool key ctrl+s
poll 5000 count_is 3 || fail "Ctrl+S after Ctrl+Z wrote no third file"
undone=$(comm -13 <(printf '%s\n' "$file" "$edited" | sort) <(captures) | head -n 1)
diff=$(compare -metric AE -alpha off "$undone" "$file" null: 2>&1) || true
[[ $diff == 0 ]] || fail "after Ctrl+Z the saved image differs from the capture in $diff pixels"
echo "ok: Ctrl+Z took the arrow back"

# 5. Ctrl+N and Escape; the focus is back on "Nueva captura", so Enter starts another capture.
xdotool key ctrl+n
poll 8000 covering || fail "Ctrl+N never covered the desktop"
sleep 0.6
xdotool key Escape
poll 5000 restored || fail "Escape did not give the window back: $(geometry)"
sleep 0.5
xdotool key Return
poll 8000 covering || fail "after Escape, Enter started no capture: the focus was lost"
sleep 0.6
xdotool key Escape
poll 5000 restored || fail "the last Escape did not give the window back"
count_is 3 || fail "cancelling wrote a file"
echo "ok: after Escape the focus is on 'Nueva captura'"
