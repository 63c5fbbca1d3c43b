#!/usr/bin/env bash
# Runs one cross-compiled Qt Test executable under Wine and prints its log. Qt Test's output to
# a pipe does not reach the Linux side under Wine, so the log goes to a file first.
#   wine_run_test.sh TEST.exe
# Under Wine a process sometimes never ends after its last line (it hangs in Wine's exit, with
# only the software OpenGL threads left): once the log says the test finished, the process gets
# 20 seconds to end; then it is ended and the result is read from the log's totals.
set -uo pipefail
exe=$1
log=$(mktemp --suffix=.txt)
trap 'rm -f "$log"' EXIT
/usr/lib/wine/wine64 "$exe" -o "Z:$log,txt" &
pid=$!
finished_at=
status=
while kill -0 "$pid" 2>/dev/null; do
  if [[ -z $finished_at ]] && grep -q '^\*\*\*\*\*\*\*\*\* Finished testing of' "$log" 2>/dev/null; then
    finished_at=$SECONDS
  fi
  if [[ -n $finished_at ]] && ((SECONDS - finished_at > 20)); then
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    echo "note: $(basename "$exe") did not end 20 s after its last line under Wine; ended," \
      "its result is read from its log"
    if grep -Eq '^Totals: [0-9]+ passed, 0 failed' "$log"; then
      status=0
    else
      status=1
    fi
    break
  fi
  sleep 0.5
done
if [[ -z $status ]]; then
  wait "$pid"
  status=$?
fi
cat "$log"
exit $status
