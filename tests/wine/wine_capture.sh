#!/usr/bin/env bash
# The capture and clipboard code on the real Windows API: cross-compiled with mingw-w64 and
# run under Wine on a private Xvfb display. Checks that the virtual desktop's metrics equal the
# X screen, that a capture equals the X root as `import -window root` sees it (top row first),
# that a CF_DIB block round-trips through the clipboard byte for byte, and, with two monitors
# of which the primary is the right one, that the desktop starts at x = -1280 and its capture
# still equals the root. The Wine prefix lives under BUILD_DIR and its server is ended here.
# Usage: wine_capture.sh SOURCE_DIR BUILD_DIR
set -euo pipefail

# shellcheck source=tests/wine/wine_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_lib.sh" wine xrandr import convert cmp -- "$@"

# 1. The Qt-free capture code and the driver, for Windows.
driver=$work/capture-driver.exe
build_windows_driver "$driver" "capture code" "$source_dir/tests/wine/capture_driver.cpp" \
  "$source_dir/src/platform/win32_screen_capture.cpp" "$source_dir/src/platform/win32api.cpp" \
  "$source_dir/src/platform/win32api_windows.cpp" -- "$source_dir/src/platform/win32api.h" \
  "$source_dir/src/platform/win32_screen_capture.h" "$source_dir/src/models/virtual_screen_info.h"

# 2. A private X display, two monitors wide.
start_wine_display 2560x1024x24

# A picture on the root window with every column and row different, so that a shifted,
# mirrored or channel-swapped capture cannot pass.
convert -size 251x241 xc: -channel R -fx 'i/250' -channel G -fx 'j/240' \
  -channel B -fx '((i*7+j*3)%239)/238' +channel -write mpr:tile +delete \
  -size 2560x1024 tile:mpr:tile "$work/pattern.png" || fail "could not draw the root picture"
display -window root "$work/pattern.png" &
display_pid=$!
sleep 1
kill "$display_pid" 2>/dev/null || true
wait "$display_pid" 2>/dev/null || true

# 3. A fresh Wine prefix.
fresh_wine_prefix

run() { "$wine" "$driver" "$@"; }

# Compares a capture (BGRA, WIDTHxHEIGHT) with the root's pixels at X,Y, ignoring the fourth byte.
same_as_root() {
  local capture=$1 x=$2 y=$3 w=$4 h=$5
  import -window root -crop "${w}x${h}+${x}+${y}" +repage -depth 8 "rgb:$work/root.rgb"
  convert -size "${w}x${h}" -depth 8 "bgra:$capture" -alpha off -depth 8 "rgb:$work/capture.rgb"
  cmp -s "$work/root.rgb" "$work/capture.rgb"
}

# 4. One monitor: the metrics equal the X screen and captures equal the root.
read -r mx my mw mh < <(run metrics | tr -d '\r') || fail "metrics failed"
[[ "$mx $my $mw $mh" == "0 0 2560 1024" ]] ||
  fail "virtual desktop $mx $my $mw $mh, expected the X screen 0 0 2560 1024"
echo "ok: metrics equal the X screen ($mx $my $mw $mh)"

run capture 0 0 2560 1024 "Z:${work//\//\\}\\full.bgra" ||
  fail "the capture of the whole desktop failed"
same_as_root "$work/full.bgra" 0 0 2560 1024 || fail "the whole-desktop capture differs from the root"
run capture 1000 300 333 177 "Z:${work//\//\\}\\part.bgra" || fail "the capture of a part failed"
same_as_root "$work/part.bgra" 1000 300 333 177 || fail "a captured part differs from the root"
colours=$(convert -size 333x177 -depth 8 "rgb:$work/capture.rgb" -format %k info:)
((colours > 10000)) || fail "the root shows only $colours colours: its picture was not drawn"
alpha=$(od -An -tu1 -j3 -N1 "$work/full.bgra" | tr -d ' ')
echo "ok: captures equal the root, rows top-down (fourth byte as delivered: $alpha)"

out=$(run clipboard 3 2 | tr -d '\r') || fail "clipboard round trip failed"
out2=$(run clipboard 641 257 | tr -d '\r') || fail "clipboard round trip failed"
echo "ok: $out; $out2"

# 5. Two monitors, the primary on the right: the desktop starts at x = -1280.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
xrandr --setmonitor RIGHT 1280/338x1024/270+1280+0 screen >/dev/null
xrandr --setmonitor LEFT 1280/338x1024/270+0+0 none >/dev/null
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /d N /f >/dev/null 2>&1 ||
  fail "could not switch Wine's X11 driver off XRandR"
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true

read -r mx my mw mh < <(run metrics | tr -d '\r') || fail "metrics failed"
[[ "$mx $my $mw $mh" == "-1280 0 2560 1024" ]] ||
  fail "two monitors: virtual desktop $mx $my $mw $mh, expected -1280 0 2560 1024"
echo "ok: two monitors, virtual desktop $mx $my $mw $mh"
run capture -1280 0 2560 1024 "Z:${work//\//\\}\\two.bgra" || fail "the two-monitor capture failed"
same_as_root "$work/two.bgra" 0 0 2560 1024 ||
  fail "the two-monitor capture from x = -1280 differs from the root"
run capture -1000 200 2000 500 "Z:${work//\//\\}\\across.bgra" ||
  fail "the capture across both monitors failed"
same_as_root "$work/across.bgra" 280 200 2000 500 ||
  fail "a capture across both monitors differs from the root"
echo "ok: the capture from x = -1280 equals the root"
rm -f "$work"/*.bgra "$work"/*.rgb
