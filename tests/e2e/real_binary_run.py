#!/usr/bin/python3
"""Drives the real velmo binary through a whole test on the X display with openbox
and checks what only the window manager sees: client sizes and centring, Motif hints
without window buttons and ignored close requests, the task bar, the stacking order after every
Show and Unload, and the profile line coming back when the profile is activated.

Usage: real_binary_run.py PATH-TO-VELMO. Skips (77) unless VELMO_E2E=1."""

import ctypes
import os
import re
import subprocess
import sys
import time

SKIP = 77
SCREEN_W, SCREEN_H = 1280, 1024
SMALL = (9765 // 15, 8595 // 15)    # menu, pages, profile, explanations: 651 x 573
BAND = (15240 // 15, 11115 // 15)   # band reports: 1016 x 741
MENU = "ヴェルモ"
PROFILE = "プロフィール"
TITLE_SUFFIX = " — ヴェルモ"         # Qt appends the application name to other titles

# Answers chosen so that every band occurs: the score wanted on each scale's six
# items (5 each: 30, high; 1 each: 6, low; 3 each: 18, neither).
SCALES = ["意欲", "確信", "敏感さ", "緊張の制御", "信頼", "個人的責任", "自己練磨"]
WANTED_SCORE = {"意欲": 5, "確信": 1, "敏感さ": 3, "緊張の制御": 5, "信頼": 3, "個人的責任": 1,
                "自己練磨": 3}


def forward(page, item):
    """Odd pages score item 2 forward and the rest reversed; even pages the mirror."""
    return (item == 2) == (page % 2 == 1)


def option_for(page, item):
    score = WANTED_SCORE[SCALES[item - 1]]
    return score if forward(page, item) else 6 - score


# Low and high reports from the last scale to the first, as the plan shows them.
PLAN = ["個人的責任－低得点（5～10）", "緊張の制御－高得点（25～30）", "確信－低得点（5～10）",
        "意欲－高得点（25～30）"]
# Where the profile line runs: each scale's chart row (twips) and its total's x.
PROFILE_ROW_Y = [1680, 2640, 3600, 4560, 5520, 6480, 7440]


def profile_x(total):
    return 2160 + 240 * total


TIMEOUT = float(os.environ.get("VELMO_E2E_TIMEOUT", "15"))


class Failure(Exception):
    pass


def say(text):
    print(text, flush=True)


# X tools print window titles in the locale's charset; read them as UTF-8 whatever
# the caller's locale.
X_TOOLS_ENV = dict(os.environ, LC_ALL="C.UTF-8")


def run(*cmd):
    r = subprocess.run(cmd, capture_output=True, text=True, encoding="utf-8", env=X_TOOLS_ENV)
    if r.returncode != 0:
        raise Failure(f"{' '.join(cmd)} failed: {r.stderr.strip()}")
    return r.stdout


def wait_for(what, probe, timeout=TIMEOUT):
    """Polls probe() until it returns (True, value); fails naming what and the last value."""
    deadline = time.monotonic() + timeout
    while True:
        ok, value = probe()
        if ok:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}; last seen: {value}")
        time.sleep(0.05)


# --- reading the window manager's view -------------------------------------------

def root_windows(prop):
    out = run("xprop", "-root", "-notype", prop)
    return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out.split("#", 1)[-1])] if "#" in out else []


_windows = {}  # window -> (pid, title), once it has both
velmo_pid = None


def describe(win):
    if win not in _windows:
        out = subprocess.run(["xprop", "-id", hex(win), "-notype", "_NET_WM_PID", "_NET_WM_NAME"],
                             capture_output=True, text=True, encoding="utf-8",
                             env=X_TOOLS_ENV).stdout
        pid = re.search(r"_NET_WM_PID = (\d+)", out)
        name = re.search(r'_NET_WM_NAME = "(.*)"', out)
        # Qt sets the pid before mapping; a managed window without one is not ours.
        pid = int(pid.group(1)) if pid else 0
        if pid == velmo_pid and not name:
            return pid, f"<{hex(win)}>"  # not named yet; asked again next time
        name = name.group(1) if name else ""
        if name.endswith(TITLE_SUFFIX):
            name = name[: -len(TITLE_SUFFIX)]
        _windows[win] = (pid, name)
    return _windows[win]


def title(win):
    return describe(win)[1]


