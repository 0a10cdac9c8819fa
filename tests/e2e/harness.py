"""What the end-to-end tests start and read, each in one place: an X server
(Xvfb) with a window manager and, where asked, a panel; a private session bus
with the accessibility registry; the program itself; and polling. Everything
started here is stopped again, and every folder made here removed.

The tests drive the program as a user does, by real keys and clicks through
the X server, and find what to click by the controls' accessible names and
the places the accessibility tree gives them; they read the window manager's
view (work area, frames, the active window) from the X server.
"""

import contextlib
import ctypes
import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time

TIMEOUT = float(os.environ.get("VELMO_E2E_TIMEOUT", "20"))

# X tools print window titles in the locale's charset: UTF-8, whatever the caller's.
X_TOOLS_ENV = dict(os.environ, LC_ALL="C.UTF-8")


class Failure(AssertionError):
    pass


def poll(what, probe, timeout=TIMEOUT, interval=0.05):
    """Calls probe() until it returns something true and returns that; fails
    after `timeout` seconds, naming `what` and the last answer."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}; last: {value!r}")
        time.sleep(interval)


def wait(probe, timeout=TIMEOUT, interval=0.1):
    """Calls probe() until it returns something true, and returns that; once
    the time is up, what the last call returned."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = probe()
        if value:
            return value
        time.sleep(interval)
    return probe()


def stop(proc, grace=5):
    """Ends a process started here: SIGTERM, then SIGKILL after `grace` seconds."""
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class Work:
    """A folder for one test's services, removed with everything in it."""

    def __init__(self, prefix="velmo-e2e."):
        self.path = tempfile.mkdtemp(prefix=prefix)

    def sub(self, name, mode=0o700):
        path = os.path.join(self.path, name)
        os.makedirs(path, mode=mode, exist_ok=True)
        return path

    def close(self):
        shutil.rmtree(self.path, ignore_errors=True)


@contextlib.contextmanager
def started(cmd, log, **kwargs):
    """A process that runs while the block does, its output in `log`."""
    with open(log, "wb") as out:
        proc = subprocess.Popen(cmd, stdout=out, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, **kwargs)
    try:
        yield proc
    finally:
        stop(proc)


@contextlib.contextmanager
def x_server(work, size=(1280, 1024)):
    """Xvfb on a free display; yields the display name. -noreset: a server
    resets when its last client leaves and turns away one that connects
    meanwhile, which a probe below could make it do."""
    read, write = os.pipe()
    cmd = ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{size[0]}x{size[1]}x24",
           "-nolisten", "tcp", "-noreset"]
    with started(cmd, os.path.join(work.path, "xvfb.log"), pass_fds=(write,)):
        os.close(write)
        with os.fdopen(read) as answer:
            number = answer.readline().strip()
        if not number:
            raise Failure("Xvfb did not start: " + open(os.path.join(work.path, "xvfb.log")).read())
        yield ":" + number


# How each window manager is started, as its desktop starts it.
WM_ARGS = {"openbox": ["--sm-disable"], "mutter": ["--x11", "--replace", "--sm-disable"],
           "metacity": [], "xfwm4": []}


@contextlib.contextmanager
def window_manager(work, display, name):
    """The window manager on `display`, on a session bus of its own (mutter
    needs one, xfwm4 reads its settings from it), its settings in memory, and
    without GTK's accessibility bridge, whose bus the program could find
    instead of the test's."""
    env = dict(os.environ, DISPLAY=display, GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1",
               GTK_A11Y="none", XDG_RUNTIME_DIR=work.sub("wm-runtime"),
               XDG_CACHE_HOME=work.sub("wm-cache"), XDG_CONFIG_HOME=work.sub("wm-config"))
    with started(["dbus-run-session", "--", name] + WM_ARGS[name],
                 os.path.join(work.path, "wm.log"), env=env, start_new_session=True) as proc:
        x = X(display)
        poll(f"{name} to manage {display}", lambda: proc.poll() is not None or x.has_wm())
        if proc.poll() is not None:
            raise Failure(f"{name} ended: " + open(os.path.join(work.path, "wm.log")).read())
        try:
            yield proc
        finally:
            # The window manager first, so that its bus then ends with it.
            with contextlib.suppress(ProcessLookupError):
                os.killpg(proc.pid, signal.SIGTERM)
            with contextlib.suppress(subprocess.TimeoutExpired):
                proc.wait(10)


