#!/usr/bin/env python3
"""Fails when a test was skipped that is expected to run.

Reads CTest's JUnit report (ctest --output-junit, with the whole output of passed tests) and a
list of the skips that are allowed, one per line: the test's name, a space, and the start of its
skip message ("#" starts a comment). A CTest test reported skipped or not run, and a Qt Test
function that printed "SKIP", must match a line of the list; every other one is printed and the
exit status is 1.
"""
import re
import sys
import xml.etree.ElementTree as ElementTree


def allowed_skips(path):
    allowed = []
    with open(path, encoding="utf-8") as listing:
        for line in listing:
            line = line.split("#", 1)[0].strip()
            if line:
                name, _, reason = line.partition(" ")
                allowed.append((name, reason.strip()))
    return allowed


def skips(report):
    """(test, message) of every skipped CTest test and every skipped Qt Test function."""
    found = []
    for case in ElementTree.parse(report).getroot().iter("testcase"):
        name = case.get("name", "")
        out = case.findtext("system-out") or ""
        if case.get("status") not in ("run", "fail"):
            skipped = case.find("skipped")
            message = skipped.get("message", "") if skipped is not None else case.get("status", "")
            last = out.strip().splitlines()[-1:] or [""]
            found.append((name, f"{message} ({last[0][:300]})"))
        for match in re.finditer(r"^SKIP\s*:\s*(\S+)\s+(.*)$", out, re.MULTILINE):
            found.append((name, match.group(1) + " " + match.group(2).strip()))
    return found


def main():
    if len(sys.argv) != 3:
        print("usage: check_skips.py JUNIT_REPORT ALLOWED_SKIPS", file=sys.stderr)
        return 2
    allowed = allowed_skips(sys.argv[2])
    unexpected = []
    for name, message in skips(sys.argv[1]):
        # A Qt Test skip reads "Class::function(row) reason": the reason is matched.
        qt = re.match(r"\S+?\(.*?\) (.*)$", message)
        reason = qt.group(1) if qt else message
        if not any(name == a and reason.startswith(r) for a, r in allowed):
            unexpected.append(f"{name}: {message}")
    for line in unexpected:
        print(f"FAIL: skipped, but expected to run: {line}", file=sys.stderr)
    return 1 if unexpected else 0


if __name__ == "__main__":
    sys.exit(main())
