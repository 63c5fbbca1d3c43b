#!/usr/bin/env bash
# What a screen reader gets from the real program on a real X server: the accessibility tree
# on the AT-SPI bus (a private session bus) names every control showing on every screen, and
# a status line's change arrives as the status bar's name and text change events, and a chosen
# tool as its button's checked state.
# Usage: a11y_e2e.sh PROGRAM ARTIFACTS_DIR
# Uses $DISPLAY when set; otherwise starts (and stops) a private Xvfb + openbox display.
set -euo pipefail

e2e_name=a11y
e2e_tools=(xdotool xwininfo import dbus-launch /usr/bin/python3)
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

read -r root_w root_h < <(xwininfo -root | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')

# A private session bus: the accessibility bus and its registry start from it on demand.
eval "$(dbus-launch --sh-syntax)"
helper_pids+=("$DBUS_SESSION_BUS_PID")
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

start_program
poll 10000 find_window || fail "no visible 'Zorbel Tools' window within 10 s"
sleep 3 # the splash hands over to the shell

census=$work/census.txt
/usr/bin/python3 "$e2e_here/a11y_census.py" census >"$census" 2>&1 || {
  cat "$census" >&2
  fail "controls without a name on the accessibility bus"
}
cat "$census"
/usr/bin/python3 "$e2e_here/a11y_census.py" status >"$work/status.txt" 2>&1 || {
  cat "$work/status.txt" >&2
  fail "the status bar's change or the chosen tool's checked state did not arrive on the accessibility bus"
}
cat "$work/status.txt"
echo "PASS: a11y"