@contextlib.contextmanager
def dock(work, display, tool, edge="bottom", thickness=40):
    """A panel along one edge that reserves it, as a task bar does."""
    env = dict(os.environ, DISPLAY=display)
    with started([tool, edge, str(thickness)], os.path.join(work.path, "dock.log"), env=env) as p:
        x = X(display)
        poll("the window manager to leave the panel out of the work area",
             lambda: x.work_area() != x.screen_area())
        yield p


@contextlib.contextmanager
def accessibility_bus(work, display):
    """A private session bus with the accessibility bus launcher on `display`;
    yields the environment that puts a program on it, and has pyatspi (which
    connects as it is imported) read it."""
    runtime = work.sub("runtime")
    with started(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                 os.path.join(work.path, "bus.log"), env=dict(os.environ)):
        address = poll("the session bus's address",
                       lambda: open(os.path.join(work.path, "bus.log")).readline().strip())
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address, XDG_RUNTIME_DIR=runtime,
                   DISPLAY=display, GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="0")
        os.environ.update(DBUS_SESSION_BUS_ADDRESS=address, XDG_RUNTIME_DIR=runtime)
        with started(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                     os.path.join(work.path, "at-spi.log"), env=env):
            yield env


@contextlib.contextmanager
def print_scheduler(work):
    """A CUPS scheduler of the test's own, with its own configuration and
    spool, and one queue that is the default; every job's document is kept in
    its spool, which the environment yielded names (VELMO_PRINT_SPOOL), so
    that a test reads the page as the printer got it. The machine's printers
    are never touched. It listens on a free port of the loopback rather than
    on a private socket: the printer addresses it hands out must lead back to
    it."""
    root = work.sub("cups")
    for sub in ("etc", "spool", "spool/tmp", "cache", "state", "log"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    import socket as sockets
    with sockets.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        socket = f"localhost:{probe.getsockname()[1]}"
    with open(os.path.join(root, "etc", "cupsd.conf"), "w") as f:
        f.write(f"Listen {socket}\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                "PreserveJobFiles Yes\nPreserveJobHistory Yes\nMaxJobs 0\n"
                "DefaultPolicy open\n<Policy open>\n  <Limit All>\n    Order deny,allow\n"
                "  </Limit>\n</Policy>\n<Location />\n  Order allow,deny\n  Allow all\n"
                "</Location>\n")
    with open(os.path.join(root, "etc", "cups-files.conf"), "w") as f:
        f.write(f"ServerRoot {root}/etc\nRequestRoot {root}/spool\nTempDir {root}/spool/tmp\n"
                f"CacheDir {root}/cache\nStateDir {root}/state\nErrorLog {root}/log/error_log\n"
                f"AccessLog {root}/log/access_log\nPageLog {root}/log/page_log\n"
                "FileDevice Yes\n")
    env = dict(os.environ, CUPS_SERVER=socket)
    with started(["cupsd", "-f", "-c", f"{root}/etc/cupsd.conf", "-s",
                  f"{root}/etc/cups-files.conf"], os.path.join(root, "cupsd.log"), env=env):
        lp = lambda *cmd: subprocess.run(cmd, env=env, capture_output=True, text=True)  # noqa: E731
        poll("the print scheduler", lambda: lp("lpstat", "-r").stdout.strip() ==
             "scheduler is running")
        for cmd in (["lpadmin", "-p", PRINTER, "-E", "-v", "file:///dev/null"],
                    ["lpadmin", "-d", PRINTER]):
            r = lp(*cmd)
            if r.returncode != 0:
                raise Failure(f"{' '.join(cmd)}: {r.stderr.strip()}")
        yield {"CUPS_SERVER": socket, "VELMO_PRINT_SPOOL": os.path.join(root, "spool"),
               "VELMO_PRINTER": PRINTER}


PRINTER = "VelmoTest"


def printed_pages(spool):
    """The documents the scheduler has taken, oldest first."""
    return sorted((name for name in os.listdir(spool) if re.fullmatch(r"d\d+-\d+", name)),
                  key=lambda name: int(name[1:].split("-")[0]))


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]