def stacking():
    """(window, title) of our program's windows from bottom to top; windows another
    test left behind do not count."""
    return [(w, title(w)) for w in root_windows("_NET_CLIENT_LIST_STACKING")
            if describe(w)[0] == velmo_pid]


def window_of(name):
    for w, t in stacking():
        if t == name:
            return w
    raise Failure(f"no window titled {name!r}; windows: {[t for _, t in stacking()]}")


def active_window():
    ws = root_windows("_NET_ACTIVE_WINDOW")
    return ws[0] if ws else 0


def client_rect(win):
    out = run("xwininfo", "-id", hex(win))
    get = lambda label: int(re.search(label + r":\s+(-?\d+)", out).group(1))
    return (get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height"))


def cardinals(win, prop):
    out = run("xprop", "-id", hex(win), "-notype", prop)
    if "=" not in out:
        return []
    return [int(v, 0) for v in out.split("=", 1)[1].replace(",", " ").split()]


def states(win):
    out = run("xprop", "-id", hex(win), "-notype", "_NET_WM_STATE")
    return set(re.findall(r"_NET_WM_STATE_\w+", out))


# --- asking the window manager, as a pager would -----------------------------------

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]


class Xlib:
    ClientMessageType = 33
    SubstructureRedirectMask = 1 << 20
    SubstructureNotifyMask = 1 << 19

    def __init__(self):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                      ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = self.x.XOpenDisplay(None)
        if not self.dpy:
            raise Failure("cannot open the display " + os.environ.get("DISPLAY", ""))
        self.root = self.x.XDefaultRootWindow(self.dpy)

    def ask(self, win, message, *data):
        ev = ClientMessage()
        ev.type = self.ClientMessageType
        ev.send_event = 1
        ev.window = win
        ev.message_type = self.x.XInternAtom(self.dpy, message.encode(), 0)
        ev.format = 32
        for i, v in enumerate(data):
            ev.data[i] = v
        self.x.XSendEvent(self.dpy, self.root, 0,
                          self.SubstructureRedirectMask | self.SubstructureNotifyMask,
                          ctypes.byref(ev))
        self.x.XFlush(self.dpy)

    def close(self):
        self.x.XCloseDisplay(self.dpy)


# --- the checks --------------------------------------------------------------------

def expect_stacking(expected, why):
    """Waits for the WM's stacking order of our windows to be expected (bottom to top)."""
    names = wait_for(f"the stacking order {expected} after {why}",
                     lambda: (lambda s: ([t for _, t in s] == expected, [t for _, t in s]))(stacking()))
    say(f"ok   stacking after {why}: {' < '.join(names)}")


def expect_active(name, why):
    w = window_of(name)
    wait_for(f"{name!r} to be the active window after {why}",
             lambda: (active_window() == w, title(active_window()) if active_window() else "none"))
    say(f"ok   {name} is active after {why}")


checked = set()

def check_window(name, size, in_taskbar):
    """Client size and centring, Motif hints and the task bar for one window."""
    w = window_of(name)
    x, y, width, height = wait_for(f"{name!r} to get its size {size}",
                                   lambda: (lambda r: (r[2:] == size, r))(client_rect(w)))
    dx = (2 * x + width) - SCREEN_W  # twice the offset of the centre: no halves
    dy = (2 * y + height) - SCREEN_H
    if abs(dx) > 4 or abs(dy) > 4:
        raise Failure(f"{name!r} is not centred: client at {x},{y} size {width}x{height} "
                      f"(centre off by {dx / 2:+.1f},{dy / 2:+.1f} px)")
    # Motif hints: functions (flag 1) without all (1), minimise (8), maximise (16),
    # close (32); decorations (flag 2) without all (1), menu (16), minimise (32),
    # maximise (64).
    hints = cardinals(w, "_MOTIF_WM_HINTS")
    if len(hints) < 3 or not hints[0] & 1:
        raise Failure(f"{name!r} has no Motif function hints: {hints}")
    if hints[1] & (1 | 8 | 16 | 32):
        raise Failure(f"{name!r} allows close, minimise or maximise: functions {hints[1]:#x}")
    if hints[0] & 2 and hints[2] & (1 | 16 | 32 | 64):
        raise Failure(f"{name!r} is decorated with window buttons: decorations {hints[2]:#x}")
    wait_for(f"{name!r} to be {'in' if in_taskbar else 'out of'} the task bar",
                    lambda: (lambda s: (("_NET_WM_STATE_SKIP_TASKBAR" in s) != in_taskbar, s))(states(w)))
    say(f"ok   {name}: client {width}x{height} at {x},{y}, centred; Motif hints without close, "
        f"minimise, maximise ({hints[0]:#x},{hints[1]:#x},{hints[2]:#x}); "
        f"{'in the task bar' if in_taskbar else 'skips the task bar'}")
    checked.add(name)


