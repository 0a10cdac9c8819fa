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
import os
import re
import shutil
import signal
import subprocess
import tempfile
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


class X:
    """The X server as the window manager and a user see it."""

    def __init__(self, display):
        self.display = display
        self.env = dict(X_TOOLS_ENV, DISPLAY=display)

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


def inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return x >= ox and y >= oy and x + w <= ox + ow and y + h <= oy + oh


class Program:
    """The program started on the test's display and bus, read through AT-SPI."""

    def __init__(self, path, x, env, work, extra_env=None):
        self.x = x
        env = dict(env, DISPLAY=x.display, QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", HOME=work.sub("home"))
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

    def focused(self, title, dialog=False):
        window = self.window(title, dialog)
        if window is None:
            return None
        for node in self.descendants(window):
            if node.getState().contains(self.atspi.STATE_FOCUSED):
                return node.name
        return None
