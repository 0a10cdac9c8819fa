#!/usr/bin/env bash
# Installs what is missing, builds, and starts ヴェルモ: on the display there is,
# or, on a machine without one, on a VNC desktop of its own that only this
# machine can reach (connect through an SSH tunnel). Whatever it started for
# that desktop stops with the program: after 終了, on Ctrl+C, SIGTERM or SIGHUP,
# and when the program fails.
set -uo pipefail
cd "$(dirname "$0")/.."

# The build tools and X clients must read and print UTF-8 whatever the caller's
# locale; a locale that works stays.
[[ $(locale charmap 2>/dev/null) == UTF-8 ]] || export LC_ALL=C.UTF-8

bash tools/deps.sh </dev/null || exit 1

# The program alone, without the tests and their tools. The configure step is
# quiet unless it fails, and then shows what it said; the build shows its own.
configure_log=$(mktemp /tmp/velmo-configure.XXXXXX)
if ! cmake --preset release >"$configure_log" 2>&1; then
    echo "velmo: configuring the build (cmake --preset release) failed:" >&2
    sed 's/^/  /' "$configure_log" >&2
    rm -f "$configure_log"
    exit 1
fi
rm -f "$configure_log"
cmake --build --preset release --target velmo || { echo "velmo: the build failed (above)" >&2; exit 1; }
velmo=build/release/app/velmo

# Without a session bus, Qt's accessibility bridge would have one autolaunched
# (dbus-launch, where dbus-x11 is installed): a bus that outlives the program,
# written down in ~/.dbus and found again by the next program on that display.
# The program gets a bus of its own that ends with it instead.
has_session_bus() {
    [[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" || -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]]
}

has_display() { [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; }
has_display && has_session_bus && exec "$velmo" "$@"

# Qt asks whether a screen reader is on once only, when the accessibility bus
# appears on the session bus. On a bus of the program's own, that bus appears
# when a screen reader asks for it, and Orca says it is on only after asking:
# the program would stay invisible to it. There the accessibility bus is there
# for assistive programs alone, so the program answers whenever one comes.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
has_display && exec dbus-run-session -- "$velmo" "$@"

bash tools/deps.sh vnc </dev/null || exit 1

work="" xvnc_pid="" openbox_pid="" bus_pid="" app_pid=""

# Stops a child: politely, then for good after five seconds.
stop() {
    local pid=$1
    [[ -n "$pid" ]] || return 0
    kill "$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 0
}
cleanup() {
    trap '' INT TERM HUP
    # The program first, then its bus: both are this script's own children,
    # so each is gone, not only told to go, before the next one stops.
    stop "$app_pid"
    stop "$bus_pid"
    stop "$openbox_pid"
    stop "$xvnc_pid"
    [[ -n "$work" ]] && rm -rf "$work"
}
trap cleanup EXIT
for signal in INT:130 TERM:143 HUP:129; do
    # shellcheck disable=SC2064
    trap "echo; echo 'velmo: stopping'; exit ${signal#*:}" "${signal%%:*}"
done
fail() {
    echo "velmo: $1" >&2
    [[ -n "${2:-}" && -s "$2" ]] && sed 's/^/  /' "$2" >&2
    exit 1
}

work=$(mktemp -d /tmp/velmo-vnc.XXXXXX) || fail "no work folder in /tmp"
chmod 700 "$work"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# A one-time password: eight characters, all that VNC authentication reads.
password=$(LC_ALL=C tr -dc 'A-Za-z0-9' < <(head -c 512 /dev/urandom))
password=${password:0:8}
vncpasswd -f <<<"$password" >"$work/passwd"
chmod 600 "$work/passwd"

# An X cookie, so that no other account on this machine can reach the display.
# The server takes every cookie in its file; clients look theirs up by display.
cookie=$(mcookie)
export XAUTHORITY="$work/xauthority"
# Made first, private, so that xauth neither warns of a missing file nor
# writes the cookie where others could read it.
(umask 077 && : >"$XAUTHORITY")
xauth -q -f "$XAUTHORITY" add :0 MIT-MAGIC-COOKIE-1 "$cookie"

# The first free port from 5900; something listening on 127.0.0.1 answers.
port=""
for p in $(seq 5900 5999); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then port=$p; break; fi
done
[[ -n "$port" ]] || fail "no free port between 5900 and 5999 on 127.0.0.1"

exec 5>"$work/display"
# -noreset: the server would reset when its last client leaves, and turn away
# the window manager if the probe below leaves while it connects.
Xvnc -displayfd 5 -auth "$XAUTHORITY" -geometry 1280x1024 -depth 24 -nolisten tcp -noreset \
    -rfbport "$port" -interface 127.0.0.1 -localhost -UseIPv6=0 \
    -SecurityTypes VncAuth -PasswordFile "$work/passwd" \
    >"$work/xvnc.log" 2>&1 &
xvnc_pid=$!
exec 5>&-
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || fail "the VNC server did not start" "$work/xvnc.log"
display=$(head -1 "$work/display")
export DISPLAY=":$display"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"

# The window manager must own the screen before the program maps its window,
# or the first map request is lost and the desktop stays black.
XDG_CACHE_HOME="$work/cache" openbox --sm-disable >"$work/openbox.log" 2>&1 &
openbox_pid=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$openbox_pid" 2>/dev/null || break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    fail "the window manager did not start" "$work/openbox.log"

# On a session bus of its own, which the desktop's screen reader shares when it
# is started inside it; the bus ends when the program does. Started here rather
# than by dbus-run-session, which only signals its bus as it leaves and does
# not wait for it to end.
unset DBUS_SESSION_BUS_ADDRESS
exec 5>"$work/bus"
dbus-daemon --session --nofork --print-address=5 >"$work/bus.log" 2>&1 &
bus_pid=$!
exec 5>&-
for _ in $(seq 100); do
    [[ -s "$work/bus" ]] && break
    kill -0 "$bus_pid" 2>/dev/null || break
    sleep 0.1
done
[[ -s "$work/bus" ]] || fail "the program's session bus did not start" "$work/bus.log"
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
"$velmo" "$@" &
app_pid=$!

# The program's main menu window, once it is viewable.
menu_window() {
    local id
    for id in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*'); do
        [[ $(xprop -id "$id" _NET_WM_PID 2>/dev/null) == *" = $app_pid" ]] || continue
        xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && { echo "$id"; return 0; }
    done
    return 1
}
menu=""
for _ in $(seq 300); do
    menu=$(menu_window) && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
if [[ -z "$menu" ]]; then
    kill -0 "$app_pid" 2>/dev/null && fail "the program's window did not appear on $DISPLAY"
    fail "the program ended before its window appeared"
fi

host=$(hostname -f 2>/dev/null || hostname)
cat <<MSG

ヴェルモ is served over VNC on 127.0.0.1:$port of this machine only (display $DISPLAY).
Connect from your own computer:

  1. ssh -N -L $port:127.0.0.1:$port $(id -un)@$host
  2. in another terminal: vncviewer localhost::$port
     (any VNC viewer: server localhost, port $port)

  one-time password: $password

The program, the VNC server and its window manager stop when you end the
program (終了) or press Ctrl+C here.

MSG
status=0
wait "$app_pid" || status=$?
app_pid=""
((status == 0)) || echo "velmo: the program ended with status $status" >&2
exit "$status"
