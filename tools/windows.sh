#!/usr/bin/env bash
# Builds the Windows release into build/windows/: velmo-VERSION-setup.exe and
# velmo-VERSION-windows.zip. Installs the Debian packages it needs, builds Qt
# for Windows from Debian's source once, into the cache (tools/windows/qt.sh),
# builds the host tools natively and cross-builds ヴェルモ with that Qt.
#
#   bash tools/windows.sh            the installer and the zip
#   bash tools/windows.sh --test     the same and the tests, run under Wine
#   bash tools/windows.sh --qt       Qt for Windows only; prints its prefix
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
case "$mode" in
"" | --test | --qt) ;;
*)
    echo "usage: bash tools/windows.sh [--test | --qt]" >&2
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
rm -rf "$out/probe" "$out/probe-configure.log" "$out/probe-build.log" # the probe's, from before

# step LOG COMMAND...: the command's output goes to LOG, shown only when it fails.
step() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 || { tail -n 60 "$log" >&2; say "failed: $*"; exit 1; }
}

# The host tools run here as Linux programs: the picture tool (QtSvg, which
# the Windows Qt lacks) renders the pictures and icons the Windows build takes.
step "$out/host-configure.log" cmake -S . -B "$out/host" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF
step "$out/host-build.log" cmake --build "$out/host" --target picturetool

# A build configured against another Qt (another key, another cache) starts over.
build=$out/velmo
[[ "$(cat "$build/qt-prefix" 2>/dev/null)" == "$qt" ]] || rm -rf "$build"
step "$out/configure.log" "$qt/bin/qt-cmake" -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=ON -DVELMO_HOST_PICTURETOOL="$PWD/$out/host/tools/picturetool/picturetool"
echo "$qt" >"$build/qt-prefix"
if [[ "$mode" == --test ]]; then
    step "$out/build.log" cmake --build "$build"
else
    step "$out/build.log" cmake --build "$build" --target velmo
fi
say "packaging velmo.exe $version"
bash packaging/windows/package.sh "$build/app/velmo.exe" "$version" "$out" >/dev/null
ls -l "$out/velmo-$version-setup.exe" "$out/velmo-$version-windows.zip" >&2

if [[ "$mode" == --test ]]; then
    /usr/bin/python3 tests/windows/run.py --build "$build" --setup "$out/velmo-$version-setup.exe" \
        --zip "$out/velmo-$version-windows.zip" --out "$out/test-results"
fi
