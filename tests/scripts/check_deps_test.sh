#!/usr/bin/env bash
# scripts/check-deps against package lists with one needed entry removed: a font copied into
# the program at build time, and a package whose command the tests call. Each run must fail
# and name only the removed package, with "add it to scripts/packages.txt".
# Usage: check_deps_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
if [[ $# -ne 2 ]]; then
  echo "usage: $0 SOURCE_DIR BUILD_DIR" >&2
  exit 2
fi
source_dir=$1
build_dir=$2
work=$(mktemp -d /tmp/zorbel-check-deps.XXXXXX)
trap 'rm -rf "$work"' EXIT

for removed in fonts-inter zbar-tools; do
  # Drops the entry whatever comment follows it on its line.
  awk -v name="$removed" '{ entry = $0; sub(/#.*/, "", entry); gsub(/[[:space:]]/, "", entry) }
                          entry != name' "$source_dir/scripts/packages.txt" >"$work/packages.txt"
  cmp -s "$work/packages.txt" "$source_dir/scripts/packages.txt" && {
    echo "FAIL: $removed is not in scripts/packages.txt"
    exit 1
  }
  status=0
  "$source_dir/scripts/check-deps" --build-dir "$build_dir" --packages "$work/packages.txt" \
    >"$work/out" 2>&1 || status=$?
  if [[ $status -ne 1 ]]; then
    echo "FAIL: without $removed check-deps exited with $status, expected 1:"
    cat "$work/out"
    exit 1
  fi
  if ! grep -q ": $removed: add it to scripts/packages.txt\$" "$work/out" ||
    grep -v ": $removed: add it to scripts/packages.txt\$" "$work/out" | grep -q .; then
    echo "FAIL: without $removed check-deps should name only $removed:"
    cat "$work/out"
    exit 1
  fi
  echo "ok: without $removed: $(head -n 1 "$work/out")"
done
