# Shared by the Wine tests: the mingw-w64 build of a Qt-free driver, a private Xvfb display for
# Wine's window system driver and a fresh Wine prefix. Source it after setting `source_dir`
# (the source tree) and `work` (a folder under the build tree); it sets `wine`, `wineserver`,
# `compiler` and WINEPREFIX, and `xvfb_pid` once the display runs.

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
compiler=x86_64-w64-mingw32-g++-posix
command -v "$compiler" >/dev/null || compiler=x86_64-w64-mingw32-g++
mkdir -p "$work"
export WINEPREFIX=$work/prefix
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
xvfb_pid=

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Ends the Wine server and the display; for the scripts' exit traps.
stop_wine() {
  "$wineserver" -k 2>/dev/null || true
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}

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
