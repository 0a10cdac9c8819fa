#!/usr/bin/python3
"""Drives the real velmo binary through a whole test on the X display with its window
manager and checks what only the window manager sees: client sizes and centring, Motif
hints without window buttons and ignored close requests, the task bar, the stacking
order after every Show and Unload, and the profile line coming back when the profile is
activated.

After every step it checks what the user feels: the program's top-most window is the
window manager's active window, and the focused control (read through AT-SPI, as a
screen reader reads it) is the first one of a fresh screen or where it was on a screen
that comes back; then a key press acts on the visible screen. Two regressions are
played with their exact totals: Return after 確認 on the first report, and a failed
print on the profile answered with Return and Space.

Usage: real_binary_run.py PATH-TO-VELMO. Skips (77) unless VELMO_E2E=1."""

import ctypes
import os
import re
import subprocess
import sys
import threading
import time

from accessibility import program_on_bus
from velmo_test import e2e_call  # tests/support, put on the path by accessibility

SCREEN_W, SCREEN_H = 1280, 1024
SMALL = (9765 // 15, 8595 // 15)    # menu, pages, profile, explanations: 651 x 573
BAND = (15240 // 15, 11115 // 15)   # band reports: 1016 x 741
MENU = "ヴェルモ"
PROFILE = "プロフィール"

# The totals of the regression: 意欲 30, 確信 6, 自己練磨 10, the rest 18. The score
# wanted on each scale's item of pages 1 to 6.
SCALES = ["意欲", "確信", "敏感さ", "緊張の制御", "信頼", "個人的責任", "自己練磨"]
WANTED_SCORES = {"意欲": [5] * 6, "確信": [1] * 6, "敏感さ": [3] * 6, "緊張の制御": [3] * 6,
                 "信頼": [3] * 6, "個人的責任": [3] * 6, "自己練磨": [1, 1, 1, 1, 3, 3]}
TOTALS = [sum(WANTED_SCORES[s]) for s in SCALES]


def forward(page, item):
    """Odd pages score item 2 forward and the rest reversed; even pages the mirror."""
    return (item == 2) == (page % 2 == 1)


def option_for(page, item):
    score = WANTED_SCORES[SCALES[item - 1]][page - 1]
    return score if forward(page, item) else 6 - score


COLUMNS = ["ほとんど", "しばしば", "時々", "まれに", "ほとんど無い"]

# Low and high reports from the last scale to the first, as the plan shows them.
PLAN = ["自己練磨－低得点（5～10）", "確信－低得点（5～10）", "意欲－高得点（25～30）"]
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


_windows = {}  # window -> (pid, title, transient for), once it has pid and title
velmo_pid = None


def describe(win):
    if win not in _windows:
        out = subprocess.run(["xprop", "-id", hex(win), "-notype", "_NET_WM_PID", "_NET_WM_NAME",
                              "WM_TRANSIENT_FOR"],
                             capture_output=True, text=True, encoding="utf-8",
                             env=X_TOOLS_ENV).stdout
        pid = re.search(r"_NET_WM_PID = (\d+)", out)
        name = re.search(r'_NET_WM_NAME = "(.*)"', out)
        owner = re.search(r"WM_TRANSIENT_FOR: window id # (0x[0-9a-f]+)", out)
        # Qt sets the pid before mapping; a managed window without one is not ours.
        pid = int(pid.group(1)) if pid else 0
        if pid == velmo_pid and not name:
            return pid, f"<{hex(win)}>", 0  # not named yet; asked again next time
        _windows[win] = (pid, name.group(1) if name else "", int(owner.group(1), 16) if owner else 0)
    return _windows[win]


def title(win):
    return describe(win)[1]


class WindowAttributes(ctypes.Structure):
    """Xlib's XWindowAttributes."""
    _fields_ = [(name, ctypes.c_int) for name in ("x", "y", "width", "height", "border_width",
                                                   "depth")] + \
        [("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("class_", ctypes.c_int),
         ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
         ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
         ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
         ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
         ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
         ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
         ("screen", ctypes.c_void_p)]


class ServerTree:
    """The stacking as the X server has it: the root's children (the window
    manager's frames) bottom to top, and the frame each window stands in. A window
    manager's own list can lag behind: xfwm4 writes _NET_CLIENT_LIST_STACKING at
    its first restack only, and may leave it stale after that."""

    def __init__(self):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                      ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                      ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                      ctypes.POINTER(ctypes.c_uint)]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        self.x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        # A window may go between two questions: its error is no failure.
        self._ignore = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(
            lambda d, e: 0)
        self.x.XSetErrorHandler(self._ignore)
        self.dpy = self.x.XOpenDisplay(None)
        if not self.dpy:
            raise Failure("cannot open the display " + os.environ.get("DISPLAY", ""))
        self.root = self.x.XDefaultRootWindow(self.dpy)

    def _query(self, win):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.dpy, win, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return None, []
        out = [children[i] for i in range(count.value)]
        if children:
            self.x.XFree(children)
        return parent.value, out

    def _viewable(self, win):
        attributes = WindowAttributes()
        if not self.x.XGetWindowAttributes(self.dpy, win, ctypes.byref(attributes)):
            return False
        return attributes.map_state == 2  # IsViewable

    def order(self, windows):
        """The viewable ones of windows, bottom to top."""
        _, frames = self._query(self.root)
        placed = []
        for w in windows:
            top = w
            for _ in range(16):
                parent, _ = self._query(top)
                if parent in (None, 0, self.root):
                    break
                top = parent
            if top in frames and self._viewable(w):
                placed.append((frames.index(top), w))
        return [w for _, w in sorted(placed)]


_tree = None


def ours():
    """Our program's managed windows, as the window manager lists them."""
    return [w for w in root_windows("_NET_CLIENT_LIST") if describe(w)[0] == velmo_pid]


def stacking():
    """(window, title) of our program's screens from bottom to top, messages left out;
    windows another test left behind do not count."""
    global _tree
    if _tree is None:
        _tree = ServerTree()
    screens = [w for w in ours() if not describe(w)[2]]
    return [(w, title(w)) for w in _tree.order(screens)]


def message_windows():
    """Our windows that belong to another (the messages), as (window, title, owner)."""
    return [(w,) + describe(w)[1:] for w in ours() if describe(w)[2]]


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


def key(name):
    """A key press as the user makes it: to whatever has the keyboard."""
    run("xdotool", "key", name)


front_checks = 0


def expect_front(name, why, focus=None):
    """The invariant after every step: our top-most screen is name, it is the window
    manager's active window, and (when given) focus is its focused control."""
    global front_checks
    wait_for(f"{name!r} on top of the program's windows after {why}",
             lambda: (lambda s: (bool(s) and s[-1][1] == name, [t for _, t in s]))(stacking()))
    w = window_of(name)
    wait_for(f"{name!r} to be the active window after {why}",
             lambda: (active_window() == w, title(active_window()) if active_window() else "none"))
    if focus is not None:
        node = wait_for(f"{name!r} on the accessibility bus", lambda: (lambda n: (n is not None, n))(
            session.window(app, name)))
        wait_for(f"the focus on {focus!r} in {name!r} after {why}",
                 lambda: (lambda f: (f == focus, f))(session.focused(node)))
    front_checks += 1
    say(f"ok   {name} in front and active after {why}" + (f", focus on {focus}" if focus else ""))


class ActivationWatch:
    """Every window the window manager makes active, with the time it did, as
    `xprop -spy` reports it; a screen reader announces each of them."""

    def __init__(self):
        self.seen = []  # (seconds since the watch began, window)
        self.start = time.monotonic()
        self.spy = subprocess.Popen(["xprop", "-root", "-spy", "_NET_ACTIVE_WINDOW"],
                                    stdout=subprocess.PIPE, text=True, env=X_TOOLS_ENV)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.spy.stdout:
            ids = [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", line)]
            self.seen.append((time.monotonic() - self.start, ids[0] if ids else 0))

    def stop(self):
        self.spy.terminate()
        self.spy.wait()
        self.reader.join(5)
        # The first line is what was active when the watch began; the property
        # is set again now and then to the same window.
        changes = []
        for t, w in self.seen[1:]:
            if w and (not changes or changes[-1][1] != w):
                changes.append((t, w))
        return changes


def new_pdfs(before):
    folder = os.environ.get("VELMO_CUPS_PDF_DIR", "")
    now = set(os.listdir(folder)) if folder and os.path.isdir(folder) else set()
    return sorted(now - before)


def pdfs_now():
    folder = os.environ.get("VELMO_CUPS_PDF_DIR", "")
    return set(os.listdir(folder)) if folder and os.path.isdir(folder) else set()


def expect_printed(before, what):
    printed = wait_for(f"a page printed by {what}",
                       lambda: (lambda n: (len(n) == 1, n))(new_pdfs(before)), timeout=30)
    say(f"ok   {what} printed one page: {printed[0]}")


def default_printer():
    out = run("lpstat", "-d")
    m = re.search(r"system default destination: (\S+)", out)
    if not m:
        raise Failure(f"no default printer: {out.strip()}")
    return m.group(1)


def client_image(win):
    x, y, w, h = client_rect(win)
    return subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                           "-depth", "8", "rgb:-"], capture_output=True).stdout


def image_difference(win, a, b):
    """Where two client images of win differ, as a box in client pixels."""
    w = client_rect(win)[2]
    row = 3 * w
    if len(a) != len(b) or len(a) % row:
        return f"images of {len(a)} and {len(b)} bytes"
    rows = [y for y in range(len(a) // row) if a[y * row:(y + 1) * row] != b[y * row:(y + 1) * row]]
    if not rows:
        return "no pixel differs now"

    def differs(x):
        return any(a[y * row + 3 * x:y * row + 3 * x + 3] != b[y * row + 3 * x:y * row + 3 * x + 3]
                   for y in rows)
    cols = [x for x in range(w) if differs(x)]
    return f"rows {rows[0]}-{rows[-1]} ({len(rows)} differ), columns {cols[0]}-{cols[-1]}"


def keep_image(win, image, name):
    """Saves a client image of win as a PNG beside the failure screenshot."""
    w = client_rect(win)[2]
    path = os.path.abspath(name)
    subprocess.run(["convert", "-size", f"{w}x{len(image) // (3 * w)}", "-depth", "8", "rgb:-",
                    path], input=image, capture_output=True)
    return path


def settled_image(win, what):
    """The client area once two looks a moment apart agree: a compositing window
    manager may still be fading out a message that has just closed over it."""
    last = [client_image(win)]

    def unchanged():
        time.sleep(0.3)
        now, before = client_image(win), last[0]
        last[0] = now
        return now == before, "still changing"
    wait_for(f"{what} to be still", unchanged)
    return last[0]


def expect_message(owner_name, why):
    """The failed print's message: over its screen, owned by it, named after the
    program, and with the keyboard."""
    owner = window_of(owner_name)
    box = wait_for(f"a message over {owner_name!r} after {why}",
                   lambda: (lambda m: (len(m) == 1, m))(message_windows()))[0]
    win, name, transient_for = box
    if transient_for != owner:
        raise Failure(f"the message belongs to {hex(transient_for)}, not to {owner_name!r}")
    if name != MENU:
        raise Failure(f"the message is titled {name!r}, not {MENU!r}")
    wait_for("the message to be the active window",
             lambda: (active_window() == win, title(active_window()) if active_window() else "none"))
    bx, by, bw, bh = client_rect(win)
    ox, oy, ow, oh = client_rect(owner)
    # Centre against centre; a window manager may place a dialog by its frame, whose
    # title bar and border lie outside the client.
    dx, dy = (bx + bw / 2) - (ox + ow / 2), (by + bh / 2) - (oy + oh / 2)
    if abs(dx) > 20 or abs(dy) > 50:
        raise Failure(f"the message is not centred over {owner_name!r}: off by "
                      f"{dx:+.1f},{dy:+.1f} px")
    say(f"ok   the message after {why} belongs to {owner_name}, is centred over it, "
        f"is titled {name} and has the keyboard")
    return win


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
    pts = [(profile_x(t), y) for t, y in zip(TOTALS, PROFILE_ROW_Y)]
    # Segment middles: off every rule of the grid, so only the line can make them red.
    return [((x1 + x2) // 30, (y1 + y2) // 30) for (x1, y1), (x2, y2) in zip(pts, pts[1:])]


def answers_of(page):
    """The answers shown on a page, read through AT-SPI: the checked options' names."""
    node = session.window(app, f"KIVO{page}")
    if node is None:
        raise Failure(f"KIVO{page} is not on the accessibility bus")
    return session.checked(node)


def expected_answers(page):
    return sorted(f"{page}ページ 問{k} {COLUMNS[option_for(page, k) - 1]}" for k in range(1, 8))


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
    expect_front(MENU, "start", focus="意欲")
    check_window(MENU, SMALL, True)

    # テスト実行: pages 6 to 1, page 1 on top; then 中止 and a fresh start. Only
    # page 1 is made active, so a screen reader announces one page.
    watch = ActivationWatch()
    click(MENU, 7080, 7500, 1515, 795, "テスト実行")
    for page in range(6, 0, -1):
        show(f"KIVO{page}")
    expect_stacking(order, "テスト実行")
    expect_front("KIVO1", "テスト実行", focus="次へ")
    time.sleep(0.5)  # for a late activation, which must not come
    activations = watch.stop()
    if [w for _, w in activations] != [window_of("KIVO1")]:
        raise Failure("テスト実行 activated " + ", ".join(f"{title(w)} at {t:.2f} s"
                                                       for t, w in activations))
    say(f"ok   テスト実行 activated KIVO1 alone, {activations[0][0]:.2f} s after the click began")
    for page in range(1, 7):
        check_window(f"KIVO{page}", SMALL, False)
    check_close_ignored(xlib, [MENU] + [f"KIVO{p}" for p in range(1, 7)])

    upper, lower = [5640, 6390, 7140, 7890, 8640], [5700, 6435, 7170, 7905, 8640]

    def answer(page, item, option):
        left = 120 + (upper if item <= 4 else lower)[option - 1]
        top = 840 + 1080 * (item - 1) + (480 if page == 1 and item == 3 else 420)
        click(f"KIVO{page}", left, top, 255, 255, "option")

    answer(1, 1, 2)
    click("KIVO1", 180, 120, 615, 435, "中止")
    show(MENU)
    expect_front(MENU, "中止", focus="テスト実行")
    click(MENU, 7080, 7500, 1515, 795, "テスト実行")
    for page in range(6, 0, -1):
        show(f"KIVO{page}")
    expect_stacking(order, "テスト実行 again")
    # Page 1 comes back rather than anew: the focus is where it was, on 中止.
    expect_front("KIVO1", "テスト実行 again", focus="中止")
    if answers_of(1):
        raise Failure(f"テスト実行 left answers on page 1: {answers_of(1)}")

    # Every item answered with the mouse; each page opens with the focus on its first button.
    for page in range(1, 7):
        name = f"KIVO{page}"
        for item in range(1, 8):
            answer(page, item, option_for(page, item))
        if answers_of(page) != expected_answers(page):
            raise Failure(f"page {page} shows {answers_of(page)}")
        say(f"ok   answered page {page}: options "
            f"{''.join(str(option_for(page, k)) for k in range(1, 8))}")
        if page < 6:
            click(name, 9060, 120, 495, 375, ">")
            show(f"KIVO{page + 1}")
            expect_stacking(order, f"> on page {page}")
            expect_front(f"KIVO{page + 1}", f"> on page {page}",
                         focus="回答終了" if page == 5 else "次へ")
        else:
            click(name, 8640, 120, 915, 375, "回答終了")
            show(PROFILE)
            expect_stacking(order, "回答終了")
    expect_front(PROFILE, "回答終了", focus="印刷")
    check_window(PROFILE, SMALL, False)
    check_close_ignored(xlib, [PROFILE])

    points = profile_line_points()
    profile = window_of(PROFILE)
    wait_for("the profile line on the profile",
             lambda: (lambda f: (len(f) == len(points), f))(red_points(profile, points)))
    say(f"ok   the profile line runs through {points}")
    pages = {p: window_of(f"KIVO{p}") for p in range(1, 7)}

    # A failed print: the message owns the keyboard, Return gives it back to the profile,
    # and Space there tries again instead of starting a test.
    printer = default_printer()
    run("cupsdisable", printer)
    try:
        key("space")
        expect_message(PROFILE, "印刷 with the printer stopped")
        key("Return")
        expect_front(PROFILE, "the message answered with Return", focus="印刷")
        key("space")
        expect_message(PROFILE, "Space on the profile")
        key("Return")
        expect_front(PROFILE, "the second message answered", focus="印刷")
    finally:
        run("cupsenable", printer)
    expect_stacking(order, "two failed prints")
    for page in range(1, 7):
        if window_of(f"KIVO{page}") != pages[page] or answers_of(page) != expected_answers(page):
            raise Failure(f"page {page} changed under the profile: {answers_of(page)}")
    say("ok   the pages under the profile kept their windows and every answer")

    # A print that works: the screen as it was, the focus on 印刷; Space prints again.
    before_image = settled_image(profile, "the profile")
    before = pdfs_now()
    key("space")
    expect_printed(before, "Space on the profile's 印刷")
    expect_front(PROFILE, "a print", focus="印刷")
    try:
        wait_for("the profile to look as before the print",
                 lambda: (client_image(profile) == before_image, "different pixels"))
    except Failure as failure:
        kept = keep_image(profile, before_image, "real_binary_run-before.png")
        raise Failure(f"{failure}: "
                      f"{image_difference(profile, before_image, client_image(profile))}; "
                      f"the profile before the print: {kept}") from None
    say("ok   the profile looks exactly as before the print")
    before = pdfs_now()
    key("space")
    expect_printed(before, "a second Space")
    expect_front(PROFILE, "the second print", focus="印刷")
    expect_stacking(order, "two prints")

    # The menu to the front through the WM: it covers the profile's line.
    xlib.ask(window_of(MENU), "_NET_ACTIVE_WINDOW", 2, 0, 0)
    show(MENU)
    expect_stacking(order, "activating the menu through the WM")
    expect_front(MENU, "activating the menu through the WM", focus="テスト実行")
    wait_for("the menu to cover the profile line",
             lambda: (lambda f: (not f, f))(red_points(profile, points)))
    say("ok   the menu covers the profile line")

    # The profile again: Activate draws its line.
    xlib.ask(profile, "_NET_ACTIVE_WINDOW", 2, 0, 0)
    show(PROFILE)
    expect_stacking(order, "activating the profile through the WM")
    expect_front(PROFILE, "activating the profile through the WM", focus="印刷")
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
    expect_front(PLAN[-1], "診断報告", focus="印刷")
    for report in PLAN:
        check_window(report, BAND, False)
    check_close_ignored(xlib, PLAN)

    # 確認 on the first report: the next one has the keyboard, and Return prints it
    # rather than starting a test behind the reports.
    click(PLAN[-1], 13980, 120, 1095, 375, "確認")
    unload(PLAN[-1])
    expect_stacking(order, f"確認 on {PLAN[-1]}")
    expect_front(PLAN[-2], f"確認 on {PLAN[-1]}", focus="印刷")
    before = pdfs_now()
    key("Return")
    expect_printed(before, f"Return on {PLAN[-2]}")
    expect_front(PLAN[-2], "Return", focus="印刷")
    expect_stacking(order, f"Return on {PLAN[-2]}")
    key("Tab")
    expect_front(PLAN[-2], "Tab", focus="確認")
    key("Return")
    unload(PLAN[-2])
    expect_stacking(order, f"Tab and Return on {PLAN[-2]}")
    expect_front(PLAN[-3], f"確認 by keyboard on {PLAN[-2]}", focus="印刷")
    click(PLAN[-3], 13980, 120, 1095, 375, "確認")
    unload(PLAN[-3])
    expect_stacking(order, f"確認 on {PLAN[-3]}")
    expect_front(MENU, "the last 確認", focus="テスト実行")

    # An explanation from its button, back, and printed.
    click(MENU, 2160, 7500, 1515, 315, "意欲")
    show("意欲")
    expect_stacking(order, "the 意欲 button")
    expect_front("意欲", "the 意欲 button", focus="戻る")
    check_window("意欲", SMALL, False)
    check_close_ignored(xlib, ["意欲"])
    click("意欲", 3300 + 1740, 7680, 1455, 555, "戻る")
    show(MENU)
    expect_stacking(order, "戻る")
    expect_front(MENU, "戻る", focus="意欲")
    key("space")
    show("意欲")
    expect_front("意欲", "Space on 意欲", focus="戻る")
    before = pdfs_now()
    click("意欲", 3300, 7680, 1455, 555, "印刷")
    show(MENU)
    expect_printed(before, "印刷 on 意欲")
    expect_stacking(order, "印刷 on 意欲")
    expect_front(MENU, "印刷 on 意欲", focus="意欲")
    key("space")
    show("意欲")
    expect_front("意欲", "意欲 after its print", focus="印刷")
    click("意欲", 3300 + 1740, 7680, 1455, 555, "戻る")
    show(MENU)
    expect_front(MENU, "戻る", focus="意欲")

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
    status = e2e_call(__doc__, 1)
    if status is not None:
        return status
    if not os.environ.get("DISPLAY"):
        print("FAIL: VELMO_E2E=1 but DISPLAY is not set", file=sys.stderr)
        return 1
    for tool in ("xdotool", "xprop", "xwininfo", "import", "lpstat", "cupsdisable"):
        if subprocess.run(["which", tool], capture_output=True).returncode != 0:
            print(f"FAIL: {tool} is missing (bash tools/deps.sh test installs it)", file=sys.stderr)
            return 1
    started = time.monotonic()
    xlib = Xlib()
    global velmo_pid, session, app
    try:
        with program_on_bus(sys.argv[1], "velmo-road.") as (_, session, velmo):
            velmo_pid = velmo.pid
            try:
                app = session.application("velmo")
                road(velmo, xlib)
            except Failure as e:
                print(f"FAIL: {e}", file=sys.stderr)
                shot = os.path.abspath("real_binary_run-failure.png")
                if subprocess.run(["import", "-window", "root", shot],
                                  capture_output=True).returncode == 0:
                    print(f"the screen at the failure: {shot}", file=sys.stderr)
                return 1
    finally:
        xlib.close()
    say(f"passed: {len(checked)} windows checked, the front and the focus checked "
        f"{front_checks} times, in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