class _Xlib:
    """What the X server itself says, through Xlib: the root's children in
    stacking order (a window manager's own list can lag: xfwm4 writes
    _NET_CLIENT_LIST_STACKING at its first restack only), and client messages
    to the root, as a pager sends them."""

    def __init__(self, display):
        x = self.x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                 ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        # A window may go between two questions: its error is no failure.
        self._ignore = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(
            lambda d, e: 0)
        x.XSetErrorHandler(self._ignore)
        self.dpy = x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise Failure("cannot open the display " + display)
        self.root = x.XDefaultRootWindow(self.dpy)

    def tree(self, window):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return None, []
        out = [children[i] for i in range(count.value)]
        if children:
            self.x.XFree(children)
        return parent.value, out

    def frame_of(self, window):
        """The window's ancestor that is a child of the root."""
        for _ in range(16):
            parent, _ = self.tree(window)
            if parent in (None, 0, self.root):
                return window
            window = parent
        return window

    def send(self, window, message, *data):
        ev = _ClientMessage(type=33, send_event=1, window=window, format=32,
                            message_type=self.x.XInternAtom(self.dpy, message.encode(), 0))
        for i, v in enumerate(data):
            ev.data[i] = v
        # SubstructureRedirect | SubstructureNotify, to the root: the window manager.
        self.x.XSendEvent(self.dpy, self.root, 0, (1 << 20) | (1 << 19), ctypes.byref(ev))
        self.x.XSync(self.dpy, 0)

    def close(self):
        self.x.XCloseDisplay(self.dpy)


class X:
    """The X server as the window manager and a user see it."""

    def __init__(self, display):
        self.display = display
        self.env = dict(X_TOOLS_ENV, DISPLAY=display)
        self._xlib = None

    @property
    def xlib(self):
        if self._xlib is None:
            self._xlib = _Xlib(self.display)
        return self._xlib

    def properties(self, window, *names):
        return self.run("xprop", "-id", hex(window), "-notype", *names, check=False)

    def pid(self, window):
        """The process that owns a window; asked once per window, since Qt sets
        it before the window is mapped."""
        cache = self.__dict__.setdefault("_pids", {})
        if window not in cache:
            m = re.search(r"_NET_WM_PID = (\d+)", self.properties(window, "_NET_WM_PID"))
            if not m:
                return 0
            cache[window] = int(m.group(1))
        return cache[window]

    def transient_for(self, window):
        m = re.search(r"window id # (0x[0-9a-f]+)", self.properties(window, "WM_TRANSIENT_FOR"))
        return int(m.group(1), 16) if m else 0

    def states(self, window):
        return set(re.findall(r"_NET_WM_STATE_\w+", self.properties(window, "_NET_WM_STATE")))

    def motif_hints(self, window):
        out = self.properties(window, "_MOTIF_WM_HINTS")
        return self.numbers(out) if "=" in out else []

    def stacking(self, pid):
        """The program's managed windows that are on the screen, bottom to top,
        as the server stacks their frames."""
        _, frames = self.xlib.tree(self.xlib.root)
        ours = [w for w in self.windows() if self.pid(w) == pid]
        placed = []
        for w in ours:
            frame = self.xlib.frame_of(w)
            if frame in frames and "IsViewable" in self.run("xwininfo", "-id", hex(w),
                                                             check=False):
                placed.append((frames.index(frame), w))
        return [w for _, w in sorted(placed)]

    def ask_active(self, window):
        """_NET_ACTIVE_WINDOW from a pager (source 2), as when the user picks a window."""
        self.xlib.send(window, "_NET_ACTIVE_WINDOW", 2, 0, 0)

    def ask_close(self, window):
        """_NET_CLOSE_WINDOW, as a task bar's or title bar's close sends it."""
        self.xlib.send(window, "_NET_CLOSE_WINDOW", 0, 2)

    def client_image(self, window):
        """What the screen shows over the window's client area, as RGB bytes."""
        x, y, w, h = self.client_geometry(window)
        return subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}",
                               "+repage", "-depth", "8", "rgb:-"], capture_output=True,
                              env=self.env).stdout

    def settled_image(self, window, what):
        """The client area once two looks a moment apart agree: a compositing
        window manager may still be fading out a window that has just closed."""
        last = [self.client_image(window)]

        def still():
            time.sleep(0.3)
            now, before = self.client_image(window), last[0]
            last[0] = now
            return now == before
        poll(f"{what} to be still", still)
        return last[0]

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], capture_output=True, env=self.env)

    def run(self, *cmd, check=True):
        r = subprocess.run(cmd, capture_output=True, text=True, encoding="utf-8", env=self.env)
        if check and r.returncode != 0:
            raise Failure(f"{' '.join(cmd)}: {r.stderr.strip()}")
        return r.stdout

    def root_property(self, name):
        return self.run("xprop", "-root", "-notype", name, check=False)

    def has_wm(self):
        return "window id" in self.root_property("_NET_SUPPORTING_WM_CHECK")

    def numbers(self, text):
        return [int(n, 0) for n in re.findall(r"\b(?:0x[0-9a-f]+|\d+)\b", text.split("=", 1)[-1])]

    def screen_area(self):
        out = self.run("xwininfo", "-root")
        w = int(re.search(r"Width: (\d+)", out).group(1))
        h = int(re.search(r"Height: (\d+)", out).group(1))
        return (0, 0, w, h)

    def work_area(self):
        """The first desktop's _NET_WORKAREA: x, y, width, height."""
        n = self.numbers(self.root_property("_NET_WORKAREA"))
        return tuple(n[:4]) if len(n) >= 4 else None

    def active_window(self):
        n = self.numbers(self.root_property("_NET_ACTIVE_WINDOW"))
        return n[0] if n else 0

    def windows(self):
        return self.numbers(self.root_property("_NET_CLIENT_LIST"))

    def title(self, window):
        out = self.run("xprop", "-id", hex(window), "-notype", "_NET_WM_NAME", check=False)
        m = re.search(r'_NET_WM_NAME = "(.*)"', out)
        return m.group(1) if m else None

    def window_titled(self, title):
        for w in self.windows():
            if self.title(w) == title:
                return w
        return 0

    def client_geometry(self, window):
        out = self.run("xwininfo", "-id", hex(window))
        get = lambda key: int(re.search(key + r":\s+(-?\d+)", out).group(1))  # noqa: E731
        return (get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"),
                get("Height"))

    def frame_geometry(self, window):
        """The window with its frame and title bar, from _NET_FRAME_EXTENTS."""
        x, y, w, h = self.client_geometry(window)
        out = self.run("xprop", "-id", hex(window), "-notype", "_NET_FRAME_EXTENTS", check=False)
        e = self.numbers(out) if "=" in out else [0, 0, 0, 0]
        left, right, top, bottom = (e + [0, 0, 0, 0])[:4]
        return (x - left, y - top, w + left + right, h + top + bottom)

    def key(self, *keys):
        self.run("xdotool", "key", "--delay", "60", *keys)

    def click(self, x, y):
        # The X server takes the motion and the press in order; no waiting needed.
        self.run("xdotool", "mousemove", str(x), str(y), "click", "1")


