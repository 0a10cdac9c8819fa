#!/usr/bin/env bash
# The Debian package as a user gets it: built with CPack, checked by lintian and
# appstreamcli, installed with apt, started from /usr/bin under an X server of
# its own until the main menu shows, then removed again.
#
#   package_test.sh BUILD-DIR        (exit 77: skipped)
set -uo pipefail
build=$1

if [[ "${VELMO_E2E:-}" != 1 || $(id -u) -ne 0 ]]; then
    echo "SKIP: installs a package; runs as root under tools/test.sh (VELMO_E2E=1)"
    exit 77
fi
if dpkg-query -W -f='${Status}' velmo 2>/dev/null | grep -q "install ok installed"; then
    echo "SKIP: velmo is installed on this machine already; the test would replace it"
    exit 77
fi

work=$(mktemp -d /tmp/velmo-package.XXXXXX)
xvfb_pid=""
app_pid=""
installed=""
cleanup() {
    [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    [[ -n "$installed" ]] && DEBIAN_FRONTEND=noninteractive apt-get purge -y -q velmo >/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A package of its own, out of the build directory's way.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >cpack.log 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack did not make a package"; }
deb=$(ls "$work"/velmo_*.deb 2>/dev/null | head -1)
[[ -n "$deb" ]] || fail "no velmo_*.deb"

# Every tag fails, down to pedantic information. lintian keeps its temporary
# files in TMPDIR: ours goes with the work folder.
TMPDIR="$work" lintian -E -I --pedantic --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
cat "$work/lintian.log"
grep -q '^[EWIPX]: ' "$work/lintian.log" && fail "lintian reports: $(grep '^[EWIPX]: ' "$work/lintian.log" | tr '\n' ' ')"

cd "$work"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "./$(basename "$deb")" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt-get could not install the package"; }
installed=1

for f in /usr/bin/velmo /usr/share/applications/jp.velmo.velmo.desktop \
         /usr/share/metainfo/jp.velmo.velmo.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/velmo.svg \
         /usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/velmo.png; do
    [[ -f "$f" ]] || fail "the package did not install $f"
done
appstreamcli validate --no-net /usr/share/metainfo/jp.velmo.velmo.metainfo.xml ||
    fail "the installed metainfo does not validate"
grep -qx 'Name\[ja\]=ヴェルモ' /usr/share/applications/jp.velmo.velmo.desktop ||
    fail "the menu entry has no Japanese name"

# The installed program, started the way a menu starts it, on a bare X server.
exec 5>"$work/display"
# -noreset: the probes below must not reset the server while the program connects.
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
mkdir -m 700 "$work/runtime"
env -u QT_QPA_PLATFORM -u QT_SCALE_FACTOR -u LC_ALL LANG=C XDG_RUNTIME_DIR="$work/runtime" /usr/bin/velmo >"$work/velmo.log" 2>&1 &
app_pid=$!
# The menu: a viewable top-level window of class velmo titled ヴェルモ. Titles
# are read as UTF-8 whatever the caller's locale.
seen="" menu_id=""
menu_shown() {
    local id class name state
    seen=""
    for id in $(xwininfo -root -children 2>/dev/null | grep -o '^ *0x[0-9a-f]*'); do
        class=$(LC_ALL=C.UTF-8 xprop -notype -id "$id" WM_CLASS 2>/dev/null)
        [[ $class == *'"velmo"'* ]] || continue
        name=$(LC_ALL=C.UTF-8 xprop -notype -id "$id" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME = //p')
        state=$(xwininfo -id "$id" 2>/dev/null | sed -n 's/^ *Map State: //p')
        seen+=" $id $name $state;"
        [[ $name == '"ヴェルモ"' && $state == IsViewable ]] && { menu_id=$id; return 0; }
    done
    return 1
}
shown=""
for _ in $(seq 300); do
    menu_shown && { shown=1; break; }
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
if [[ -z "$shown" ]]; then
    cat "$work/velmo.log" >&2
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended before its menu was shown"
    fail "no viewable window of class velmo titled ヴェルモ; windows of class velmo:${seen:- none}"
fi
# Our icon, not the window manager's generic one.
icons=$(xprop -id "$menu_id" _NET_WM_ICON 2>/dev/null | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
for size in 16 24 32 48 64; do
    [[ $icons == *"Icon ($size x $size)"* ]] || fail "the menu's window icon has no $size x $size: ${icons:-nothing}"
done
echo "PASS: installed, started, main menu shown; the package is removed again"
