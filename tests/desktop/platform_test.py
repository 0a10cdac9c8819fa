#!/usr/bin/python3
"""Which windowing platform the program picks on a Wayland desktop.

Starts weston with its headless backend and XWayland, as a Wayland session with
an X display beside it, and starts the program three ways:

- as a desktop starts it (XDG_SESSION_TYPE=wayland, a desktop on which Qt would
  pick Wayland): it must run on X11 through XWayland, with its menu mapped there;
- with QT_QPA_PLATFORM=wayland: the user's choice wins;
- with no X display at all: it falls back on Wayland and keeps running.

The platform is read from the plugin the process has loaded.

    platform_test.py PATH-TO-velmo        (exit 77: skipped)
"""

import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import stop, wait as poll  # noqa: E402

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message, flush=True)


def wait_for(probe, timeout=20.0):
    return poll(probe, timeout)


def plugins(pid):
    """The platform plugins mapped into the process."""
    try:
        with open(f"/proc/{pid}/maps") as f:
            return sorted(set(re.findall(r"platforms/(libq[\w-]+)\.so", f.read())))
    except OSError:
        return []


def x_windows_of(display, pid):
    """Viewable top-level X windows with the program's pid (WM_CLASS velmo)."""
    env = dict(os.environ, DISPLAY=display, LC_ALL="C.UTF-8")
    env.pop("XAUTHORITY", None)
    tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True,
                          text=True, encoding="utf-8").stdout
    found = []
    for wid in re.findall(r"^\s+(0x[0-9a-f]+) .*\(\"velmo\" \"velmo\"\)", tree, re.M):
        props = subprocess.run(["xprop", "-id", wid, "_NET_WM_PID"], env=env,
                               capture_output=True, text=True).stdout
        state = subprocess.run(["xwininfo", "-id", wid], env=env, capture_output=True,
                               text=True).stdout
        if props.strip().endswith(f"= {pid}") and "IsViewable" in state:
            found.append(wid)
    return found


def start(velmo, env, label):
    print(f"-- {label}", flush=True)
    return subprocess.Popen([velmo], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)


def stop_and_read(proc):
    stop(proc)
    return proc.stderr.read() if proc.stderr else ""


def main():
    if os.environ.get("VELMO_E2E") != "1":
        print("SKIP: starts a Wayland compositor; runs under tools/test.sh (VELMO_E2E=1)")
        return 77
    velmo = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="velmo-wayland.") as runtime:
        os.chmod(runtime, 0o700)
        log_path = os.path.join(runtime, "weston.log")
        with open(log_path, "w") as log:
            weston = subprocess.Popen(
                ["weston", "--backend=headless-backend.so", "--xwayland",
                 "--socket=wayland-velmo", "--idle-time=0"],
                env=dict(os.environ, XDG_RUNTIME_DIR=runtime), stdout=log, stderr=log)
        try:
            def x_display():
                with open(log_path) as f:
                    m = re.search(r"xserver listening on display (:\d+)", f.read())
                return m.group(1) if m else None

            display = wait_for(x_display)
            if not display or not os.path.exists(os.path.join(runtime, "wayland-velmo")):
                with open(log_path) as f:
                    print(f.read())
                fail("weston with XWayland did not start")
                return 1
            print(f"weston on wayland-velmo, XWayland on {display}", flush=True)
            base = {k: v for k, v in os.environ.items()
                    if k not in ("QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")}
            base.update(XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY="wayland-velmo",
                        XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="KDE")

            # As a Wayland desktop starts it: X11 through XWayland.
            proc = start(velmo, dict(base, DISPLAY=display), "a Wayland session with XWayland")
            windows = wait_for(lambda: x_windows_of(display, proc.pid))
            loaded = plugins(proc.pid)
            print(f"   plugins {loaded}, menu windows on {display}: {windows}")
            if "libqxcb" not in loaded or any(p.startswith("libqwayland") for p in loaded):
                fail(f"the program did not pick X11: platform plugins {loaded}")
            if not windows:
                fail(f"no menu window of the program is mapped on XWayland {display}")
            stop(proc)

            # The user names the platform: Wayland it is.
            proc = start(velmo, dict(base, DISPLAY=display, QT_QPA_PLATFORM="wayland"),
                         "QT_QPA_PLATFORM=wayland")
            loaded = wait_for(lambda: [p for p in plugins(proc.pid) if p.startswith("libqwayland")])
            time.sleep(1)  # a fixed wait: the program must still run after it
            print(f"   plugins {plugins(proc.pid)}, running: {proc.poll() is None}")
            if not loaded or "libqxcb" in plugins(proc.pid) or proc.poll() is not None:
                fail(f"QT_QPA_PLATFORM=wayland was not honoured: {plugins(proc.pid)}")
            stop(proc)

            # No X display beside the compositor: Wayland as the fallback.
            proc = start(velmo, base, "Wayland only, no X display")
            loaded = wait_for(lambda: [p for p in plugins(proc.pid) if p.startswith("libqwayland")])
            time.sleep(1)  # a fixed wait: the program must still run after it
            print(f"   plugins {plugins(proc.pid)}, running: {proc.poll() is None}")
            if not loaded or proc.poll() is not None:
                fail(f"without an X display the program did not fall back on Wayland: "
                     f"{plugins(proc.pid)}, exit {proc.poll()}: {stop_and_read(proc)}")
            stop(proc)
        finally:
            stop(weston)
    if failures:
        return 1
    print("PASS: X11 through XWayland by default, Wayland when asked for or when alone")
    return 0


if __name__ == "__main__":
    sys.exit(main())
