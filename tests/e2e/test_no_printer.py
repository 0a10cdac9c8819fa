"""A machine without a printer, on an X display under the window manager
--wm: the real program driven by keys only. A test scored as it stands opens
the reports; 印刷 on the first one fails, and Tab, Space, Return keep its page
as a PDF in the documents folder. The message and the save dialog belong to
the report, are modal and have the keyboard; afterwards the report is in front
with the keyboard on 印刷. Saving the same name again asks before replacing,
and No keeps the file. Nothing but the page is left in the home folder."""

import datetime
import os
import subprocess

import harness
import pytest
from harness import poll

MENU, PROFILE = "ヴェルモ", "プロフィール"
DIALOG = "PDFとして保存"


@pytest.fixture
def velmo(request, work, x, bus, cups):
    # A default printer that does not exist, and a home with a documents folder.
    program = harness.Program(request.config.getoption("--velmo"), x,
                              dict(bus, **cups, LPDEST="velmo-no-such-printer"), work,
                              before_start=lambda home: os.makedirs(
                                  os.path.join(home, "Documents")))
    yield program
    program.close()


def front(velmo, title, focus, why):
    poll(f"{title} on top after {why}", lambda: (velmo.stacking() or [None])[-1] == title)
    w = velmo.window_id(title)
    poll(f"{title} active after {why}", lambda: velmo.x.active_window() == w)
    poll(f"the focus on {focus} after {why}", lambda: velmo.focused(title) == focus)


def belonging(velmo, title, owner):
    """The program's window of that title, transient for owner, with the keyboard."""
    win = poll(f"{title} belonging to {hex(owner)}",
               lambda: next((w for w, t, o in velmo.messages() if t == title and o == owner), 0))
    poll(f"{title} to have the keyboard", lambda: velmo.x.active_window() == win)
    return win


def dialog(velmo, owner_title):
    win = belonging(velmo, DIALOG, velmo.window_id(owner_title))
    assert "_NET_WM_STATE_MODAL" in velmo.x.states(win), "the save dialog is not modal"
    return win


def test_a_report_kept_as_a_pdf_by_keys(x, velmo):
    front(velmo, MENU, "意欲", "start")
    x.key("shift+Tab", "shift+Tab")
    front(velmo, MENU, "テスト実行", "Shift+Tab twice")
    x.key("space")
    front(velmo, "KIVO1", "次へ", "テスト実行")
    for page in range(1, 6):
        x.key("space")
        front(velmo, f"KIVO{page + 1}", "回答終了" if page == 5 else "次へ", f"> on page {page}")
    # Nothing answered: the question about open items, answered "score as it is".
    x.key("space")
    question = belonging(velmo, MENU, velmo.window_id("KIVO6"))
    assert question
    x.key("Tab", "space")
    front(velmo, PROFILE, "印刷", "このまま採点する")
    x.key("Tab")
    front(velmo, PROFILE, "診断報告", "Tab")
    x.key("space")
    # Nothing answered: every scale low, the drive report in front.
    report = "意欲－低得点（5～10）"
    front(velmo, report, "印刷", "診断報告")

    # No printer: 印刷, Tab, Space, Return.
    documents = os.path.join(velmo.home, "Documents")
    name = f"ヴェルモ_{report}_{datetime.date.today().isoformat()}.pdf"
    saved = os.path.join(documents, name)
    x.key("space")
    belonging(velmo, MENU, velmo.window_id(report))
    x.key("Tab", "space")
    dialog(velmo, report)
    x.key("Return")
    front(velmo, report, "印刷", "Return in the save dialog")
    poll(f"{name} in the documents folder", lambda: os.path.exists(saved))
    info = subprocess.run(["pdfinfo", saved], capture_output=True, text=True).stdout
    assert "Pages:           1" in info and "A4" in info, info
    assert os.listdir(documents) == [name], os.listdir(documents)

    # The same name again: the dialog's own question; No (its default) keeps
    # the file, and Escape leaves the dialog.
    before = os.stat(saved).st_mtime_ns
    x.key("space")
    belonging(velmo, MENU, velmo.window_id(report))
    x.key("Tab", "space")
    save = dialog(velmo, report)
    x.key("Return")
    belonging(velmo, DIALOG, save)
    x.key("Return")
    poll("the save dialog to have the keyboard again", lambda: x.active_window() == save)
    x.key("Escape")
    front(velmo, report, "印刷", "Escape in the save dialog")
    assert os.stat(saved).st_mtime_ns == before, "No in the question replaced the file"

    # Nothing kept for the next run: the saved page is the home's only file.
    kept = sorted(os.path.relpath(os.path.join(folder, f), velmo.home)
                  for folder, _, files in os.walk(velmo.home) for f in files)
    assert kept == [os.path.join("Documents", name)], kept
