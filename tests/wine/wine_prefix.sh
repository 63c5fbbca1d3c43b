#!/usr/bin/env bash
# A fresh Wine prefix for the Windows build's tests, and their temporary folder.
#   wine_prefix.sh PREFIX TEMP_DIR
set -euo pipefail
prefix=$1 temp=$2
WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
rm -rf "$prefix" "$temp"
mkdir -p "$temp"
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
# The registry reaches the disk when the prefix's server ends.
WINEPREFIX=$prefix /usr/lib/wine/wineserver -w
[[ -f $prefix/system.reg ]] || {
  echo "FAIL: wineboot made no prefix in $prefix" >&2
  exit 1
}
echo "wine prefix ready: $prefix"
