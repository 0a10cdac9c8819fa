#!/usr/bin/env bash
# The Debian package as a user gets it, in a throwaway Debian 12 root: built
# with CPack, checked by lintian; then in a root that mmdebstrap makes for this
# run alone (from the machine's own archive): installed with apt, checked by
# adequate for missing libraries, started from /usr/bin on an X server of the
# root's own until the main menu shows with its icon, and purged, with nothing
# of it left. The machine's package database is never touched.
#
#   package_test.sh BUILD-DIR        (exit 77: skipped)
set -uo pipefail
build=$1

if [[ "${VELMO_E2E:-}" != 1 ]]; then
    echo "SKIP: builds a Debian root of its own; runs under tools/test.sh (VELMO_E2E=1)"
    exit 77
fi
if [[ $(id -u) -ne 0 ]] && ! grep -q "^$(id -un):" /etc/subuid 2>/dev/null; then
    echo "SKIP: no subordinate user ids for $(id -un) in /etc/subuid, which an unprivileged root needs"
    exit 77
fi

work=$(mktemp -d /tmp/velmo-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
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

# What runs inside the root.
cat >"$work/inside.sh" <<'INSIDE'
set -u
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
fail() { echo "FAIL: $*"; exit 1; }
apt-get install -y -q /tmp/velmo.deb >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; fail "apt-get could not install the package"; }
dpkg -L velmo | sort >/tmp/files
for f in /usr/bin/velmo /usr/share/applications/jp.velmo.velmo.desktop \
         /usr/share/metainfo/jp.velmo.velmo.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/velmo.svg \
         /usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/velmo.png; do
    [ -f "$f" ] || fail "the package did not install $f"
done
grep -qx 'Name\[ja\]=ヴェルモ' /usr/share/applications/jp.velmo.velmo.desktop ||
    fail "the menu entry has no Japanese name"
adequate velmo >/tmp/adequate.log 2>&1
[ ! -s /tmp/adequate.log ] || { cat /tmp/adequate.log; fail "adequate reports"; }

# The installed program, started the way a menu starts it, on a bare X server,
# in the C locale.
Xvfb :5 -nolisten tcp -noreset >/tmp/xvfb.log 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -S /tmp/.X11-unix/X5 ] && break; sleep 0.1; done
env -i PATH=/usr/bin:/bin HOME=/root DISPLAY=:5 LANG=C /usr/bin/velmo >/tmp/velmo.log 2>&1 &
velmo=$!
menu=""
for _ in $(seq 300); do
    menu=$(DISPLAY=:5 xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "ヴェルモ": ("velmo" "velmo").*/\1/p')
    [ -n "$menu" ] && DISPLAY=:5 xwininfo -id "$menu" | grep -q IsViewable && break
    menu=""
    sleep 0.1
done
[ -n "$menu" ] || { cat /tmp/velmo.log; fail "no viewable window of class velmo titled ヴェルモ"; }
icons=$(DISPLAY=:5 xprop -id "$menu" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
for size in 16 24 32 48 64; do
    case "$icons" in *"Icon ($size x $size)"*) ;; *) fail "the window icon has no $size x $size: $icons" ;; esac
done
kill "$velmo" "$xvfb"
wait

apt-get purge -y -q velmo >/tmp/purge.log 2>&1 || { cat /tmp/purge.log; fail "apt-get could not purge the package"; }
left=""
while read -r f; do
    [ -f "$f" ] && left="$left $f"
done </tmp/files
[ -z "$left" ] || fail "purging left$left"
dpkg -l velmo 2>/dev/null | grep -q '^ii' && fail "velmo is still installed"
echo "PASS: installed, adequate, started with its menu and icon, purged with nothing left"
INSIDE

mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1)
cp "$deb" "$work/velmo.deb"
(cd "$work" && mmdebstrap --mode=unshare --variant=apt --quiet \
    --include=xvfb,x11-utils,adequate \
    --customize-hook='copy-in velmo.deb inside.sh /tmp' \
    --customize-hook='chroot "$1" bash /tmp/inside.sh' \
    bookworm /dev/null ${mirror:+"$mirror"}) 2>&1 | tee "$work/root.log"
grep -q '^PASS: installed' "$work/root.log" || fail "the package did not pass in its root"
