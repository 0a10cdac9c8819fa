#!/usr/bin/env python3
"""tools/run.sh on a machine without a display, the way a user runs it.

Each start: no DISPLAY, no LANG; the script serves the program over VNC. The
menu must be mapped on the VNC display, the VNC server must listen on
127.0.0.1 only and show the menu to a VNC client with the printed password,
and the X display must refuse a client without the cookie. The program runs on
a session bus of its own, on which a screen reader finds it. Then the script
is stopped one way per start (終了, SIGINT, SIGTERM, SIGHUP, the program
crashing), and nothing it started may be left: no process (the bus included),
no open port, no folder, no X socket, no autolaunched bus noted in ~/.dbus.

    run_script_test.py SOURCE-DIR          (exit 77: skipped)
"""

import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.abspath(sys.argv[1])
failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message, flush=True)


def descendants(pid):
    """Processes below pid, children and theirs, as {pid: command name}."""
    found = {}
    for child, name in children(pid).items():
        found[child] = name
        found.update(descendants(child))
    return found


def children(pid):
    """Processes whose parent is pid, as {pid: command name}."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1 : stat.rindex(")")]
        ppid = int(stat[stat.rindex(")") + 2 :].split()[1])
        if ppid == pid:
            found[int(entry)] = name
    return found


def environ(pid):
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            pairs = f.read().split(b"\0")
    except OSError:
        return {}
    return dict(p.decode(errors="replace").split("=", 1) for p in pairs if b"=" in p)


def processes_mentioning(text):
    """Every process whose environment or command line names text."""
    hits = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        for part in ("environ", "cmdline"):
            try:
                with open(f"/proc/{entry}/{part}", "rb") as f:
                    if text.encode() in f.read():
                        hits.append(int(entry))
                        break
            except OSError:
                pass
    return hits


def listening(host, port, family=socket.AF_INET):
    with socket.socket(family, socket.SOCK_STREAM) as s:
        s.settimeout(1)
        return s.connect_ex((host, port)) == 0


def x(command, display, xauthority, check=True):
    env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8", "DISPLAY": display,
           "XAUTHORITY": xauthority}
    result = subprocess.run(command, env=env, capture_output=True, text=True, encoding="utf-8")
    if check and result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)}: {result.stderr.strip()}")
    return result


class Start:
    """One run of tools/run.sh, up to the printed password."""

    def __init__(self):
        # Settings as on a fresh account, whatever an earlier screen reader
        # left in this one's, and none written into it.
        env = {"HOME": os.environ.get("HOME", "/root"),
               "PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "GSETTINGS_BACKEND": "memory"}
        self.log = tempfile.TemporaryFile(mode="w+")
        # As from a terminal: whoever started this test may have ignored SIGINT
        # (a background job) or SIGHUP (nohup), and a shell cannot trap a signal
        # ignored on entry.
        def as_from_a_terminal():
            for sig in (signal.SIGINT, signal.SIGHUP, signal.SIGTERM, signal.SIGQUIT):
                signal.signal(sig, signal.SIG_DFL)

        self.proc = subprocess.Popen(["bash", "tools/run.sh"], cwd=SOURCE, env=env,
                                     stdin=subprocess.DEVNULL, stdout=self.log,
                                     stderr=subprocess.STDOUT, start_new_session=True,
                                     preexec_fn=as_from_a_terminal)
        deadline = time.monotonic() + 300
        self.output = ""
        while time.monotonic() < deadline and self.proc.poll() is None:
            self.log.seek(0)
            self.output = self.log.read()
            if "one-time password:" in self.output:
                break
            time.sleep(0.2)
        if "one-time password:" not in self.output:
            raise RuntimeError("run.sh printed no password; it printed:\n" + self.output)
        self.port = int(re.search(r"on 127\.0\.0\.1:(\d+)", self.output).group(1))
        self.display = re.search(r"\(display (:\d+)\)", self.output).group(1)
        self.socket = f"/tmp/.X11-unix/X{self.display[1:]}"
        # Another X server (a test beside this one) may take the number once
        # the script has let it go: the socket is told by its inode.
        self.socket_inode = os.stat(self.socket).st_ino
        self.password = re.search(r"one-time password: (\S+)", self.output).group(1)
        started = descendants(self.proc.pid)
        self.pids = {name: pid for pid, name in started.items()}
        for name in ("Xvnc", "openbox", "velmo", "dbus-daemon"):
            if name not in self.pids:
                raise RuntimeError(f"no {name} among the script's processes: {started}")
        app_env = environ(self.pids["velmo"])
        self.bus = app_env.get("DBUS_SESSION_BUS_ADDRESS", "")
        self.xauthority = app_env.get("XAUTHORITY", "")
        self.work = os.path.dirname(self.xauthority)
        if not self.work.startswith("/tmp/velmo-vnc."):
            raise RuntimeError(f"the program's XAUTHORITY is {self.xauthority!r}")

    def menu(self):
        """The id of the program's viewable window titled ヴェルモ, or None."""
        listed = x(["xprop", "-root", "_NET_CLIENT_LIST"], self.display, self.xauthority).stdout
        for wid in re.findall(r"0x[0-9a-f]+", listed):
            pid = x(["xprop", "-id", wid, "_NET_WM_PID"], self.display, self.xauthority).stdout
            if not pid.strip().endswith(f" = {self.pids['velmo']}"):
                continue
            name = x(["xprop", "-notype", "-id", wid, "_NET_WM_NAME"], self.display,
                     self.xauthority).stdout
            state = x(["xwininfo", "-id", wid], self.display, self.xauthority).stdout
            if '= "ヴェルモ"' in name and "Map State: IsViewable" in state:
                return wid
        return None

    def finish(self, timeout=30):
        try:
            self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None
        self.log.seek(0)
        self.output = self.log.read()
        return self.proc.returncode


