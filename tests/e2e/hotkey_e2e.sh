#!/usr/bin/env bash
# End-to-end check of the global capture key on a real X server with a window manager: with
# the program minimised, Ctrl+Shift+X (typed with xdotool) starts "Nueva captura": the window
# covers the desktop, a drag saves a captura_*.png into the Snip folder and the window comes
# back maximised, not minimised, with the Snip screen and its editor. With another program's
# window focused the key starts a capture again, Escape cancels it and the window comes back.
# Usage: hotkey_e2e.sh PROGRAM ARTIFACTS_DIR
# Uses $DISPLAY when set; otherwise starts (and stops) a private Xvfb + openbox display.
set -euo pipefail

e2e_name=hotkey
e2e_tools=(xdotool xwininfo xprop import convert identify display)
poll_interval=0.1
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

readonly button_width=48

read -r root_w root_h < <(xwininfo -root | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')

# 1. Another program's window, to take the focus later.
convert -size 320x200 xc:'#3C8C50' "$work/other.png" || fail "could not draw the other window"
display -title zorbel-other -geometry +60+60 "$work/other.png" &
helper_pids+=($!)
other_window() {
  other_win=$(xdotool search --onlyvisible --name '^zorbel-other$' 2>/dev/null | head -n 1)
  [[ -n $other_win ]]
}
poll 10000 other_window || fail "the other window did not appear"

# 2. The program with a private home; its Snip folder is the default under that home.
start_program
poll 10000 find_window || fail "no visible 'Zorbel Tools' window within 10 s"

# The shell replaces the splash (the key is the shell's): the close button turns red on hover.
wait_for_shell 10000 "$button_width"
read -r -a before < <(geometry)
main_win=$win
echo "ok: shell shown at ${before[*]}"

back_maximised() {
  local g
  find_window || return 1
  read -r -a g < <(geometry) || return 1
  [[ "${g[*]}" == "${before[*]}" ]] || return 1
  state=$(xprop -id "$win" _NET_WM_STATE 2>/dev/null || true)
  [[ $state == *_NET_WM_STATE_MAXIMIZED_VERT* && $state != *_NET_WM_STATE_ABOVE* &&
    $state != *_NET_WM_STATE_HIDDEN* ]]
}
# The Snip screen's one filled button, "Nueva captura", in the lower half of the window.
snip_shown() {
  snap
  local g
  read -r -a g < <(geometry) || return 1
  colour_box "$((g[2] - 300))x$((g[3] / 2))+$((g[0] + 300))+$((g[1] + g[3] / 2))" '#1E6BFF' ||
    return 1
  ((box[0] > 60 && box[1] > 20))
}
captures() { find "$snip_folder" -name 'captura_*.png' 2>/dev/null | wc -l; }

# 3. Minimised, the key starts a capture; the window comes back in the editor.
xdotool windowminimize "$main_win"
minimised() { ! xdotool search --onlyvisible --name '^Zorbel Tools$' >/dev/null 2>&1; }
poll 5000 minimised || fail "the window did not minimise"
xdotool key ctrl+shift+x
poll 5000 covering || fail "Ctrl+Shift+X on the minimised program did not start a capture"
sleep 0.6
dragging=1
xdotool mousemove 400 300 mousedown 1
for step in 1 2 3 4 5 6; do
  xdotool mousemove $((400 + 50 * step)) $((300 + 30 * step))
  sleep 0.03
done
xdotool mouseup 1
dragging=
one_file() { (($(captures) == 1)); }
poll 5000 one_file || fail "no captura_*.png appeared in $snip_folder"
file=$(find "$snip_folder" -name 'captura_*.png')
[[ $(identify -format '%wx%h' "$file") == 301x181 ]] ||
  fail "the capture is $(identify -format '%wx%h' "$file"), the selection from (400, 300) to (700, 480) is 301x181"
poll 3000 back_maximised ||
  fail "after the capture the window is not back maximised: $(geometry), state: $state"
xdotool mousemove $((root_w / 2)) $((root_h - 5))
poll 5000 snip_shown || fail "the window came back without the Snip screen"
import -window root "$artifacts/hotkey_editor.png"
echo "ok: from the minimised program the key saved $(basename "$file") and came back in Snip"

# 4. Another program has the focus: the key starts a capture, Escape gives the window back.
xdotool windowactivate --sync "$other_win" 2>/dev/null || true
other_focused() { [[ $(xdotool getactivewindow 2>/dev/null) == "$other_win" ]]; }
poll 3000 other_focused || fail "the other window did not take the focus"
xdotool key ctrl+shift+x
poll 5000 covering || fail "Ctrl+Shift+X with another window focused did not start a capture"
sleep 0.6
xdotool key Escape
poll 3000 back_maximised || fail "Escape did not give the window back: $(geometry), state: $state"
(($(captures) == 1)) || fail "the cancelled capture wrote a file"
echo "ok: with another window focused the key started a capture; Escape cancelled it"

# 5. "Cerrar" ends the program cleanly (and lets the key go).
read -r -a g < <(geometry)
xdotool mousemove $((g[0] + g[2] - button_width / 2)) $((g[1] + 19))
sleep 0.1
xdotool click 1
expect_clean_exit
echo "ok: 'Cerrar' ended the program"
