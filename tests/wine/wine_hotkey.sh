#!/usr/bin/env bash
# The capture key on the real Windows API: the capture-key code cross-compiled with mingw-w64
# and run under Wine on a private Xvfb display. Checks that Ctrl+Shift+X is registered, that
# typing it (SendInput) delivers exactly one WM_HOTKEY, that it is unregistered afterwards, and
# that while another process holds the combination a registration is refused and succeeds
# again once that process has let it go. The Wine prefix lives under BUILD_DIR and its server
# is ended here.
# Usage: wine_hotkey.sh SOURCE_DIR BUILD_DIR
set -euo pipefail

# shellcheck source=tests/wine/wine_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_lib.sh" wine-hotkey -- "$@"
hold_pid=

# Run on exit by the library, before it ends Wine and the display.
wine_test_cleanup() {
  rm -f "$work/held"
  if [[ -n $hold_pid ]]; then
    wait "$hold_pid" 2>/dev/null || true
  fi
}

# 1. The Qt-free capture-key code and the driver, for Windows.
driver=$work/hotkey-driver.exe
build_windows_driver "$driver" "capture-key code" "$source_dir/tests/wine/hotkey_driver.cpp" \
  "$source_dir/src/platform/win32_hotkey.cpp" "$source_dir/src/platform/hotkey_keys.cpp" \
  "$source_dir/src/platform/win32api.cpp" "$source_dir/src/platform/win32api_windows.cpp" -- \
  "$source_dir/src/platform/win32api.h" "$source_dir/src/platform/win32_hotkey.h" \
  "$source_dir/src/platform/hotkey_keys.h"

# 2. A private X display for Wine's window system driver.
start_wine_display 1024x768x24

# 3. A fresh Wine prefix.
fresh_wine_prefix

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