def check_running(start, grab):
    wid = start.menu()
    if not wid:
        fail(f"the menu is not mapped on {start.display}")
    if not listening("127.0.0.1", start.port):
        fail(f"nothing listens on 127.0.0.1:{start.port}, the printed port")
    if socket.has_ipv6 and listening("::1", start.port, socket.AF_INET6):
        fail(f"the VNC server listens on [::1]:{start.port} as well")
    refused = x(["xprop", "-root", "_NET_CLIENT_LIST"], start.display, "/dev/null", check=False)
    if refused.returncode == 0:
        fail(f"the display {start.display} let in a client without the cookie")
    elif "Authorization required" not in refused.stderr:
        fail(f"a client without the cookie failed, but not for want of it: {refused.stderr!r}")
    if grab:
        with tempfile.TemporaryDirectory() as tmp:
            passwd = os.path.join(tmp, "passwd")
            with open(passwd, "wb") as f:
                f.write(subprocess.run(["vncpasswd", "-f"], input=start.password.encode(),
                                       capture_output=True, check=True).stdout)
            frame = os.path.join(tmp, "frame.jpg")
            got = subprocess.run(["vncsnapshot", "-quiet", "-passwd", passwd, "-encodings", "raw",
                                  f"localhost::{start.port}", frame], capture_output=True,
                                 text=True, timeout=60)
            if got.returncode != 0 or not os.path.exists(frame):
                fail(f"vncsnapshot could not grab a frame: {got.stderr.strip()}")
            else:
                # The menu is white on the black root: the frame must hold both.
                mean = subprocess.run(["convert", frame, "-format", "%[fx:mean]", "info:"],
                                      capture_output=True, text=True).stdout
                print(f"  frame grabbed over VNC, mean brightness {mean}", flush=True)
                if not 0.05 < float(mean or 0) < 0.95:
                    fail(f"the VNC frame is uniform (mean brightness {mean})")


def check_screen_reader_bus(start):
    """A screen reader on the program's own session bus finds the menu, when
    it does what Orca does as it starts: ask for the accessibility bus, and
    only then say that it is on."""
    if not start.bus:
        fail("the program has no session bus of its own")
        return
    env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8", "DBUS_SESSION_BUS_ADDRESS": start.bus,
           "DISPLAY": start.display, "XAUTHORITY": start.xauthority,
           "HOME": os.environ.get("HOME", "/root")}
    look = subprocess.run([sys.executable, "-c", SCREEN_READER], env=env, capture_output=True,
                          text=True, encoding="utf-8", timeout=120)
    if look.returncode != 0:
        fail(f"a screen reader on the program's bus did not find the menu: "
             f"{(look.stdout + look.stderr).strip()[-1000:]}")
    else:
        print(f"  {look.stdout.strip()}", flush=True)


