#!/usr/bin/env bash
# Installs what is missing, builds, and starts ヴェルモ: on the display there is,
# or, on a machine without one, on a VNC desktop of its own that only this
# machine can reach (connect through an SSH tunnel). Stops what it started when
# the program ends or on Ctrl+C.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target velmo
velmo=build/dev/app/velmo

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    exec "$velmo" "$@"
fi

bash tools/deps.sh vnc
work=$(mktemp -d /tmp/velmo-vnc.XXXXXX)
chmod 700 "$work"
xvnc_pid=""
openbox_pid=""
app_pid=""
cleanup() {
    trap - EXIT INT TERM
    for pid in "$app_pid" "$openbox_pid" "$xvnc_pid"; do
        [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'echo; echo "velmo: stopping"; exit 130' INT TERM

# A one-time password: eight characters, all VNC authentication uses.
password=$(LC_ALL=C tr -dc 'A-Za-z0-9' < <(head -c 512 /dev/urandom))
password=${password:0:8}
vncpasswd -f <<<"$password" >"$work/passwd"
chmod 600 "$work/passwd"

exec 5>"$work/display"
Xvnc -displayfd 5 -geometry 1280x1024 -depth 24 -nolisten tcp \
    -interface 127.0.0.1 -localhost -SecurityTypes VncAuth -PasswordFile "$work/passwd" \
    >"$work/xvnc.log" 2>&1 &
xvnc_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
if [[ ! -s "$work/display" ]]; then
    echo "velmo: the VNC server did not start" >&2
    cat "$work/xvnc.log" >&2
    exit 1
fi
display=$(head -1 "$work/display")
export DISPLAY=":$display"
[[ -n "${XDG_RUNTIME_DIR:-}" ]] || { export XDG_RUNTIME_DIR="$work/runtime"; mkdir -m 700 "$XDG_RUNTIME_DIR"; }
port=$((5900 + display))
openbox --sm-disable >"$work/openbox.log" 2>&1 &
openbox_pid=$!

host=$(hostname -f 2>/dev/null || hostname)
cat <<MSG

ヴェルモ is served over VNC on 127.0.0.1:$port of this machine only.
Connect from your own computer:

  1. ssh -N -L $port:127.0.0.1:$port $(id -un)@$host
  2. in another terminal: vncviewer localhost::$port
     (any VNC viewer: server localhost, port $port)

  one-time password: $password

The program, the VNC server and its window manager stop when you end the
program (終了) or press Ctrl+C here.

MSG
"$velmo" "$@" &
app_pid=$!
status=0
wait "$app_pid" || status=$?
app_pid=""
exit "$status"
