#!/usr/bin/env bash
# Installs what is missing (apt-get, as root), builds the normal and the
# sanitizer build, and runs every tier: in the normal build the whole suite
# (the gate and the desktop matrix), in the sanitizer build the gate; then
# the Windows build (tools/windows.sh --test) and its tests under Wine. The
# tests start what they need themselves (X displays, window managers, session
# buses, print schedulers, Debian roots: tests/e2e/harness.py) and leave the
# machine as they found it; nothing of the caller's desktop, bus or printers
# is used. Once the packages are there it needs no root.
#
#   bash tools/test.sh                      everything
#   VELMO_TEST_PRESETS=dev bash tools/test.sh   the normal build only
#   VELMO_TEST_PRESETS=windows bash tools/test.sh   the Windows build only
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# What the suite starts reads and prints UTF-8 whatever the caller's locale;
# the tests themselves set the locale they test under.
[[ $(locale charmap 2>/dev/null) == UTF-8 ]] || export LC_ALL=C.UTF-8
bash tools/deps.sh test windows </dev/null || exit 1

status=0
# The C++ code is clang-formatted: a file that is not fails the run, named.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "== format =="
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror || status=1
fi

# Nothing of the caller's desktop: no display, no session bus, no printer
# named; the end-to-end tests get their own.
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS PRINTER LPDEST CUPS_SERVER
export VELMO_E2E=1 GSETTINGS_BACKEND=memory
work=$(mktemp -d /tmp/velmo-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
# A runtime folder of the run's own; a bus a test autolaunched would be noted
# in ~/.dbus, which the run checks afterwards.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
dbus_notes="$HOME/.dbus/session-bus"
notes_before=$(ls -l --full-time "$dbus_notes" 2>/dev/null)

for preset in ${VELMO_TEST_PRESETS:-dev asan windows}; do
    echo "== $preset build =="
    if [[ $preset == windows ]]; then
        bash tools/windows.sh --test || status=1
        continue
    fi
    tests=$preset
    [[ $preset == asan ]] && tests=gate-asan
    if cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset"; then
        ctest --preset "$tests" --output-junit "$root/build/$preset/test-results.xml" || status=1
    else
        echo "velmo tests: the $preset build failed" >&2
        status=1
    fi
done
if [[ "$(ls -l --full-time "$dbus_notes" 2>/dev/null)" != "$notes_before" ]]; then
    echo "velmo tests: a session bus was autolaunched during the run (see $dbus_notes)" >&2
    status=1
fi
exit $status
