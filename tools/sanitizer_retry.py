#!/usr/bin/env python3
"""Reads a ctest JUnit report and sorts its failed tests: those whose only fault
is LeakSanitizer's own tracer crashing at exit, those whose window manager died
of an X error of its own, and the rest.

LeakSanitizer stops every thread with a tracer of its own before it scans the
heap at exit; that tracer can crash for reasons of its own ("Tracer caught
signal 11 ... LeakSanitizer has encountered a fatal error"), and then no leak
check ran at all. That is neither a leak nor a pass: tools/test.sh runs such a
test again and says so. A test that reports a leak, or fails any other way, is
never run again.

A window manager that receives an X error ends the session it manages (GTK's
default handler exits): metacity was seen doing so now and then in the first
window test, on a BadWindow from its own unchecked XSelectInput. The test then
fails for want of a desktop; `tests/e2e/with_wm.sh` says that the window
manager is no longer running and shows its log. Such a test, too, runs once
more, said as such; if the window manager dies again, the failure stands.

    sanitizer_retry.py JUNIT-XML     prints "crashed NAME", "wm NAME" and "failed NAME" lines
"""

import sys
import xml.etree.ElementTree as ET

TRACER = "LeakSanitizer has encountered a fatal error"
LEAK = "ERROR: LeakSanitizer: detected memory leaks"
WM_GONE = "is no longer running\n--- "
WM_X_ERROR = "received an X Window System error"


def main():
    tree = ET.parse(sys.argv[1])
    for case in tree.iter("testcase"):
        if case.get("status") not in ("fail", "failed") and case.find("failure") is None:
            continue
        out = "".join(e.text or "" for e in case.iter() if e.tag in ("system-out", "failure"))
        name = case.get("name")
        # Every test's own checks passed, and the sanitizer never reached its verdict.
        crashed = TRACER in out and LEAK not in out and "FAIL!" not in out and "FAIL:" not in out
        # The desktop went away under the test: the window manager's own X error.
        wm = WM_GONE in out and WM_X_ERROR in out.split(WM_GONE, 1)[1] and LEAK not in out
        print(("crashed " if crashed else "wm " if wm else "failed ") + name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
