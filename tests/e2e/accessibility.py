"""The accessibility side of the desktop for end-to-end tests: a private D-Bus
session with the AT-SPI registry, so that the program's accessible tree can be
read as a screen reader reads it, without touching the machine's own session.

    with AccessibilitySession(workdir) as session:
        env = session.program_env()          # for the program under test
        app = session.application("velmo")   # after it started
        session.focused(window)              # the focused control, or None

    with program_on_bus(path, "velmo-road.") as (work, session, program):
        ...                                  # killed, bus ended, folder gone after
"""

import contextlib
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from velmo_test import kill, poll, stop  # noqa: E402


class AccessibilitySession:
    def __init__(self, workdir):
        self.workdir = workdir
        self.started = []
        self.pyatspi = None

    def __enter__(self):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.started.append(bus)
        address = bus.stdout.readline().strip()
        if not address:
            raise RuntimeError("dbus-daemon gave no address")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        os.environ["XDG_RUNTIME_DIR"] = self.workdir
        os.environ["NO_AT_BRIDGE"] = "0"
        self.started.append(subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        import pyatspi  # after the bus exists: it connects on import
        self.pyatspi = pyatspi
        return self

    def __exit__(self, *exc):
        for proc in reversed(self.started):
            stop(proc)
        return False

    def program_env(self, **extra):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.update(extra)
        return env

    def application(self, name, timeout=30.0):
        # In a list: an accessible without children counts as false.
        def found():
            desktop = self.pyatspi.Registry.getDesktop(0)
            # The desktop's children are cached; an application that registers
            # while the first list is read may never show in it otherwise.
            desktop.clearCache()
            for i in range(desktop.childCount):
                child = desktop.getChildAtIndex(i)
                if child is not None and child.name == name:
                    return [child]
            return None

        child = poll(found, timeout, interval=0.2)
        if not child:
            desktop = self.pyatspi.Registry.getDesktop(0)
            seen = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
            raise RuntimeError(f"{name} did not appear on the accessibility bus "
                               f"(it holds {[c.name if c else None for c in seen]})")
        return child[0]

    def window(self, app, title):
        """The showing window of that title, or None."""
        for i in range(app.childCount):
            child = app.getChildAtIndex(i)
            if child is not None and child.name == title and \
                    child.getState().contains(self.pyatspi.STATE_SHOWING):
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

    def focused(self, window):
        """The name of the focused control inside window, or None."""
        for node in self.descendants(window):
            if node.getState().contains(self.pyatspi.STATE_FOCUSED):
                return node.name
        return None

    def checked(self, window):
        """Names of the checked radio buttons inside window."""
        return sorted(n.name for n in self.descendants(window, self.pyatspi.ROLE_RADIO_BUTTON)
                      if n.getState().contains(self.pyatspi.STATE_CHECKED))


@contextlib.contextmanager
def program_on_bus(path, prefix, env=lambda work: {}):
    """The program at `path` started on a private accessibility bus, in a work
    folder of its own; env(work) gives the variables a script adds. Afterwards
    the program is killed, the bus ended and the folder removed."""
    work = tempfile.TemporaryDirectory(prefix=prefix)
    try:
        with AccessibilitySession(work.name) as session:
            program = subprocess.Popen([path], env=session.program_env(**env(work.name)))
            try:
                yield work.name, session, program
            finally:
                kill(program)
    finally:
        work.cleanup()