SCREEN_READER = r"""
import subprocess, sys, time
def status(method, *args):
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                    "/org/a11y/bus", "--method", "org.freedesktop.DBus.Properties." + method,
                    "org.a11y.Status", *args], check=True, capture_output=True, timeout=60)
status("Get", "IsEnabled")
time.sleep(1)  # Orca's moment between the two, long enough for the program to look
status("Set", "IsEnabled", "<true>")
import pyatspi
deadline = time.monotonic() + 60
while time.monotonic() < deadline:
    desktop = pyatspi.Registry.getDesktop(0)
    desktop.clearCache()
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.name != "velmo":
            continue
        for j in range(app.childCount):
            window = app.getChildAtIndex(j)
            if window is not None and window.name == "ヴェルモ":
                print(f"the screen reader's registry on the program's bus has velmo, "
                      f"window {window.name} ({window.getRoleName()})")
                sys.exit(0)
    time.sleep(0.5)
print("velmo or its menu never appeared on the accessibility bus")
sys.exit(1)
"""


def dbus_home_entries():
    folder = os.path.join(os.environ.get("HOME", "/root"), ".dbus", "session-bus")
    return set(os.listdir(folder)) if os.path.isdir(folder) else set()


def check_nothing_left(start, how):
    for name, pid in start.pids.items():
        try:
            with open(f"/proc/{pid}/stat") as f:
                stat = f.read()
            # Not a reused pid, and not a zombie waiting for init to collect it.
            alive = stat[stat.index("(") + 1 : stat.rindex(")")] == name[:15] and \
                stat[stat.rindex(")") + 2] != "Z"
        except (OSError, ValueError):
            alive = False
        if alive:
            fail(f"after {how}: {name} (pid {pid}) is still running")
    left = processes_mentioning(start.work)
    if left:
        fail(f"after {how}: processes still use {start.work}: {left}")
    if listening("127.0.0.1", start.port):
        fail(f"after {how}: port {start.port} is still open")
    if os.path.exists(start.work):
        fail(f"after {how}: {start.work} is left")
    try:
        if os.stat(start.socket).st_ino == start.socket_inode:
            fail(f"after {how}: the X socket {start.socket} is left")
    except FileNotFoundError:
        pass


def quit_from_menu(start):
    """Presses 終了 as a user of the keyboard does: from 意欲, where the menu
    starts, past the six other scales and テスト実行."""
    start.menu()
    x(["xdotool", "key", "--delay", "60"] + ["Tab"] * 8 + ["space"], start.display,
      start.xauthority, check=False)  # the display may close under xdotool as the program ends


STOPS = [
    ("終了", quit_from_menu, 0),
    ("SIGINT", lambda s: os.kill(s.proc.pid, signal.SIGINT), 130),
    ("SIGTERM", lambda s: os.kill(s.proc.pid, signal.SIGTERM), 143),
    ("SIGHUP", lambda s: os.kill(s.proc.pid, signal.SIGHUP), 129),
    ("a crash", lambda s: os.kill(s.pids["velmo"], signal.SIGSEGV), 128 + signal.SIGSEGV),
]


def main():
    if os.environ.get("VELMO_E2E") != "1":
        print("SKIP: starts VNC servers; runs under tools/test.sh (VELMO_E2E=1)")
        return 77
    for number, (how, stop, expected) in enumerate(STOPS):
        print(f"start {number + 1}: stopped by {how}", flush=True)
        buses_before = dbus_home_entries()
        try:
            start = Start()
        except RuntimeError as error:
            fail(f"start {number + 1}: {error}")
            continue
        try:
            check_running(start, grab=number == 0)
            if number == 0:
                check_screen_reader_bus(start)
            stop(start)
            status = start.finish()
            if status is None:
                fail(f"run.sh did not end within 30 s of {how}")
                os.killpg(start.proc.pid, signal.SIGKILL)
                start.finish()
            elif status != expected:
                fail(f"after {how} run.sh exited with {status}, not {expected}; it printed:\n"
                     + start.output[-2000:])
        finally:
            if start.proc.poll() is None:
                os.killpg(start.proc.pid, signal.SIGKILL)
                start.finish()
        check_nothing_left(start, how)
        autolaunched = dbus_home_entries() - buses_before
        if autolaunched:
            fail(f"after {how}: a session bus was autolaunched and noted in ~/.dbus: "
                 f"{sorted(autolaunched)}")
    if failures:
        print(f"{len(failures)} failure(s)")
        return 1
    print(f"PASS: {len(STOPS)} starts, each with the menu mapped; nothing left after any stop")
    return 0


if __name__ == "__main__":
    sys.exit(main())
