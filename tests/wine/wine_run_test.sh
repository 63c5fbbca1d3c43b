#!/usr/bin/env bash
# Runs one cross-compiled Qt Test executable under Wine and prints its log. Qt Test's output to
# a pipe does not reach the Linux side under Wine, so the log goes to a file first.
#   wine_run_test.sh TEST.exe
set -uo pipefail
exe=$1
log=$(mktemp --suffix=.txt)
trap 'rm -f "$log"' EXIT
/usr/lib/wine/wine64 "$exe" -o "Z:$log,txt"
status=$?
cat "$log"
exit $status
