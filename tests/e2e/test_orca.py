"""A blind player's road with the Orca screen reader: the real program on an X
display with its window manager, Orca listening on the test's accessibility
bus, and only keys, as a player without a mouse uses it.

Orca speaks through speech-dispatcher into libao's null driver (a machine
without sound hangs on real audio); what it says is read from Orca's debug
log. The test checks what a listener hears: an explanation read by say-all,
one page announced at the start of a test, the page, number and sentence of
every item as Tab reaches its options, the checked state after Space, each
page as it comes, the seven scores on the profile (as the profile's own
description gives them), the first report read by say-all, and, with no
printer, the failed print's message, both its buttons and the save dialog
that keeps the page. The speech of the run is printed at the end."""

import datetime
import html
import os
import re
import shutil
import signal
import subprocess
import sys
import time

import harness
import test_road
from harness import poll
from test_road import COLUMNS, MENU, PROFILE, SCALES, column

TIMEOUT = float(os.environ.get("VELMO_E2E_TIMEOUT", "15"))
COLUMNS = ["ほとんど", "しばしば", "時々", "まれに", "ほとんど無い"]
# What Orca hands the speech server, marks and all, over one or more lines.
SPOKEN = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - SPEECH DISPATCHER: Speaking '<speak>(.*?)</speak>'",
                    re.MULTILINE | re.DOTALL)


# Orca as installed, but its debug log written line by line: a block-buffered log
# holds back what was said until Orca says more.
ORCA_LINE_BY_LINE = """
import builtins, runpy, sys
log = sys.argv[1]
real_open = builtins.open
def line_by_line(file, mode="r", *args, **kwargs):
    if file == log and "w" in mode:
        kwargs["buffering"] = 1
    return real_open(file, mode, *args, **kwargs)
builtins.open = line_by_line
sys.argv = ["orca", "--replace", "--debug-file=" + log]
runpy.run_path("/usr/bin/orca", run_name="__main__")
"""


Failure = harness.Failure


def say(text):
    print(text, flush=True)


class Speech:
    """What Orca said, from its debug log, with the time of day of each utterance."""

    def __init__(self, log):
        self.log = log
        self.heard = []  # (seconds since midnight, text)
        self.mark_at = 0

    def _read(self):
        self.heard = []
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                log = f.read()
        except FileNotFoundError:
            return
        for m in SPOKEN.finditer(log):
            h, mi, s, ssml = m.groups()
            text = html.unescape(re.sub(r"<[^>]*>", "", ssml))
            text = " ".join(text.split())
            self.heard.append((int(h) * 3600 + int(mi) * 60 + float(s), text))

    def mark(self):
        """From now on: what is heard after this point. Returns the point."""
        self._read()
        self.mark_at = len(self.heard)
        return self.mark_at

    def since(self):
        self._read()
        return self.heard[self.mark_at:]

    def expect(self, what, *parts, timeout=TIMEOUT, since=None, quiet=False):
        """Waits until every part was heard since the mark (or the point given);
        spaces and Orca's sentence breaks do not count. Quiet: no line printed."""
        deadline = time.monotonic() + timeout
        while True:
            self._read()
            heard = "".join(t for _, t in self.heard[self.mark_at if since is None else since:])
            flat = re.sub(r"\s", "", heard)
            missing = [p for p in parts if re.sub(r"\s", "", p) not in flat]
            if not missing:
                if not quiet:
                    say(f"ok   {what}")
                return
            if time.monotonic() > deadline:
                raise Failure(f"{what}: Orca did not say {missing}; it said {heard!r}")
            time.sleep(0.1)

    def quiet(self, seconds=1.0, timeout=TIMEOUT):
        """Waits until Orca has said nothing new for a while."""
        deadline = time.monotonic() + timeout
        count, since = -1, time.monotonic()
        while time.monotonic() < deadline:
            n = len(self.since())
            if n != count:
                count, since = n, time.monotonic()
            elif time.monotonic() - since >= seconds:
                return
            time.sleep(0.1)


def now_of_day():
    t = datetime.datetime.now()
    return t.hour * 3600 + t.minute * 60 + t.second + t.microsecond / 1e6


def key(*names, pause=0.12):
    for name in names:
        subprocess.run(["xdotool", "key", name], check=True)
        time.sleep(pause)


def read_lines(source, path):
    with open(os.path.join(source, "content", "text", path), encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f]


def sentences(lines, count):
    """The first sentences of a text whose lines break where the screen's did."""
    text = "".join(line.strip("\u3000 ") for line in lines)
    return [s + "。" for s in text.split("。")[:count]]


