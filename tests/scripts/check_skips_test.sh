#!/usr/bin/env bash
# scripts/lib/check_skips.py on small CTest reports: a CTest test reported skipped and a Qt Test
# function that printed SKIP fail the check, each named; a skip the list allows passes.
set -euo pipefail
root=$1
work=$(mktemp -d /tmp/zorbel-skips.XXXXXX)
trap 'rm -rf "$work"' EXIT
check() { python3 "$root/scripts/lib/check_skips.py" "$work/$1.xml" "$work/allowed.txt" 2>"$work/$1.err"; }
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cat >"$work/allowed.txt" <<'LIST'
# comment
tst_b a reason that is allowed
LIST
cat >"$work/clean.xml" <<'XML'
<testsuite><testcase name="tst_a" status="run"><system-out>PASS   : A::f()
Totals: 1 passed, 0 failed, 0 skipped</system-out></testcase>
<testcase name="tst_b" status="run"><system-out>SKIP   : B::g() a reason that is allowed here
   Loc: [b.cpp(1)]
SKIP   : B::k(a data row) a reason that is allowed too
   Loc: [b.cpp(3)]</system-out></testcase>
<testcase name="tst_c" status="fail"><failure message="Failed"/><system-out/></testcase></testsuite>
XML
cat >"$work/skipped.xml" <<'XML'
<testsuite><testcase name="faults" status="notrun"><skipped message="SKIP_RETURN_CODE=77"/>
<system-out>SKIP: needs root</system-out></testcase>
<testcase name="tst_b" status="run"><system-out>SKIP   : B::h() another reason
   Loc: [b.cpp(2)]</system-out></testcase></testsuite>
XML

check clean || fail "allowed skips and a failed test were reported as skips: $(cat "$work/clean.err")"
if check skipped; then
  fail "skipped tests passed the check"
else
  grep -qF "faults" "$work/skipped.err" || fail "the skipped CTest test is not named"
  grep -qF "B::h() another reason" "$work/skipped.err" || fail "the skipped Qt Test function is not named"
fi
((failures == 0)) || exit 1
echo "PASS: skipped tests fail the check"
