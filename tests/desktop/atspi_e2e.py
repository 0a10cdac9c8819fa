#!/usr/bin/python3
"""The program as a screen reader meets it, through AT-SPI.

Starts a private D-Bus session bus and the AT-SPI registry, starts the program
on the X display of the test run with the Japanese locale not set (LANG=C), and
then, by accessibility calls only: finds the main menu window by its title,
presses "テスト実行", finds page 1 with its 35 options (named by item and
column, with their checked state) and its command buttons, chooses an option,
and ends the program with "中止" and "終了". Stops everything it started.

usage: atspi_e2e.py PATH-TO-velmo     (exit 77: skipped)
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from velmo_test import poll, stop  # noqa: E402

SKIP = 77


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe, timeout=30.0):
    found = poll(probe, timeout, interval=0.2)
    if not found:
        fail("timed out waiting for " + what)
    return found


def main():
    if os.environ.get("VELMO_E2E") != "1" or not os.environ.get("DISPLAY"):
        print("SKIP: needs the X display that tools/test.sh starts (VELMO_E2E=1)")
        return SKIP
    velmo = sys.argv[1]
    started = []
    work = tempfile.TemporaryDirectory(prefix="velmo-atspi.")
    try:
        # A session bus of our own, so that nothing of the machine's session is touched.
        bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        started.append(bus)
        address = bus.stdout.readline().strip()
        if not address:
            fail("dbus-daemon gave no address")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        os.environ["XDG_RUNTIME_DIR"] = work.name
        os.environ["NO_AT_BRIDGE"] = "0"
        launcher = subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started.append(launcher)

        import pyatspi  # after the bus exists: it connects on import

        env = dict(os.environ, LANG="C", LC_ALL="C", LANGUAGE="",
                   QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.pop("QT_SCALE_FACTOR", None)
        app_proc = subprocess.Popen([velmo], env=env)
        started.append(app_proc)

        def application():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                child = desktop.getChildAtIndex(i)
                if child is not None and child.name == "velmo":
                    return child
            return None

        def window(app, title):
            for i in range(app.childCount):
                child = app.getChildAtIndex(i)
                if child is not None and child.name == title and \
                        child.getState().contains(pyatspi.STATE_SHOWING):
                    return child
            return None

        def descendants(node, role):
            out = []
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child is None:
                    continue
                if child.getRole() == role:
                    out.append(child)
                out.extend(descendants(child, role))
            return out

        def press(node):
            action = node.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            if "Press" not in names:
                fail("%s offers no Press action: %s" % (node.name, names))
            action.doAction(names.index("Press"))

        app = wait_for("the program on the accessibility bus", application)
        menu = wait_for("the main menu window", lambda: window(app, "ヴェルモ"))

        # Qt's own Japanese texts are loaded although the locale is C.
        with open("/proc/%d/maps" % app_proc.pid) as maps:
            if "qtbase_ja.qm" not in maps.read():
                fail("qtbase_ja.qm is not loaded")

        buttons = {b.name: b for b in descendants(menu, pyatspi.ROLE_PUSH_BUTTON)}
        for name in ["意欲", "確信", "敏感さ", "緊張の制御", "信頼", "個人的責任", "自己練磨",
                     "テスト実行", "終了"]:
            if name not in buttons:
                fail("main menu has no button %s (has %s)" % (name, sorted(buttons)))
        press(buttons["テスト実行"])

        page = wait_for("page 1", lambda: window(app, "KIVO1"))
        options = descendants(page, pyatspi.ROLE_RADIO_BUTTON)
        names = [o.name for o in options]
        columns = ["ほとんど", "しばしば", "時々", "まれに", "ほとんど無い"]
        expected = ["1ページ 問%d %s" % (k, c) for k in range(1, 8) for c in columns]
        if sorted(names) != sorted(expected):
            fail("page 1 options: %s" % names)
        commands = sorted(b.name for b in descendants(page, pyatspi.ROLE_PUSH_BUTTON))
        if commands != sorted(["次へ", "中止"]):
            fail("page 1 command buttons: %s" % commands)
        by_name = dict(zip(names, options))
        if any(o.getState().contains(pyatspi.STATE_CHECKED) for o in options):
            fail("a fresh page 1 has a checked option")

        # Choosing through the accessibility interface checks that one option only.
        press(by_name["1ページ 問3 時々"])
        wait_for("問3 時々 checked",
                 lambda: by_name["1ページ 問3 時々"].getState().contains(pyatspi.STATE_CHECKED), 10)
        press(by_name["1ページ 問3 まれに"])
        wait_for("問3 まれに checked",
                 lambda: by_name["1ページ 問3 まれに"].getState().contains(pyatspi.STATE_CHECKED), 10)
        if by_name["1ページ 問3 時々"].getState().contains(pyatspi.STATE_CHECKED):
            fail("two options of item 3 are checked")

        # Back to the menu and out.
        page_buttons = {b.name: b for b in descendants(page, pyatspi.ROLE_PUSH_BUTTON)}
        press(page_buttons["中止"])
        menu = wait_for("the main menu again", lambda: window(app, "ヴェルモ"))
        quit_button = [b for b in descendants(menu, pyatspi.ROLE_PUSH_BUTTON) if b.name == "終了"][0]
        press(quit_button)
        try:
            app_proc.wait(30)
        except subprocess.TimeoutExpired:
            fail("the program did not end after 終了")
        if app_proc.returncode != 0:
            fail("the program ended with status %d" % app_proc.returncode)
        print("PASS: AT-SPI sees the menu, page 1's 35 options and its buttons, and can press them")
        return 0
    finally:
        for proc in reversed(started):
            stop(proc)
        work.cleanup()


if __name__ == "__main__":
    sys.exit(main())