def private_speech_home(root):
    """A home of its own: speech-dispatcher set to libao's null driver, no audio."""
    home = os.path.join(root, "home")
    config = os.path.join(home, ".config")
    os.makedirs(os.path.join(config, "speech-dispatcher"))
    with open(os.path.join(config, "speech-dispatcher", "speechd.conf"), "w") as f:
        f.write('AudioOutputMethod "libao"\n'
                'DefaultModule espeak-ng\n'
                'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n')
    with open(os.path.join(home, ".libao"), "w") as f:
        f.write("default_driver=null\n")
    return {"HOME": home, "XDG_CONFIG_HOME": config,
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}


def road(speech, source, velmo):
    items = read_lines(source, "items.txt")
    totals, plan = [], []

    # The menu: the focus starts on 意欲, which opens its explanation.
    speech.expect("the menu is announced", MENU, "意欲")
    speech.quiet()
    speech.mark()
    key("space")
    speech.expect("an explanation opens with its back button", "戻る")
    # After its buttons Tab reaches the title, where say-all reads the whole screen.
    speech.quiet()
    key("Tab", "Tab")
    explanation = read_lines(source, "explanations/frmIyoku.txt")
    speech.expect("Tab reaches the explanation's title", "意欲")
    speech.quiet()
    speech.mark()
    key("KP_Add")
    speech.expect("say-all reads the explanation, its lines run on",
                  *sentences(explanation, 3), timeout=60)
    speech.quiet()
    key("shift+Tab", "shift+Tab")
    speech.mark()
    key("space")
    speech.expect("戻る brings the menu back", MENU, "意欲")
    speech.quiet()

    # テスト実行, the button before 終了: one page announced, page 1, with its place.
    key("shift+Tab", "shift+Tab")
    speech.expect("Shift+Tab reaches テスト実行", "テスト実行")
    speech.quiet()
    speech.mark()
    pressed = now_of_day()
    key("space")
    speech.expect("page 1 is announced with its place", "KIVO1", "6ページ中1ページ目", "次へ")
    time.sleep(1.0)  # for a late announcement of another page, which must not come
    windows = [(t, text) for t, text in speech.since() if re.match(r"KIVO\d frame", text)]
    if [text for _, text in windows] != ["KIVO1 frame."]:
        raise Failure(f"テスト実行 announced {windows}")
    say(f"ok   テスト実行 announced KIVO1 alone, {windows[0][0] - pressed:.2f} s after the key")

    for page in range(1, 7):
        speech.quiet(0.5)
        page_start = speech.mark()
        # From the page's first button to item 1's first option.
        key(*["Tab"] * (1 if page == 1 else 2))
        if page == 1:
            speech.expect("an option says its page, item, column, state and question",
                          f"1ページ 問1 {COLUMNS[0]}", "not selected", items[0])
            speech.quiet(0.5)
        item_start = page_start
        for item in range(1, 8):
            option = COLUMNS.index(column(page, item)) + 1
            key(*["Tab"] * (option - 1))
            # A listener hears the option out before the next key: Orca drops
            # what it has not yet said when the focus moves on.
            speech.expect(f"page {page} item {item} is heard", f"{page}ページ 問{item}",
                          items[(page - 1) * 7 + item - 1], since=item_start, quiet=True)
            if page == 1 and item == 1:
                speech.mark()
            key("space")
            if page == 1 and item == 1:
                speech.expect("Space checks the option", "selected")
            item_start = speech.mark()
            # On to the next item's first option, or past 中止 to the page's first button.
            key(*["Tab"] * (5 - option + 1 if item < 7 else 5 - option + 2))
        # Every item of the page was heard with its place and its sentence.
        speech.expect(f"page {page}: every item's page, number and sentence",
                      *[p for k in range(1, 8)
                        for p in (f"{page}ページ 問{k}", items[(page - 1) * 7 + k - 1])],
                      since=page_start)
        speech.quiet(0.5)
        speech.mark()
        key("space")
        if page < 6:
            speech.expect(f"page {page + 1} is announced with its place", f"KIVO{page + 1}",
                          f"6ページ中{page + 1}ページ目")
        else:
            scores = poll("the scores on the profile", lambda: velmo.description(PROFILE))
            totals[:] = [int(re.search(rf"{s} (\d+)", scores).group(1)) for s in SCALES]
            plan[:] = test_road.plan(totals)
            assert plan and plan[-1] == "意欲－高得点（25～30）", plan
            speech.expect("回答終了 opens the profile with the seven scores", PROFILE,
                          "、".join(f"{s} {t}" for s, t in zip(SCALES, totals)))
        say(f"ok   page {page} answered by keys")

    # The profile: Tab reaches each score; Where Am I and say-all read it.
    speech.quiet()
    key("Tab", "Tab")
    speech.mark()
    key("Tab")
    speech.expect("Tab reaches the second score", f"{SCALES[1]} {totals[1]}")
    speech.quiet()
    speech.mark()
    key("KP_Enter")
    speech.expect("Where Am I reads the score", f"{SCALES[1]} {totals[1]}")
    speech.quiet()
    speech.mark()
    key("KP_Add")
    speech.expect("say-all reads the score", f"{SCALES[1]} {totals[1]}")
    speech.quiet()

    # 報告: the reports open, the last of the plan in front; say-all from its title.
    key("shift+Tab", "shift+Tab")
    speech.expect("Shift+Tab reaches 報告", "報告")
    speech.quiet()
    speech.mark()
    key("space")
    speech.expect("報告 opens the reports", plan[-1], "印刷")
    speech.quiet()
    key("Tab", "Tab")
    speech.expect("Tab reaches the report's title", "意欲 label")
    speech.quiet()
    speech.mark()
    key("KP_Add")
    block = read_lines(source, "reports/frmIyokuHigh/block_B.txt")
    speech.expect("say-all reads the report: its band, then its drawn prose in sentences",
                  "完全主義者", *sentences(block, 3), timeout=90)
    key("Control_L")  # stops the reading

    # No printer: the message, both its buttons and the save dialog are read.
    speech.quiet()
    key("shift+Tab", "shift+Tab")
    speech.expect("Shift+Tab reaches 印刷", "印刷")
    speech.quiet()
    speech.mark()
    key("space")
    speech.expect("the failed print's message is read with its default button", MENU,
                  "印刷できませんでした", "既定のプリンターが設定されていません",
                  "PDFファイルとして保存できます", "OK")
    speech.quiet()
    speech.mark()
    key("Tab")
    speech.expect("Tab reaches the message's second button", "PDFとして保存")
    speech.quiet()
    speech.mark()
    key("space")
    speech.expect("the save dialog is read with the proposed name", "PDFとして保存",
                  f"ヴェルモ_{plan[-1]}_")
    speech.quiet()
    speech.mark()
    key("Return")
    speech.expect("after saving, the report is back with 印刷", plan[-1], "印刷")
    saved = os.path.join(velmo.home,
                         f"ヴェルモ_{plan[-1]}_{datetime.date.today().isoformat()}.pdf")
    if not os.path.exists(saved):
        raise Failure(f"no {saved}: {os.listdir(velmo.home)}")
    say(f"ok   the page is saved as {os.path.basename(saved)}")




