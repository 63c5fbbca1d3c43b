#!/usr/bin/env bash
# The capture key on the real Windows API: the capture-key code cross-compiled with mingw-w64
# and run under Wine on a private Xvfb display. Checks that Ctrl+Shift+X is registered, that
# typing it (SendInput) delivers exactly one WM_HOTKEY, that it is unregistered afterwards, and
# that while another process holds the combination a registration is refused and succeeds
# again once that process has let it go. The Wine prefix lives under BUILD_DIR and its server
# is ended here.
# Usage: wine_hotkey.sh SOURCE_DIR BUILD_DIR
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
require_commands "$compiler" "$wine" "$wineserver" Xvfb || exit 2

work=$build_dir/wine-hotkey
mkdir -p "$work"
export WINEPREFIX=$work/prefix
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
xvfb_pid=
hold_pid=

cleanup() {
  local status=$?
  trap - EXIT
  rm -f "$work/held"
  [[ -n $hold_pid ]] && { wait "$hold_pid" 2>/dev/null || true; }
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

# 1. The Qt-free capture-key code and the driver, for Windows.
driver=$work/hotkey-driver.exe
sources=("$source_dir/tests/wine/hotkey_driver.cpp"
  "$source_dir/src/platform/win32_hotkey.cpp"
  "$source_dir/src/platform/hotkey_keys.cpp"
  "$source_dir/src/platform/win32api.cpp"
  "$source_dir/src/platform/win32api_windows.cpp")
stale=
[[ -f $driver ]] || stale=1
for file in "${sources[@]}" "$source_dir"/src/platform/win32api.h \
  "$source_dir"/src/platform/win32_hotkey.h "$source_dir"/src/platform/hotkey_keys.h; do
  [[ $file -nt $driver ]] && stale=1
done
if [[ -n $stale ]]; then
  "$compiler" -std=c++20 -O2 -Wall -Wextra -Werror -I "$source_dir/src" "${sources[@]}" \
    -o "$driver" -static -lgdi32 -luser32 || fail "the Windows build of the capture-key code failed"
fi
echo "ok: capture-key code built for Windows"

# 2. A private X display for Wine's window system driver.
display=
for n in $(seq 150 199); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -noreset -nolisten tcp >/dev/null 2>&1 &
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

# 3. A fresh Wine prefix.
"$wineserver" -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
"$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot -i failed"
"$wineserver" -w

run() { "$wine" "$driver" "$@"; }

# 4. Registered, pressed once, unregistered.
out=$(run press | tr -d '\r') || fail "the key press did not arrive as WM_HOTKEY"
echo "ok: $out"

# 5. Held by another process: refused; let go: registered again.
run hold "Z:${work//\//\\}\\held" &
hold_pid=$!
for _ in $(seq 1 100); do
  [[ -f $work/held ]] && break
  sleep 0.1
done
[[ -f $work/held ]] || fail "the holding process never registered Ctrl+Shift+X"
out=$(run try | tr -d '\r')
[[ $out == taken ]] || fail "a combination another process holds was not refused: $out"
rm -f "$work/held"
wait "$hold_pid" || fail "the holding process failed"
hold_pid=
out=$(run try | tr -d '\r')
[[ $out == registered ]] || fail "the combination was not free after its holder ended: $out"
echo "ok: refused while another process holds it, registered once it is free"