def check_close_ignored(xlib, names):
    """Asks the WM to close each window; all of them stay."""
    before = [t for _, t in stacking()]
    for name in names:
        xlib.ask(window_of(name), "_NET_CLOSE_WINDOW", 0, 2)
    time.sleep(0.7)  # a close that is acted on unmaps well within this
    after = [t for _, t in stacking()]
    if after != before:
        raise Failure(f"_NET_CLOSE_WINDOW changed the windows: {before} -> {after}")
    say(f"ok   _NET_CLOSE_WINDOW ignored by {', '.join(names)}")


def click(name, left, top, width, height, what):
    """Clicks the middle of a control given in design twips."""
    if stacking()[-1][1] != name:
        raise Failure(f"cannot click {what}: {name!r} is not on top")
    w = window_of(name)
    x, y, _, _ = client_rect(w)
    px, py = x + (left + width // 2) // 15, y + (top + height // 2) // 15
    # One connection keeps the warp before the click; --sync would hang when the
    # pointer is already there.
    run("xdotool", "mousemove", str(px), str(py), "click", "1")


def red_points(win, points):
    """Which of the client points (px) have the profile's red within one pixel."""
    # What the screen shows over the client area: a covered window shows its cover.
    x, y, w, h = client_rect(win)
    ppm = subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                          "-depth", "8", "ppm:-"], capture_output=True).stdout
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", ppm)
    if not m:
        return []
    width, height = int(m.group(1)), int(m.group(2))
    pixels = ppm[m.end():]
    found = []
    for px, py in points:
        hit = False
        for yy in range(py - 1, py + 2):
            for xx in range(px - 1, px + 2):
                if 0 <= xx < width and 0 <= yy < height:
                    i = 3 * (yy * width + xx)
                    r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
                    hit |= r > 200 and g < 80 and b < 80
        if hit:
            found.append((px, py))
    return found


