"""The real program through a whole test and every kind of screen, on an X
display under the window manager --wm, driven as a user drives it (real
clicks on the controls' accessible places, real keys) and read as the window
manager and a screen reader read it. After every step: the program's top-most
screen is the window manager's active window and the keyboard is on the
control a fresh screen starts on, or where it was on a screen that comes back.

What only the window manager shows is checked on the way: every screen of a
family has one size and is centred, no screen offers close, minimise or
maximise and a request to close is ignored, only the menu is in the task bar,
テスト実行 makes page 1 alone active, a failed print's message belongs to its
screen and has the keyboard, and a print leaves the screen as it was.

The answers are a pattern of columns; what they score is read from the
profile, and the reports expected follow from the bands: nothing here knows
the scoring key or where a control stands."""

import re

import harness
from harness import poll

MENU, PROFILE = "ヴェルモ", "プロフィール"
SCALES = ["意欲", "確信", "敏感さ", "緊張の制御", "信頼", "個人的責任", "自己練磨"]
# A report's title names the scale as its reports do.
REPORT_NAMES = ["意欲", "確信", "敏感", "緊張の制御", "信頼", "個人的責任", "自己練磨"]
COLUMNS = ["ほとんど", "しばしば", "時々", "まれに", "ほとんど無い"]


def column(page, item):
    """The answers: the first column on odd pages, the last on even pages,
    and 時々 for every second item."""
    if item == 2:
        return "時々"
    return COLUMNS[0] if page % 2 else COLUMNS[-1]


def option(page, item):
    return f"{page}ページ 問{item} {column(page, item)}"


def plan(totals):
    """The reports a profile's totals open, as the user meets them: 10 or
    less low, 25 or more high, the drive report in front."""
    titles = []
    for name, total in zip(REPORT_NAMES, totals):
        if total <= 10:
            titles.append(f"{name}－低得点（5～10）")
        elif total >= 25:
            titles.append(f"{name}－高得点（25～30）")
    return list(reversed(titles))  # shown from the last scale to the first


class Road:
    def __init__(self, x, velmo, cups):
        self.x, self.velmo, self.spool = x, velmo, cups["VELMO_PRINT_SPOOL"]
        self.sizes = {}  # family -> client size

    def front(self, title, focus, why):
        """The invariant: title on top of the program's screens, the window
        manager's active window, the keyboard on focus."""
        poll(f"{title} on top after {why}", lambda: (self.velmo.stacking() or [None])[-1] == title)
        w = self.velmo.window_id(title)
        poll(f"{title} active after {why}", lambda: self.x.active_window() == w)
        poll(f"the focus on {focus} in {title} after {why}",
             lambda: self.velmo.focused(title) == focus)
        return w

    def stacking(self, expected, why):
        poll(f"the stacking {expected} after {why}", lambda: self.velmo.stacking() == expected)

    def window(self, title, family, in_taskbar):
        """A family shares one client size and every fitting screen is centred;
        no screen offers a window button; the task bar is the menu's alone."""
        w = self.velmo.window_id(title)
        x, y, width, height = self.x.client_geometry(w)
        size = self.sizes.setdefault(family, (width, height))
        assert (width, height) == size, f"{title}: {width}x{height}, its family's {size}"
        screen = self.x.screen_area()
        assert abs(2 * x + width - screen[2]) <= 4 and abs(2 * y + height - screen[3]) <= 4, \
            f"{title} is not centred: {x},{y} {width}x{height}"
        hints = self.x.motif_hints(w)
        # Functions without all (1), minimise (8), maximise (16), close (32);
        # decorations without all (1), menu (16), minimise (32), maximise (64).
        assert len(hints) >= 3 and hints[0] & 1, f"{title} has no Motif function hints: {hints}"
        assert not hints[1] & (1 | 8 | 16 | 32), f"{title} allows a window button: {hints}"
        assert not (hints[0] & 2 and hints[2] & (1 | 16 | 32 | 64)), f"{title}: {hints}"
        poll(f"{title} {'in' if in_taskbar else 'out of'} the task bar",
             lambda: ("_NET_WM_STATE_SKIP_TASKBAR" in self.x.states(w)) != in_taskbar)

    def close_ignored(self, titles):
        before = self.velmo.stacking()
        for title in titles:
            self.x.ask_close(self.velmo.window_id(title))
        harness.time.sleep(0.7)  # a close acted on unmaps well within this
        assert self.velmo.stacking() == before, f"a close request changed {before}"

    def message(self, owner, why):
        """A failed print's message: over its screen, owned by it, titled with
        the program's name, centred on it, and with the keyboard."""
        owner_window = self.velmo.window_id(owner)
        box, title, transient_for = poll(f"a message over {owner} after {why}",
                                         lambda: (m := self.velmo.messages()) and m[0])
        assert transient_for == owner_window, f"the message belongs to {hex(transient_for)}"
        assert title == MENU, f"the message is titled {title!r}"
        poll("the message to have the keyboard", lambda: self.x.active_window() == box)
        bx, by, bw, bh = self.x.client_geometry(box)
        ox, oy, ow, oh = self.x.client_geometry(owner_window)
        # Centre against centre; a window manager may place a dialog by its frame.
        assert abs(bx + bw / 2 - ox - ow / 2) <= 20 and abs(by + bh / 2 - oy - oh / 2) <= 50, \
            "the message is not centred over its screen"

    def printed(self, before, what):
        pages = poll(f"a page printed by {what}",
                     lambda: (p := harness.printed_pages(self.spool)[len(before):]) and p)
        assert len(pages) == 1, f"{what} printed {pages}"
        return harness.printed_pages(self.spool)

    def lp(self, *cmd):
        harness.subprocess.run(cmd, check=True, capture_output=True)


