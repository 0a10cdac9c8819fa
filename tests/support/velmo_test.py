"""What the test scripts share: whether an end-to-end script runs, waiting
for a condition, and ending the processes they started. A script finds this
module beside its own folder:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
"""

import os
import signal
import subprocess
import sys
import time

SKIP = 77  # ctest's SKIP_RETURN_CODE


def e2e_call(usage, arguments):
    """None when an end-to-end script is to run with `arguments` arguments;
    otherwise its exit status: SKIP without VELMO_E2E=1 (tools/test.sh sets it
    and starts the display), 2 with the usage on a wrong call."""
    if os.environ.get("VELMO_E2E") != "1":
        print("skipped: set VELMO_E2E=1 with an X display (tools/test.sh does)")
        return SKIP
    if len(sys.argv) != arguments + 1:
        print(usage, file=sys.stderr)
        return 2
    return None


def poll(probe, timeout, interval=0.1):
    """Calls probe() until it returns something true, and returns that; once
    the time is up, what the last call returned."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = probe()
        if value:
            return value
        time.sleep(interval)
    return probe()


def stop(proc, grace=10):
    """Ends a process started with subprocess: SIGTERM, and SIGKILL if it has
    not ended within `grace` seconds. Nothing happens to one that has ended."""
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def kill(proc):
    """Ends a process now, as after a failure: SIGKILL if it still runs."""
    if proc.poll() is None:
        proc.kill()
        proc.wait()