def test_a_blind_players_road(request, work, x, bus, cups):
    for tool in ("orca", "speech-dispatcher", "xdotool"):
        assert shutil.which(tool), f"{tool} is missing (bash tools/deps.sh test installs it)"
    speech_env = private_speech_home(work.sub("orca"))
    os.environ["DISPLAY"] = x.display  # for the keys, sent as a user presses them
    log = os.path.join(work.path, "orca-debug.log")
    speech = Speech(log)
    orca = subprocess.Popen([sys.executable, "-c", ORCA_LINE_BY_LINE, log],
                            env=dict(bus, DISPLAY=x.display, **speech_env),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    velmo = None
    try:
        speech.expect("Orca is up", "Screen reader on", timeout=60)
        # No default printer: 印刷 fails and offers the page as a PDF.
        velmo = harness.Program(request.config.getoption("--velmo"), x,
                                dict(bus, **cups, LPDEST="velmo-no-such-printer"), work)
        road(speech, request.config.getoption("--source"), velmo)
    finally:
        if velmo:
            velmo.close()
        with contextlib_suppress():
            os.killpg(orca.pid, signal.SIGTERM)
        try:
            orca.wait(10)
        except subprocess.TimeoutExpired:
            orca.kill()
            orca.wait()
        # The speech server Orca started, in the bus's runtime folder.
        pidfile = os.path.join(bus["XDG_RUNTIME_DIR"], "speech-dispatcher", "pid",
                               "speech-dispatcher.pid")
        try:
            with open(pidfile) as f:
                os.kill(int(f.read().strip()), signal.SIGTERM)
        except (OSError, ValueError):
            pass
        speech.mark_at = 0
        say("--- what Orca said ---")
        for t, text in speech.since():
            say(f"  {int(t // 3600):02}:{int(t % 3600 // 60):02}:{t % 60:06.3f}  {text}")
        if os.environ.get("VELMO_ORCA_LOG"):
            shutil.copy(log, os.environ["VELMO_ORCA_LOG"])


def contextlib_suppress():
    import contextlib
    return contextlib.suppress(ProcessLookupError)
