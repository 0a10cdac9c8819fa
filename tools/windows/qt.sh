#!/usr/bin/env bash
# Builds a static Qt for Windows from Debian's own qt6-base source with Debian's
# MinGW-w64, once per Qt version and recipe, into the cache, and prints its
# prefix on the last line. A tree without its stamp is never used.
#
#   bash tools/windows/qt.sh            build if needed, print the prefix
#   VELMO_JOBS=N                        parallel jobs (default: all cores)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/velmo
jobs=${VELMO_JOBS:-$(nproc)}
say() { echo "velmo windows: $*" >&2; }

# Debian's Qt runs moc, rcc and uic for the cross build, so the source is that
# version exactly, Debian's patches included.
deb_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
qt_version=${deb_version%%[+~-]*}

flags=(
    -G Ninja
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=OFF
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++
    -DQT_HOST_PATH=/usr
    -DQt6HostInfo_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    # Debian's source drops src/3rdparty/wintab.
    -DFEATURE_tabletevent=OFF
    # With OpenGL off, 6.4.2's qwindowswindow.cpp does not compile.
    -DINPUT_opengl=dynamic
    # Only what the program uses: no SQL, network, D-Bus, XML or Concurrent.
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_vulkan=OFF -DFEATURE_gif=OFF
    # Direct2D stays on: it gates Gui's DirectWrite font engine, which the
    # windows platform plugin and the print engine use. Only its plugin is off.
    -DFEATURE_direct2d1_1=OFF
    -DFEATURE_printsupport=ON -DFEATURE_testlib=ON -DFEATURE_widgets=ON
    -DFEATURE_style_windowsvista=ON -DFEATURE_jpeg=ON -DFEATURE_png=ON
    -DFEATURE_freetype=ON -DFEATURE_harfbuzz=ON -DFEATURE_pcre2=ON
    # Qt's bundled copies, never a library of the Linux host.
    -DFEATURE_pkg_config=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_zstd=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_textmarkdownreader=OFF
)

qt_recipe() {
    local src=$1 build=$2 prefix=$3
    cmake -S "$src" -B "$build" "${flags[@]}" \
        -DCMAKE_TOOLCHAIN_FILE="$prefix/velmo/mingw-w64.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" &&
        cmake --build "$build" --parallel "$jobs" &&
        cmake --install "$build"
}

# The key: Qt's Debian version, the compilers' versions, the flags, the recipe
# and the toolchain file (without comments: editing them rebuilds nothing).
recipe_text() {
    echo "qt6-base $deb_version"
    dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
    printf '%s\n' "${flags[@]}"
    declare -f qt_recipe
    grep -v '^[[:space:]]*#' "$here/mingw-w64.cmake"
}
key=$(recipe_text | sha256sum | cut -c1-12)
prefix="$cache/qt-windows-$qt_version-$key"
stamp="$prefix/velmo/complete"

