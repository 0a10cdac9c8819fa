#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer build, starts the
# services the tests need (an X display with openbox, a CUPS server whose default
# printer is cups-pdf), runs the whole suite in both builds, and stops only what
# it started. VELMO_TEST_PRESETS="dev" runs one build only (default: "dev asan").
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# What the suite starts reads and prints UTF-8 whatever the caller's locale;
# the tests themselves set the locale they test under.
[[ $(locale charmap 2>/dev/null) == UTF-8 ]] || export LC_ALL=C.UTF-8
bash tools/deps.sh test </dev/null || exit 1

status=0
# The C++ code is clang-formatted: a file that is not fails the run, named.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "== format =="
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror || status=1
fi

services_name="velmo tests"
source tools/services.sh
services_begin velmo-test
services_display || exit 1
services_printing || exit 1

# A test whose only fault was LeakSanitizer's tracer crashing at exit ran no leak
# check, and one whose window manager died of its own X error lost its desktop:
# each runs once more, said as such. Any other failure stands.
run_not_faults_again() {
    local preset=$1 junit=$2 crashed=() wm=() failed=() kind name
    while read -r kind name; do
        case $kind in
        crashed) crashed+=("$name") ;;
        wm) wm+=("$name") ;;
        *) failed+=("$name") ;;
        esac
    done < <(python3 tools/sanitizer_retry.py "$junit")
    ((${#crashed[@]} + ${#wm[@]})) || return 1
    if ((${#crashed[@]})); then
        echo "velmo tests: LeakSanitizer's own tracer crashed at exit in: ${crashed[*]}"
        echo "velmo tests: their leak check never ran (not a leak); running them once more"
    fi
    if ((${#wm[@]})); then
        echo "velmo tests: the window manager died of an X error of its own during: ${wm[*]}"
        echo "velmo tests: the test lost its desktop (see the window manager's log above); running it once more"
    fi
    local again=("${crashed[@]}" "${wm[@]}") pattern
    pattern="^($(IFS='|'; echo "${again[*]}"))\$"
    dbus-run-session -- ctest --preset "$preset" -R "$pattern" || return 1
    ((${#failed[@]} == 0))
}

export VELMO_E2E=1 VELMO_CUPS_PDF_DIR="$pdf_dir"
# The tests run on a session bus of their own that ends with them: without
# one, the first program to look for a screen reader would have a bus
# autolaunched (where dbus-x11 is installed) that outlives the suite and is
# noted in ~/.dbus for the next run to find.
unset DBUS_SESSION_BUS_ADDRESS
# The accessibility bus keeps what a screen reader turns on in the account's
# settings: the tests would write the caller's desktop settings, and read
# what an earlier run left there. They start from the defaults instead.
export GSETTINGS_BACKEND=memory
dbus_notes="$HOME/.dbus/session-bus"
notes_before=$(ls -l --full-time "$dbus_notes" 2>/dev/null)
for preset in ${VELMO_TEST_PRESETS:-dev asan}; do
    echo "== $preset build =="
    if cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset"; then
        junit="$root/build/$preset/test-results.xml"
        if ! dbus-run-session -- ctest --preset "$preset" --output-junit "$junit"; then
            run_not_faults_again "$preset" "$junit" || status=1
        fi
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
