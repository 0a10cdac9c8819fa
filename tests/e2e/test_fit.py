"""Every screen on a common laptop: 1366 x 768 with a 40 px panel along the
bottom. Each screen's frame, title bar included, lies inside the work area the
window manager gives (_NET_WORKAREA), and its buttons answer real clicks and
keys. The road: an explanation, a test left unanswered, the profile, the seven
low reports and back to the menu, each screen found by its title and each
button by its name."""

import harness

MENU, PROFILE = "ヴェルモ", "プロフィール"
LOW_REPORTS = ["意欲－低得点（5～10）", "確信－低得点（5～10）", "敏感－低得点（5～10）",
               "緊張の制御－低得点（5～10）", "信頼－低得点（5～10）", "個人的責任－低得点（5～10）",
               "自己練磨－低得点（5～10）"]


def fits(x, window, title):
    frame, work = x.frame_geometry(window), x.work_area()
    assert harness.inside(frame, work), f"{title}: frame {frame} leaves the work area {work}"


def test_every_screen_fits_and_answers(x, velmo):
    work = x.work_area()
    assert work[3] < x.screen_area()[3], f"the panel reserves nothing: {work}"

    # The menu; an explanation by a click, and back by a key.
    fits(x, velmo.front(MENU), MENU)
    velmo.click(MENU, "意欲")
    fits(x, velmo.front("意欲"), "意欲")
    harness.poll("the focus on 戻る", lambda: velmo.focused("意欲") == "戻る")
    x.key("space")
    velmo.front(MENU)

    # A question page by a click; page 6 by keys (the focus starts on 次へ).
    velmo.click(MENU, "テスト実行")
    fits(x, velmo.front("KIVO1"), "KIVO1")
    for page in range(2, 7):
        x.key("space")
        velmo.front(f"KIVO{page}")
    velmo.click("KIVO6", "回答終了")
    # Every item is open; the onward answer scores them as 0.
    velmo.click(MENU, "このまま採点する", dialog=True)
    fits(x, velmo.front(PROFILE), PROFILE)
    velmo.click(PROFILE, "診断報告")

    # All seven scales are low: the drive report in front, then each 確認
    # uncovers the next, by a click and by Tab and Space in turn.
    for i, report in enumerate(LOW_REPORTS):
        fits(x, velmo.front(report), report)
        if i % 2 == 0:
            velmo.click(report, "確認")
        else:
            harness.poll(f"the focus on 印刷 of {report}", lambda: velmo.focused(report) == "印刷")
            x.key("Tab", "space")
    velmo.front(MENU)
    velmo.click(MENU, "終了")
    assert velmo.proc.wait(harness.TIMEOUT) == 0
