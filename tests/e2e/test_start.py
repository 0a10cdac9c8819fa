"""The program started as over ssh -X or on a bare X session: a display, but
no session bus and no runtime folder. It autolaunches no bus, prints nothing,
writes nothing into the home folder or /tmp, and 終了 ends it."""

import glob
import os
import subprocess

import harness


def processes_on(display):
    """Processes whose environment names this display: what the program left.
    Only those that see this machine's files: a container or chroot beside us
    has X displays of its own, of the same names."""
    ours = os.readlink("/proc/self/ns/mnt")
    found = []
    for environ in glob.glob("/proc/[0-9]*/environ"):
        pid = environ.split("/")[2]
        try:
            if os.readlink(f"/proc/{pid}/ns/mnt") != ours:
                continue
            with open(environ, "rb") as f:
                if f"DISPLAY={display}".encode() in f.read().split(b"\0"):
                    found.append(int(pid))
        except OSError:
            pass
    return found


def test_no_session_bus_and_no_runtime_folder(x, work):
    home, tmp = work.sub("home-bare"), work.sub("tmp-bare")
    env = {"PATH": os.environ["PATH"], "HOME": home, "TMPDIR": tmp, "DISPLAY": x.display,
           "LANG": "C"}
    before = set(processes_on(x.display))
    velmo = subprocess.Popen([os.environ["VELMO"]], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    try:
        menu = harness.poll("the menu", lambda: x.window_titled("ヴェルモ"))
        harness.poll("the menu to have the keyboard", lambda: x.active_window() == menu)
        # From 意欲 past the six other scales and テスト実行 to 終了.
        x.key(*["Tab"] * 8, "space")
        assert velmo.wait(harness.TIMEOUT) == 0
    finally:
        harness.stop(velmo)
    said = velmo.stdout.read().decode()
    assert said == "", said
    assert os.listdir(home) == [] and os.listdir(tmp) == [], (os.listdir(home), os.listdir(tmp))
    left = set(processes_on(x.display)) - before - {os.getpid()}
    assert not left, [open(f"/proc/{p}/cmdline").read() for p in left]
