# Shared by the Wine tests: their start (arguments, work folder, required commands, the exit
# trap), the mingw-w64 build of a Qt-free driver, a private Xvfb display for Wine's window
# system driver and a fresh Wine prefix. A test sources it first thing with the name of its
# work folder, the commands it needs beyond those of every Wine test, and its own arguments:
#   source wine_lib.sh NAME [EXTRA_COMMAND...] -- "$@"
# Its arguments must be SOURCE_DIR BUILD_DIR. The library sets `source_dir`, `build_dir`, `work`
# (BUILD_DIR/NAME), `wine`, `wineserver`, `compiler` and WINEPREFIX, checks the commands every
# Wine test needs plus the extra ones, and on exit runs the test's `wine_test_cleanup` (when it
# defines one), ends the Wine server and the display, and keeps the exit status. `xvfb_pid` is
# set once the display runs.

work_name=$1
shift
extra_commands=()
while [[ $# -gt 0 && $1 != -- ]]; do
  extra_commands+=("$1")
  shift
done
[[ $# -gt 0 ]] && shift
if [[ $# -ne 2 ]]; then
  echo "usage: $0 SOURCE_DIR BUILD_DIR" >&2
  exit 2
fi
source_dir=$1
build_dir=$2
set --

# shellcheck source=scripts/lib/commands.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/commands.sh"
work=$build_dir/$work_name
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
compiler=x86_64-w64-mingw32-g++-posix
command -v "$compiler" >/dev/null || compiler=x86_64-w64-mingw32-g++
mkdir -p "$work"
export WINEPREFIX=$work/prefix
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
xvfb_pid=
require_commands "$compiler" "$wine" "$wineserver" Xvfb "${extra_commands[@]}" || exit 2

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Ends the Wine server and the display.
stop_wine() {
  "$wineserver" -k 2>/dev/null || true
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}

wine_exit() {
  local status=$?
  trap - EXIT
  if declare -F wine_test_cleanup >/dev/null; then
    wine_test_cleanup || true
  fi
  stop_wine
  exit "$status"
}
trap wine_exit EXIT

# build_windows_driver EXE WHAT SOURCE... -- HEADER...: compiles the sources into EXE for
# Windows, statically, unless EXE is newer than every source and header.
build_windows_driver() {
  local driver=$1 what=$2
  shift 2
  local sources=() headers=() file stale=
  while [[ $# -gt 0 && $1 != -- ]]; do
    sources+=("$1")
    shift
  done
  [[ $# -gt 0 ]] && shift
  headers=("$@")
  [[ -f $driver ]] || stale=1
  for file in "${sources[@]}" "${headers[@]}"; do
    [[ $file -nt $driver ]] && stale=1
  done
  if [[ -n $stale ]]; then
    "$compiler" -std=c++20 -O2 -Wall -Wextra -Werror -I "$source_dir/src" "${sources[@]}" \
      -o "$driver" -static -lgdi32 -luser32 || fail "the Windows build of the $what failed"
  fi
  echo "ok: $what built for Windows"
}

# start_wine_display GEOMETRY: a private Xvfb display (WIDTHxHEIGHTxDEPTH) that does not reset
# between clients, exported as DISPLAY.
start_wine_display() {
  local n display=
  for n in $(seq 150 199); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 "$1" -noreset -nolisten tcp >/dev/null 2>&1 &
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
}

# A fresh Wine prefix, its server idle.
fresh_wine_prefix() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  "$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot -i failed"
  "$wineserver" -w
}
