#!/usr/bin/python3
"""A machine without a printer, on the X display with its window manager: the real
velmo binary, driven by keys only. A test scored as it stands opens the reports;
印刷 on the first one fails, and Tab, Space, Return keep its page as a PDF in the
documents folder. Checked as the window manager and the accessibility bus show it:
the message and the save dialog belong to the report, are modal and have the
keyboard; afterwards the report is in front with the keyboard on 印刷. Saving the
same name again asks before replacing, and No keeps the file.

Usage: no_printer_run.py PATH-TO-VELMO. Skips (77) unless VELMO_E2E=1."""

import datetime
import os
import subprocess
import sys
import time

import real_binary_run as road
from accessibility import program_on_bus
from velmo_test import e2e_call  # tests/support, put on the path by accessibility
from real_binary_run import Failure, expect_front, expect_message, key, say, wait_for

REPORT = "意欲－低得点（5～10）"
DIALOG = "PDFとして保存"


def our_window(title, owner):
    """Our window of that title, transient for owner; (window, states)."""
    def probe():
        for w, name, transient_for in road.message_windows():
            if name == title and transient_for == owner:
                return True, w
        return False, [(name, hex(t)) for _, name, t in road.message_windows()]
    win = wait_for(f"a window titled {title!r} belonging to {hex(owner)}", probe)
    wait_for(f"{title!r} to have the keyboard",
             lambda: (road.active_window() == win, road.title(road.active_window())))
    return win


def expect_dialog(owner_name):
    owner = road.window_of(owner_name)
    win = our_window(DIALOG, owner)
    if "_NET_WM_STATE_MODAL" not in road.states(win):
        raise Failure(f"the save dialog is not modal: {road.states(win)}")
    say(f"ok   the save dialog belongs to {owner_name}, is modal and has the keyboard")
    return win


def run_road(documents):
    expect_front(road.MENU, "start", focus="意欲")
    key("shift+Tab")
    key("shift+Tab")
    expect_front(road.MENU, "Shift+Tab twice", focus="テスト実行")
    key("space")
    expect_front("KIVO1", "テスト実行", focus="次へ")
    for page in range(1, 6):
        key("space")
        expect_front(f"KIVO{page + 1}", f"> on page {page}",
                     focus="回答終了" if page == 5 else "次へ")
    # Nothing answered: the question about open items, answered "score as it is".
    key("space")
    question = wait_for("the question about open items",
                        lambda: (lambda m: (len(m) == 1, m))(road.message_windows()))[0][0]
    wait_for("the question to have the keyboard",
             lambda: (road.active_window() == question, road.title(road.active_window())))
    key("Tab")
    key("space")
    expect_front(road.PROFILE, "このまま採点する", focus="印刷")
    key("Tab")
    expect_front(road.PROFILE, "Tab", focus="診断報告")
    key("space")
    expect_front(REPORT, "診断報告", focus="印刷")

    # No printer: 印刷, Tab, Space, Return.
    name = f"ヴェルモ_{REPORT}_{datetime.date.today().isoformat()}.pdf"
    saved = os.path.join(documents, name)
    key("space")
    expect_message(REPORT, "印刷 without a printer")
    key("Tab")
    key("space")
    expect_dialog(REPORT)
    key("Return")
    expect_front(REPORT, "Return in the save dialog", focus="印刷")
    wait_for(f"{name} in the documents folder", lambda: (os.path.exists(saved),
                                                         os.listdir(documents)))
    info = subprocess.run(["pdfinfo", saved], capture_output=True, text=True).stdout
    if "Pages:           1" not in info or "A4" not in info:
        raise Failure(f"the saved file is not one A4 page: {info}")
    if os.listdir(documents) != [name]:
        raise Failure(f"the documents folder holds {os.listdir(documents)}")
    say(f"ok   {name} saved: one A4 page, nothing else in the folder")

    # The same name again: the dialog's own question; No (its default) keeps
    # the file, and Escape leaves the dialog.
    before = os.stat(saved).st_mtime_ns
    key("space")
    expect_message(REPORT, "印刷 again")
    key("Tab")
    key("space")
    dialog = expect_dialog(REPORT)
    key("Return")
    our_window(DIALOG, dialog)
    say("ok   saving over the file asks first, over the dialog")
    key("Return")
    wait_for("the save dialog to have the keyboard again",
             lambda: (road.active_window() == dialog, road.title(road.active_window())))
    key("Escape")
    expect_front(REPORT, "Escape in the save dialog", focus="印刷")
    if os.stat(saved).st_mtime_ns != before:
        raise Failure("No in the question replaced the file")
    say("ok   No kept the file; the report is in front with the keyboard on 印刷")


def main():
    status = e2e_call(__doc__, 1)
    if status is not None:
        return status
    started = time.monotonic()

    # A home of its own, and a default printer that does not exist.
    def env(work):
        home = os.path.join(work, "home")
        os.makedirs(os.path.join(home, "Documents"))
        return dict(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                    LPDEST="velmo-no-such-printer")

    with program_on_bus(sys.argv[1], "velmo-noprinter.", env) as (work, session, velmo):
        road.session, road.velmo_pid = session, velmo.pid
        home = os.path.join(work, "home")
        try:
            road.app = session.application("velmo")
            run_road(os.path.join(home, "Documents"))
            # Nothing kept for the next run: the saved page is the only file.
            kept = [os.path.relpath(os.path.join(folder, name), home)
                    for folder, _, names in os.walk(home) for name in names]
            if [k for k in kept if os.path.dirname(k) != "Documents"] or not kept:
                raise Failure(f"the home holds {sorted(kept)}, not only the saved page")
            say(f"ok   the home holds only {sorted(kept)}")
        except Failure as e:
            print(f"FAIL: {e}", file=sys.stderr)
            return 1
    say(f"passed in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
