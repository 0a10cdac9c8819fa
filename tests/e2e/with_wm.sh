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
xvfb_pid="" wm_pid=""
cleanup() {
    [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 5>&-
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { cat "$work/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
unset XAUTHORITY
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
"$wm" >"$work/wm.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    { cat "$work/wm.log"; echo "FAIL: $wm did not start on $DISPLAY"; exit 1; }
echo "on $DISPLAY under $wm"
"$@"
