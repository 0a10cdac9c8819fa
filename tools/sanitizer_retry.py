#!/usr/bin/env python3
"""Reads a ctest JUnit report and sorts its failed tests: those whose only fault
is LeakSanitizer's own tracer crashing at exit, and the rest.

LeakSanitizer stops every thread with a tracer of its own before it scans the
heap at exit; that tracer can crash for reasons of its own ("Tracer caught
signal 11 ... LeakSanitizer has encountered a fatal error"), and then no leak
check ran at all. That is neither a leak nor a pass: tools/test.sh runs such a
test again and says so. A test that reports a leak, or fails any other way, is
never run again.

    sanitizer_retry.py JUNIT-XML     prints "crashed NAME" and "failed NAME" lines
"""

import sys
import xml.etree.ElementTree as ET

TRACER = "LeakSanitizer has encountered a fatal error"
LEAK = "ERROR: LeakSanitizer: detected memory leaks"


def main():
    tree = ET.parse(sys.argv[1])
    for case in tree.iter("testcase"):
        if case.get("status") not in ("fail", "failed") and case.find("failure") is None:
            continue
        out = "".join(e.text or "" for e in case.iter() if e.tag in ("system-out", "failure"))
        name = case.get("name")
        # Every test's own checks passed, and the sanitizer never reached its verdict.
        crashed = TRACER in out and LEAK not in out and "FAIL!" not in out and "FAIL:" not in out
        print(("crashed " if crashed else "failed ") + name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
