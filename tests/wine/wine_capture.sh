#!/usr/bin/env bash
# The capture and clipboard code on the real Windows API: cross-compiled with mingw-w64 and
# run under Wine on a private Xvfb display. Checks that the virtual desktop's metrics equal the
# X screen, that a capture equals the X root as `import -window root` sees it (top row first),
# that a CF_DIB block round-trips through the clipboard byte for byte, and, with two monitors
# of which the primary is the right one, that the desktop starts at x = -1280 and its capture
# still equals the root. The Wine prefix lives under BUILD_DIR and its server is ended here.
# Usage: wine_capture.sh SOURCE_DIR BUILD_DIR
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 SOURCE_DIR BUILD_DIR" >&2
  exit 2
fi
source_dir=$1
build_dir=$2
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
compiler=x86_64-w64-mingw32-g++-posix
command -v "$compiler" >/dev/null || compiler=x86_64-w64-mingw32-g++
# shellcheck source=scripts/lib/commands.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/commands.sh"
require_commands "$compiler" "$wine" "$wineserver" Xvfb xrandr import convert cmp || exit 2

work=$build_dir/wine
mkdir -p "$work"
export WINEPREFIX=$work/prefix
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
xvfb_pid=

cleanup() {
  local status=$?
  trap - EXIT
  "$wineserver" -k 2>/dev/null || true
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  exit "$status"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# 1. The Qt-free capture code and the driver, for Windows.
driver=$work/capture-driver.exe
sources=("$source_dir/tests/wine/capture_driver.cpp"
  "$source_dir/src/services/win32_screen_capture.cpp"
  "$source_dir/src/platform/win32api.cpp"
  "$source_dir/src/platform/win32api_windows.cpp")
stale=
[[ -f $driver ]] || stale=1
for file in "${sources[@]}" "$source_dir"/src/platform/win32api.h \
  "$source_dir"/src/services/win32_screen_capture.h "$source_dir"/src/models/virtual_screen_info.h; do
  [[ $file -nt $driver ]] && stale=1
done
if [[ -n $stale ]]; then
  "$compiler" -std=c++20 -O2 -Wall -Wextra -Werror -I "$source_dir/src" "${sources[@]}" \
    -o "$driver" -static -lgdi32 -luser32 || fail "the Windows build of the capture code failed"
fi
echo "ok: capture code built for Windows"

# 2. A private X display, two monitors wide, that does not reset between clients.
display=
for n in $(seq 150 199); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
  Xvfb ":$n" -screen 0 2560x1024x24 -noreset -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 50); do
    [[ -e /tmp/.X11-unix/X$n ]] && break
    sleep 0.1
  done
  if kill -0 "$xvfb_pid" 2>/dev/null && [[ -e /tmp/.X11-unix/X$n ]]; then
    display=":$n"
    break
  fi
  xvfb_pid=
done
[[ -n $display ]] || fail "could not start Xvfb"
export DISPLAY=$display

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
"$wineserver" -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
"$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot -i failed"
"$wineserver" -w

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
