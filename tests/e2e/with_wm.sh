#!/usr/bin/env bash
# Runs a command on an X display of its own under the named window manager, so
# that what the program does about focus and activation does not rest on one
# window manager's habits. Stops both afterwards; the command's status is its own.
#
#   with_wm.sh WINDOW-MANAGER COMMAND...        (exit 77: skipped)
set -uo pipefail
wm=$1
shift
if [[ "${VELMO_E2E:-}" != 1 ]]; then
    echo "SKIP: needs VELMO_E2E=1 (tools/test.sh sets it)"
    exit 77
fi
command -v "$wm" >/dev/null || { echo "FAIL: $wm is not installed (bash tools/deps.sh test)"; exit 1; }

work=$(mktemp -d "/tmp/velmo-$wm.XXXXXX")
xvfb_pid="" wm_pid="" session_pid=""
cleanup() {
    if [[ -n "$wm_pid" ]]; then
        kill "$wm_pid" 2>/dev/null
        for _ in $(seq 50); do kill -0 "$wm_pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$wm_pid" 2>/dev/null
    fi
    [[ -n "$session_pid" ]] && wait "$session_pid" 2>/dev/null
    # What the bus started for the window manager (xfwm4's xfconfd) saves its
    # settings into the folder as the bus goes: wait for it, or the folder
    # comes back after it is removed.
    for _ in $(seq 50); do
        env -u XDG_RUNTIME_DIR -u XDG_CACHE_HOME -u XDG_CONFIG_HOME \
            grep -qsF "$work" /proc/[0-9]*/environ || break
        sleep 0.1
    done
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

exec 5>"$work/display"
# -noreset: see tools/services.sh; the probe for the window manager below would
# otherwise now and then turn the window manager away.
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 5>&-
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { cat "$work/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
unset XAUTHORITY
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
# Each as a desktop starts it: mutter as the X11 window manager of a GNOME
# session, xfwm4 with its compositor as Xfce has it. Every one gets a session
# bus of its own (mutter needs one, xfwm4 asks it for its settings) that ends
# with it; stopped itself, dbus-run-session would leave the bus and the window
# manager behind, so the window manager is stopped and the bus ends after it.
case "$wm" in
mutter) args=(--x11 --replace --sm-disable) ;;
openbox) args=(--sm-disable) ;;
*) args=() ;;
esac
export GSETTINGS_BACKEND=memory
# metacity and xfwm4 are GTK programs: GTK's accessibility bridge would start
# an accessibility bus of the window manager's own and name it on the root
# window (AT_SPI_BUS), where the program under test could find it instead of
# the test's.
dbus-run-session -- env NO_AT_BRIDGE=1 GTK_A11Y=none bash -c 'echo $$ >"$1" && shift && exec "$@"' wm "$work/wm.pid" \
    "$wm" "${args[@]}" >"$work/wm.log" 2>&1 &
session_pid=$!
for _ in $(seq 100); do
    [[ -s "$work/wm.pid" ]] && { wm_pid=$(<"$work/wm.pid"); break; }
    sleep 0.1
done
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    { cat "$work/wm.log"; echo "FAIL: $wm did not start on $DISPLAY"; exit 1; }
echo "on $DISPLAY under $wm"
"$@"
status=$?
# A failure may be the window manager's own: its log goes with the test's.
if ((status != 0)); then
    kill -0 "$wm_pid" 2>/dev/null || echo "$wm is no longer running"
    echo "--- $wm's log ---"
    cat "$work/wm.log"
fi
exit "$status"
