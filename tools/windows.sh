#!/usr/bin/env bash
# Builds the Windows release into build/windows/: velmo-VERSION-setup.exe and
# velmo-VERSION-windows.zip. Installs the Debian packages it needs, and builds
# Qt for Windows from Debian's source once, into the cache (tools/windows/qt.sh).
#
#   bash tools/windows.sh            the installer and the zip
#   bash tools/windows.sh --probe    the same, then the self-check under Wine
#   bash tools/windows.sh --qt       Qt for Windows only; prints its prefix
#
# Until the program itself cross-builds, the toolchain probe
# (tools/windows/probe) stands in for velmo.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
case "$mode" in
"" | --probe | --qt) ;;
*)
    echo "usage: bash tools/windows.sh [--probe | --qt]" >&2
    exit 2
    ;;
esac
# What runs here reads and prints UTF-8 whatever the caller's locale.
[[ $(locale charmap 2>/dev/null) == UTF-8 ]] || export LC_ALL=C.UTF-8
say() { echo "velmo windows: $*" >&2; }

bash tools/deps.sh windows </dev/null
qt=$(bash tools/windows/qt.sh | tail -1)
if [[ "$mode" == --qt ]]; then
    echo "$qt"
    exit 0
fi

out=build/windows
version=$(sed -n 's/^project(velmo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
mkdir -p "$out"
# A build configured against another Qt (another key, another cache) starts over.
[[ "$(cat "$out/probe/qt-prefix" 2>/dev/null)" == "$qt" ]] || rm -rf "$out/probe"
"$qt/bin/qt-cmake" -S tools/windows/probe -B "$out/probe" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELMO_VERSION="$version" >"$out/probe-configure.log" 2>&1 ||
    { cat "$out/probe-configure.log" >&2; say "configuring the probe failed"; exit 1; }
echo "$qt" >"$out/probe/qt-prefix"
cmake --build "$out/probe" >"$out/probe-build.log" 2>&1 ||
    { cat "$out/probe-build.log" >&2; say "building the probe failed"; exit 1; }
say "packaging the probe as velmo.exe $version"
bash packaging/windows/package.sh "$out/probe/velmo-probe.exe" "$version" "$out" >/dev/null
ls -l "$out/velmo-$version-setup.exe" "$out/velmo-$version-windows.zip" >&2

if [[ "$mode" == --probe ]]; then
    python3 tools/windows/selfcheck.py "$out/velmo-$version-setup.exe" "$out/velmo-$version-windows.zip" \
        "$out/selfcheck"
fi