def test_road(x, velmo, cups):
    r = Road(x, velmo, cups)
    order = [MENU]
    r.stacking(order, "start")
    r.front(MENU, "意欲", "start")
    r.window(MENU, "small", True)

    # テスト実行: pages 6 to 1, page 1 on top and alone made active, so that a
    # screen reader announces one page.
    watch = harness.ActivationWatch(x)
    velmo.click(MENU, "テスト実行")
    pages = [f"KIVO{p}" for p in range(1, 7)]
    order += list(reversed(pages))
    r.stacking(order, "テスト実行")
    page1 = r.front("KIVO1", "次へ", "テスト実行")
    harness.time.sleep(0.5)  # for a late activation, which must not come
    made_active = watch.stop()
    assert made_active == [page1], f"テスト実行 activated {[x.title(w) for w in made_active]}"
    for page in pages:
        r.window(page, "small", False)
    r.close_ignored([MENU] + pages)

    # 中止 and テスト実行 again: the same page 1, cleared, the focus where it was.
    velmo.click("KIVO1", option(1, 1))
    poll("the option chosen", lambda: velmo.checked("KIVO1") == [option(1, 1)])
    velmo.click("KIVO1", "中止")
    order.remove(MENU), order.append(MENU)
    r.front(MENU, "テスト実行", "中止")
    velmo.click(MENU, "テスト実行")
    order = [MENU] + list(reversed(pages))
    r.stacking(order, "テスト実行 again")
    r.front("KIVO1", "中止", "テスト実行 again")
    assert velmo.checked("KIVO1") == [], f"テスト実行 left {velmo.checked('KIVO1')}"

    # Every item answered by a click on its option; > and 回答終了 by clicks.
    for page in range(1, 7):
        title = f"KIVO{page}"
        for item in range(1, 8):
            velmo.click(title, option(page, item))
        chosen = sorted(option(page, item) for item in range(1, 8))
        poll(f"page {page}'s answers", lambda: velmo.checked(title) == chosen)
        if page < 6:
            velmo.click(title, "次へ")
            order.remove(f"KIVO{page + 1}"), order.append(f"KIVO{page + 1}")
            r.front(f"KIVO{page + 1}", "回答終了" if page == 5 else "次へ", f"> on page {page}")
        else:
            velmo.click(title, "回答終了")
            order.append(PROFILE)
    r.stacking(order, "回答終了")
    profile = r.front(PROFILE, "印刷", "回答終了")
    r.window(PROFILE, "small", False)
    r.close_ignored([PROFILE])
    scores = poll("the scores on the profile", lambda: velmo.description(PROFILE))
    totals = [int(re.search(rf"{name} (\d+)", scores).group(1)) for name in SCALES]
    reports = plan(totals)
    assert reports, f"the answers open no report: {scores}"

    # A failed print: the message has the keyboard, Return gives it back, and
    # Space on the profile tries again rather than acting behind it.
    printer = ["-h", cups["CUPS_SERVER"], harness.PRINTER]
    r.lp("cupsdisable", *printer)
    try:
        x.key("space")
        r.message(PROFILE, "印刷 with the printer stopped")
        x.key("Return")
        r.front(PROFILE, "印刷", "the message answered with Return")
        x.key("space")
        r.message(PROFILE, "Space on the profile")
        x.key("Return")
        r.front(PROFILE, "印刷", "the second message answered")
    finally:
        r.lp("cupsenable", *printer)
    r.stacking(order, "two failed prints")
    for page in range(1, 7):
        assert velmo.checked(f"KIVO{page}") == sorted(option(page, k) for k in range(1, 8)), \
            f"page {page} changed under the profile"

    # A print that works: one page each time, the screen exactly as before.
    before_image = x.settled_image(profile, "the profile")
    before = harness.printed_pages(r.spool)
    x.key("space")
    before = r.printed(before, "Space on the profile's 印刷")
    r.front(PROFILE, "印刷", "a print")
    poll("the profile as before the print", lambda: x.client_image(profile) == before_image)
    x.key("space")
    r.printed(before, "a second Space")
    r.front(PROFILE, "印刷", "the second print")

    # The menu through the window manager covers the profile; the profile
    # picked again comes back as it was, its line drawn once more.
    x.ask_active(velmo.window_id(MENU))
    order.remove(MENU), order.append(MENU)
    r.stacking(order, "the menu picked through the window manager")
    r.front(MENU, "テスト実行", "the menu picked")
    poll("the menu over the profile", lambda: x.client_image(profile) != before_image)
    x.ask_active(profile)
    order.remove(PROFILE), order.append(PROFILE)
    r.front(PROFILE, "印刷", "the profile picked")
    poll("the profile as before", lambda: x.client_image(profile) == before_image)

    # 診断報告: the reports in the plan's order; the pages and the profile go.
    velmo.click(PROFILE, "診断報告")
    order = [MENU] + reports
    r.stacking(order, "診断報告")
    r.front(reports[-1], "印刷", "診断報告")
    for report in reports:
        r.window(report, "report", False)
    assert r.sizes["report"] > r.sizes["small"], "a report does not cover the other screens"
    r.close_ignored(reports)

    # 確認 by a click, by Tab and Return, and Return on 印刷 prints rather
    # than acting on a screen behind.
    while len(order) > 1:
        report = order.pop()
        if len(order) % 2:
            before = harness.printed_pages(r.spool)
            x.key("Return")
            r.printed(before, f"Return on {report}")
            r.front(report, "印刷", f"Return on {report}")
            x.key("Tab")
            r.front(report, "確認", "Tab")
            x.key("Return")
        else:
            velmo.click(report, "確認")
        r.stacking(order, f"確認 on {report}")
        r.front(order[-1], "印刷" if len(order) > 1 else "テスト実行", f"確認 on {report}")

    # An explanation: its button, 戻る, Space on the button again, and 印刷,
    # after which the menu is in front.
    velmo.click(MENU, "意欲")
    r.front("意欲", "戻る", "the 意欲 button")
    r.window("意欲", "small", False)
    r.close_ignored(["意欲"])
    velmo.click("意欲", "戻る")
    r.front(MENU, "意欲", "戻る")
    x.key("space")
    r.front("意欲", "戻る", "Space on 意欲")
    before = harness.printed_pages(r.spool)
    velmo.click("意欲", "印刷")
    r.printed(before, "印刷 on 意欲")
    r.front(MENU, "意欲", "印刷 on 意欲")
    x.key("space")
    r.front("意欲", "印刷", "意欲 after its print")
    velmo.click("意欲", "戻る")
    r.front(MENU, "意欲", "戻る")

    # 終了: every window goes and the program ends well.
    velmo.click(MENU, "終了")
    assert velmo.proc.wait(harness.TIMEOUT) == 0
    assert velmo.stacking() == []