class ActivationWatch:
    """Every window the window manager makes active while it runs, as
    `xprop -spy` reports it; a screen reader announces each of them."""

    def __init__(self, x):
        self.seen = []
        self.spy = subprocess.Popen(["xprop", "-root", "-spy", "_NET_ACTIVE_WINDOW"],
                                    stdout=subprocess.PIPE, text=True, env=x.env)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.spy.stdout:
            ids = [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", line)]
            self.seen.append(ids[0] if ids else 0)

    def stop(self):
        """The windows made active, in order, each change once; the first line
        is what was active when the watch began."""
        self.spy.terminate()
        self.spy.wait()
        self.reader.join(5)
        changes = []
        for w in self.seen[1:]:
            if w and (not changes or changes[-1] != w):
                changes.append(w)
        return changes


def inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return x >= ox and y >= oy and x + w <= ox + ow and y + h <= oy + oh


class Program:
    """The program started on the test's display and bus, read through AT-SPI."""

    def __init__(self, path, x, env, work, extra_env=None, before_start=None):
        self.x = x
        self.home = work.sub(f"home-{len(os.listdir(work.path))}")
        if before_start:
            before_start(self.home)
        env = dict(env, DISPLAY=x.display, QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", HOME=self.home)
        env.pop("QT_SCALE_FACTOR", None)
        env.update(extra_env or {})
        self.log = os.path.join(work.path, "velmo.log")
        with open(self.log, "wb") as out:
            self.proc = subprocess.Popen([path], env=env, stdout=out, stderr=subprocess.STDOUT,
                                         stdin=subprocess.DEVNULL)
        import pyatspi  # after the bus exists: it connects on import
        self.atspi = pyatspi
        self.app = poll("the program on the accessibility bus", self._application)

    def _application(self):
        desktop = self.atspi.Registry.getDesktop(0)
        desktop.clearCache()
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            if child is not None and child.name == "velmo":
                return [child]  # in a list: an accessible without children is false
        return None

    def close(self):
        stop(self.proc)

    def window(self, title, dialog=False):
        """The showing window of that title, or None; with `dialog`, a message
        or dialog rather than a screen (a message is titled as the menu is)."""
        app = self.app[0]
        dialogs = (self.atspi.ROLE_ALERT, self.atspi.ROLE_DIALOG, self.atspi.ROLE_FILE_CHOOSER)
        for i in range(app.childCount):
            child = app.getChildAtIndex(i)
            if child is not None and child.name == title and \
                    child.getState().contains(self.atspi.STATE_SHOWING) and \
                    (child.getRole() in dialogs) == dialog:
                return child
        return None

    def descendants(self, node, role=None):
        out = []
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is None:
                continue
            if role is None or child.getRole() == role:
                out.append(child)
            out.extend(self.descendants(child, role))
        return out

    def control(self, title, name, dialog=False):
        """The control of that accessible name on the window of that title."""
        def find():
            window = self.window(title, dialog)
            if window is None:
                return None
            for node in self.descendants(window):
                if node.name == name:
                    return [node]
            return None
        return poll(f"「{name}」 on {title}", find)[0]

    def front(self, title):
        """Waits until the window of that title is the active window; its X id."""
        return poll(f"{title} to be the active window",
                    lambda: (w := self.x.window_titled(title)) and self.x.active_window() == w
                    and w)

    def click(self, title, name, dialog=False):
        """A real click on the middle of the named control, where the
        accessibility tree says it is on the screen."""
        node = self.control(title, name, dialog)
        box = node.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
        self.x.click(box.x + box.width // 2, box.y + box.height // 2)

    def checked(self, title):
        """Names of the checked options on the window of that title."""
        window = self.window(title)
        if window is None:
            return []
        return sorted(n.name for n in self.descendants(window, self.atspi.ROLE_RADIO_BUTTON)
                      if n.getState().contains(self.atspi.STATE_CHECKED))

    def description(self, title):
        window = self.window(title)
        return window.description if window is not None else ""

    def windows(self):
        """The titles of the program's showing windows, as a screen reader lists them."""
        app = self.app[0]
        return [c.name for c in (app.getChildAtIndex(i) for i in range(app.childCount))
                if c is not None and c.getState().contains(self.atspi.STATE_SHOWING)]

    def stacking(self):
        """The titles of the program's screens on the screen, bottom to top,
        messages and dialogs left out."""
        return [self.x.title(w) for w in self.x.stacking(self.proc.pid)
                if not self.x.transient_for(w)]

    def messages(self):
        """The program's windows that belong to another: (window, title, owner)."""
        return [(w, self.x.title(w), self.x.transient_for(w))
                for w in self.x.stacking(self.proc.pid) if self.x.transient_for(w)]

    def window_id(self, title):
        for w in self.x.stacking(self.proc.pid):
            if self.x.title(w) == title and not self.x.transient_for(w):
                return w
        raise Failure(f"no window titled {title!r}; windows: {self.stacking()}")

    def focused(self, title, dialog=False):
        window = self.window(title, dialog)
        if window is None:
            return None
        for node in self.descendants(window):
            if node.getState().contains(self.atspi.STATE_FOCUSED):
                return node.name
        return None


def run_on_desktop(argv):
    """The command line: a command on an X display of its own under a window
    manager, on a private session bus with the accessibility registry (and a
    private print scheduler with --cups); its exit status is the command's.

        harness.py [--wm mutter] [--screen 1366x768] [--cups] -- COMMAND...

    Without --wm, no X display: the scheduler alone, for an offscreen test.
    """
    import argparse
    parser = argparse.ArgumentParser(prog="harness.py")
    parser.add_argument("--wm")
    parser.add_argument("--screen", default="1280x1024")
    parser.add_argument("--cups", action="store_true")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args(argv)
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if os.environ.get("VELMO_E2E") != "1":
        print("SKIP: needs VELMO_E2E=1 (tools/test.sh sets it)")
        return 77
    size = tuple(int(n) for n in args.screen.split("x"))
    work = Work()
    try:
        with contextlib.ExitStack() as stack:
            env = dict(os.environ, XDG_RUNTIME_DIR=work.sub("runtime"))
            env.pop("DISPLAY", None)
            if args.wm:
                display = stack.enter_context(x_server(work, size))
                stack.enter_context(window_manager(work, display, args.wm))
                env = dict(stack.enter_context(accessibility_bus(work, display)), DISPLAY=display)
                print(f"on {display} under {args.wm}", flush=True)
            if args.cups:
                env.update(stack.enter_context(print_scheduler(work)))
            status = subprocess.run(command, env=env).returncode
            if status not in (0, 77) and args.wm:
                print(f"--- {args.wm}'s log ---")
                print(open(os.path.join(work.path, "wm.log"), errors="replace").read())
            return status
    finally:
        work.close()


if __name__ == "__main__":
    import sys
    sys.exit(run_on_desktop(sys.argv[1:]))