# The source files from the archive, through a private apt configuration: the
# machine's own deb entries (their URIs and signing keys) as deb-src, with lists
# and cache of its own, so that the system's apt setup stays as it was.
fetch_source() {
    local dest=$1 apt tmp
    apt=$(mktemp -d)
    tmp="$apt/download"
    mkdir -p "$apt/parts" "$apt/lists/partial" "$apt/cache/archives/partial" "$tmp"
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -e "$f" ]] || continue
        # Each stanza whose Types has deb, with Types set to deb-src.
        awk 'BEGIN { RS = ""; FS = "\n" }
             { keep = 0; out = ""
               for (i = 1; i <= NF; i++) {
                   line = $i
                   if (line ~ /^Types:/) {
                       if ((" " substr(line, 7) " ") ~ /[ \t]deb[ \t]/) keep = 1
                       line = "Types: deb-src"
                   }
                   out = out line "\n"
               }
               if (keep) printf "%s\n", out }' "$f"
    done >"$apt/parts/velmo.sources"
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -e "$f" ]] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f"
    done >"$apt/parts/velmo.list"
    local opts=(-q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt/parts"
                -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache")
    # As root, apt downloads as its own user, who must be able to write there.
    if [[ $(id -u) -eq 0 ]] && id _apt >/dev/null 2>&1; then
        chmod 755 "$apt"
        chown _apt "$tmp"
    fi
    local ok=1
    apt-get "${opts[@]}" update >"$apt/log" 2>&1 &&
        (cd "$tmp" && apt-get "${opts[@]}" source --download-only "qt6-base=$deb_version") >>"$apt/log" 2>&1 ||
        ok=""
    if [[ -n "$ok" ]]; then
        mkdir -p "$dest"
        mv "$tmp"/* "$dest/"
    else
        cat "$apt/log" >&2
    fi
    rm -rf "$apt"
    [[ -n "$ok" ]] || { say "could not download the qt6-base $deb_version source"; return 1; }
}

mkdir -p "$cache"
exec 9>"$cache/qt-windows.lock"
flock 9

if [[ -f "$stamp" ]]; then
    touch "$stamp"
    say "Qt $qt_version for Windows from the cache: $prefix"
    echo "$prefix"
    exit 0
fi

src_dir="$cache/src/qt6-base_$deb_version"
dsc="$src_dir/qt6-base_$deb_version.dsc"
if [[ ! -f "$dsc" ]]; then
    rm -rf "$src_dir"
    say "downloading the qt6-base $deb_version source"
    fetch_source "$src_dir"
fi

# What an interrupted build left is rebuilt from nothing; holding the lock,
# no other build is running.
rm -rf "$prefix" "$cache"/qt-build.*
work=$(mktemp -d "$cache/qt-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
# dpkg-source checks the files against the .dsc, whose own checksums apt
# checked against the archive's signed index. Files that fail are fetched anew.
if ! dpkg-source -x "$dsc" "$work/src" >"$work/unpack.log" 2>&1; then
    cat "$work/unpack.log" >&2
    rm -rf "$src_dir"
    say "the qt6-base source did not unpack; it is downloaded again next time"
    exit 1
fi
mkdir -p "$prefix/velmo"
cp "$here/mingw-w64.cmake" "$prefix/velmo/"
say "building Qt $qt_version for Windows with $jobs jobs (log: $work/build.log while it runs)"
TIMEFORMAT='%R s wall, %U s user, %S s system'
if ! { time qt_recipe "$work/src" "$work/build" "$prefix" >"$work/build.log" 2>&1; } 2>"$work/time"; then
    cp "$work/build.log" "$cache/qt-windows-failed.log"
    tail -50 "$work/build.log" >&2
    rm -rf "$prefix"
    say "the Qt build failed (whole log: $cache/qt-windows-failed.log)"
    exit 1
fi
# Qt's Japanese strings; Debian's .qm files are the same on every platform.
mkdir -p "$prefix/translations"
cp /usr/share/qt6/translations/qtbase_ja.qm "$prefix/translations/"
recipe_text >"$prefix/velmo/recipe.txt"
cp "$work/build/config.summary" "$prefix/velmo/" 2>/dev/null || true
echo "built $(date -u +%FT%TZ) with $jobs jobs on $(nproc) cores: $(cat "$work/time")" >"$prefix/velmo/built.txt"
touch "$stamp"

# Keeps the most recently used other finished build (for switching branches
# back and forth) and removes the rest, and the sources of other versions.
kept=$(ls -1t "$cache"/qt-windows-*/velmo/complete 2>/dev/null | grep -vF "$prefix/" | head -1 || true)
for d in "$cache"/qt-windows-*; do
    [[ "$d" == "$prefix" || "$d/velmo/complete" == "$kept" ]] || rm -rf "$d"
done
for d in "$cache"/src/qt6-base_*; do
    [[ "$d" == "$src_dir" ]] || rm -rf "$d"
done
say "Qt $qt_version for Windows is in $prefix"
echo "$prefix"
