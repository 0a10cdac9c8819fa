"""The end-to-end tests' fixtures: one X display with its window manager (and a
panel, where asked), one private accessibility bus, and the program, for each
run of pytest. ctest runs each test file once per window manager:

    python3 -m pytest tests/e2e/test_fit.py --velmo build/dev/app/velmo --wm mutter \\
        --screen 1366x768 --dock build/dev/tests/e2e/velmo_test_dock

Without VELMO_E2E=1 (tools/test.sh sets it) every test is skipped, with ctest's
exit status for a skip (77).
"""

import os

import pytest

import harness

SKIP = 77


def pytest_addoption(parser):
    parser.addoption("--velmo", help="the program under test")
    parser.addoption("--wm", default="openbox", help="the window manager")
    parser.addoption("--screen", default="1280x1024", help="the X screen's size")
    parser.addoption("--dock", help="the panel tool; with it a 40 px panel reserves the bottom")
    parser.addoption("--source", help="the source tree, for the texts a screen reader reads")


def pytest_configure(config):
    if os.environ.get("VELMO_E2E") != "1":
        pytest.exit("skipped: needs VELMO_E2E=1 (tools/test.sh sets it)", returncode=SKIP)


@pytest.fixture(scope="session")
def work():
    folder = harness.Work()
    yield folder
    folder.close()


@pytest.fixture(scope="session")
def x(request, work):
    """The X server with the window manager, and the panel where asked."""
    size = tuple(int(n) for n in request.config.getoption("--screen").split("x"))
    wm = request.config.getoption("--wm")
    with harness.x_server(work, size) as display:
        with harness.window_manager(work, display, wm):
            tool = request.config.getoption("--dock")
            if tool:
                with harness.dock(work, display, tool):
                    yield harness.X(display)
            else:
                yield harness.X(display)


@pytest.fixture(scope="session")
def bus(work, x):
    with harness.accessibility_bus(work, x.display) as env:
        yield env


@pytest.fixture(scope="session")
def cups(work):
    """The test's own print scheduler; its default queue keeps every page."""
    with harness.print_scheduler(work) as env:
        yield env


@pytest.fixture
def velmo(request, work, x, bus, cups):
    program = harness.Program(request.config.getoption("--velmo"), x, dict(bus, **cups), work)
    yield program
    program.close()
