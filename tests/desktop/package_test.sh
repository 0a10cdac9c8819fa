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

# lintian prints E: for errors; warnings and notes are reported, not fatal.
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
cat "$work/lintian.log"
grep -q '^E: ' "$work/lintian.log" && fail "lintian reports errors"

cd "$work"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "./$(basename "$deb")" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt-get could not install the package"; }
installed=1

for f in /usr/bin/velmo /usr/share/applications/jp.velmo.Velmo.desktop \
         /usr/share/metainfo/jp.velmo.Velmo.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/velmo.svg; do
    [[ -f "$f" ]] || fail "the package did not install $f"
done
appstreamcli validate --no-net /usr/share/metainfo/jp.velmo.Velmo.metainfo.xml ||
    fail "the installed metainfo does not validate"
grep -qx 'Name\[ja\]=ヴェルモ' /usr/share/applications/jp.velmo.Velmo.desktop ||
    fail "the menu entry has no Japanese name"

# The installed program, started the way a menu starts it, on a bare X server.
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
env -u QT_QPA_PLATFORM -u QT_SCALE_FACTOR LANG=C /usr/bin/velmo >"$work/velmo.log" 2>&1 &
app_pid=$!
shown=""
for _ in $(seq 300); do
    # The main menu's window: its title, the program's class, and mapped.
    id=$(xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "ヴェルモ": ("velmo" "velmo").*/\1/p' | head -1)
    if [[ -n "$id" ]] && xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then shown=1; break; fi
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
[[ -n "$shown" ]] || { cat "$work/velmo.log" >&2; fail "the main menu did not appear"; }
echo "PASS: installed, started, main menu shown; the package is removed again"
