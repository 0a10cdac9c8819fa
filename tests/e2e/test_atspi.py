"""The program as a screen reader meets it, through AT-SPI alone, with the
machine's locale C: the menu's buttons by name, page 1's 35 options named by
page, item and column with their checked state, the page's command buttons,
and pressing them through the accessibility interface; Qt's own Japanese
texts loaded although the locale is C."""

import harness
import pytest
from harness import poll

COLUMNS = ["ほとんど", "しばしば", "時々", "まれに", "ほとんど無い"]


@pytest.fixture
def velmo(request, work, x, bus, cups):
    program = harness.Program(request.config.getoption("--velmo"), x, dict(bus, **cups), work,
                              extra_env={"LANG": "C", "LC_ALL": "C", "LANGUAGE": ""})
    yield program
    program.close()


def press(velmo, node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    assert "Press" in names, f"{node.name} offers no Press action: {names}"
    action.doAction(names.index("Press"))


def test_the_tree_a_screen_reader_reads(velmo):
    atspi = velmo.atspi
    menu = poll("the menu on the accessibility bus", lambda: velmo.window("ヴェルモ"))
    with open(f"/proc/{velmo.proc.pid}/maps") as maps:
        assert "qtbase_ja.qm" in maps.read(), "Qt's Japanese texts are not loaded"
    buttons = {b.name: b for b in velmo.descendants(menu, atspi.ROLE_PUSH_BUTTON)}
    for name in ["意欲", "確信", "敏感さ", "緊張の制御", "信頼", "個人的責任", "自己練磨",
                 "テスト実行", "終了"]:
        assert name in buttons, f"the menu has no button {name}: {sorted(buttons)}"
    press(velmo, buttons["テスト実行"])

    page = poll("page 1", lambda: velmo.window("KIVO1"))
    options = {o.name: o for o in velmo.descendants(page, atspi.ROLE_RADIO_BUTTON)}
    assert sorted(options) == sorted(f"1ページ 問{k} {c}" for k in range(1, 8) for c in COLUMNS)
    commands = sorted(b.name for b in velmo.descendants(page, atspi.ROLE_PUSH_BUTTON))
    assert commands == sorted(["次へ", "中止"]), commands
    assert velmo.checked("KIVO1") == []

    # Choosing through the accessibility interface checks one option of an item only.
    press(velmo, options["1ページ 問3 時々"])
    poll("問3 時々 checked", lambda: velmo.checked("KIVO1") == ["1ページ 問3 時々"])
    press(velmo, options["1ページ 問3 まれに"])
    poll("問3 まれに checked alone", lambda: velmo.checked("KIVO1") == ["1ページ 問3 まれに"])

    press(velmo, {b.name: b for b in velmo.descendants(page, atspi.ROLE_PUSH_BUTTON)}["中止"])
    menu = poll("the menu again", lambda: velmo.window("ヴェルモ"))
    press(velmo, next(b for b in velmo.descendants(menu, atspi.ROLE_PUSH_BUTTON)
                      if b.name == "終了"))
    assert velmo.proc.wait(harness.TIMEOUT) == 0