def profile_line_points():
    totals = [6 * WANTED_SCORE[s] for s in SCALES]
    pts = [(profile_x(t), y) for t, y in zip(totals, PROFILE_ROW_Y)]
    # Segment middles: off every rule of the grid, so only the line can make them red.
    return [((x1 + x2) // 30, (y1 + y2) // 30) for (x1, y1), (x2, y2) in zip(pts, pts[1:])]


def road(velmo, xlib):
    order = []  # the model: titles bottom to top

    def show(name):
        if name in order:
            order.remove(name)
        order.append(name)

    def unload(name):
        order.remove(name)

    show(MENU)
    expect_stacking(order, "start")
    expect_active(MENU, "start")
    check_window(MENU, SMALL, True)

    # テスト実行: pages 6 to 1, page 1 on top.
    click(MENU, 7080, 7500, 1515, 795, "テスト実行")
    for page in range(6, 0, -1):
        show(f"KIVO{page}")
    expect_stacking(order, "テスト実行")
    expect_active("KIVO1", "テスト実行")
    for page in range(1, 7):
        check_window(f"KIVO{page}", SMALL, False)
    check_close_ignored(xlib, [MENU] + [f"KIVO{p}" for p in range(1, 7)])

    # Answer every item: frame k at 120, 840 + 1080(k-1); options 255 square.
    upper, lower = [5640, 6390, 7140, 7890, 8640], [5700, 6435, 7170, 7905, 8640]
    for page in range(1, 7):
        name = f"KIVO{page}"
        for item in range(1, 8):
            option = option_for(page, item)
            left = 120 + (upper if item <= 4 else lower)[option - 1]
            top = 840 + 1080 * (item - 1) + (480 if page == 1 and item == 3 else 420)
            click(name, left, top, 255, 255, "option")
        say(f"ok   answered page {page}: options "
            f"{''.join(str(option_for(page, k)) for k in range(1, 8))}")
        if page < 6:
            click(name, 9060, 120, 495, 375, ">")
            show(f"KIVO{page + 1}")
            expect_stacking(order, f"> on page {page}")
        else:
            click(name, 8640, 120, 915, 375, "回答終了")
            show(PROFILE)
            expect_stacking(order, "回答終了")
    expect_active(PROFILE, "回答終了")
    check_window(PROFILE, SMALL, False)
    check_close_ignored(xlib, [PROFILE])

    points = profile_line_points()
    profile = window_of(PROFILE)
    wait_for("the profile line on the profile",
             lambda: (lambda f: (len(f) == len(points), f))(red_points(profile, points)))
    say(f"ok   the profile line runs through {points}")

    # The menu to the front through the WM: it covers the profile's line.
    xlib.ask(window_of(MENU), "_NET_ACTIVE_WINDOW", 2, 0, 0)
    show(MENU)
    expect_stacking(order, "activating the menu through the WM")
    expect_active(MENU, "activating the menu through the WM")
    wait_for("the menu to cover the profile line",
             lambda: (lambda f: (not f, f))(red_points(profile, points)))
    say("ok   the menu covers the profile line")

    # The profile again: Activate draws its line.
    xlib.ask(profile, "_NET_ACTIVE_WINDOW", 2, 0, 0)
    show(PROFILE)
    expect_stacking(order, "activating the profile through the WM")
    expect_active(PROFILE, "activating the profile through the WM")
    wait_for("the profile line after activating the profile",
             lambda: (lambda f: (len(f) == len(points), f))(red_points(profile, points)))
    say("ok   the profile line is drawn again after Activate")

    # 診断報告: the reports in plan order, then the pages and the profile go.
    click(PROFILE, 1680, 7920, 1155, 495, "診断報告")
    for report in PLAN:
        show(report)
    for page in range(1, 7):
        unload(f"KIVO{page}")
    unload(PROFILE)
    expect_stacking(order, "診断報告")
    for report in PLAN:
        check_window(report, BAND, False)
    check_close_ignored(xlib, PLAN)

    # 確認 on each report from the top.
    for report in reversed(PLAN):
        click(report, 13980, 120, 1095, 375, "確認")
        unload(report)
        expect_stacking(order, f"確認 on {report}")

    # An explanation from its button, and back.
    click(MENU, 2160, 7500, 1515, 315, "意欲")
    show("意欲")
    expect_stacking(order, "the 意欲 button")
    expect_active("意欲", "the 意欲 button")
    check_window("意欲", SMALL, False)
    check_close_ignored(xlib, ["意欲"])
    click("意欲", 3300 + 1740, 7680, 1455, 555, "戻る")
    show(MENU)
    expect_stacking(order, "戻る")
    expect_active(MENU, "戻る")

    # 終了: every window goes and the program ends well.
    click(MENU, 8760, 7500, 435, 795, "終了")
    try:
        code = velmo.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure("velmo did not end after 終了")
    if code != 0:
        raise Failure(f"velmo ended with exit code {code}")
    say("ok   終了: velmo exited with code 0")
    expect_stacking([], "終了")


def main():
    if os.environ.get("VELMO_E2E") != "1":
        print("skipped: set VELMO_E2E=1 (tools/test.sh does) to run on the X display")
        return SKIP
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    if not os.environ.get("DISPLAY"):
        print("FAIL: VELMO_E2E=1 but DISPLAY is not set", file=sys.stderr)
        return 1
    for tool in ("xdotool", "xprop", "xwininfo", "import"):
        if subprocess.run(["which", tool], capture_output=True).returncode != 0:
            print(f"FAIL: {tool} is missing (bash tools/deps.sh test installs it)", file=sys.stderr)
            return 1
    started = time.monotonic()
    xlib = Xlib()
    velmo = subprocess.Popen([sys.argv[1]])
    global velmo_pid
    velmo_pid = velmo.pid
    try:
        road(velmo, xlib)
    except Failure as e:
        print(f"FAIL: {e}", file=sys.stderr)
        shot = os.path.abspath("real_binary_run-failure.png")
        if subprocess.run(["import", "-window", "root", shot], capture_output=True).returncode == 0:
            print(f"the screen at the failure: {shot}", file=sys.stderr)
        return 1
    finally:
        if velmo.poll() is None:
            velmo.kill()
            velmo.wait()
        xlib.close()
    say(f"passed: {len(checked)} windows checked in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
