#!/usr/bin/env bash
# Lays out the Windows program folder (the .exe, the IPA faces and every
# license text) and makes from it the installer and the portable zip:
#
#   bash packaging/windows/package.sh EXE VERSION OUT-DIR
#     -> OUT-DIR/velmo-VERSION-setup.exe, OUT-DIR/velmo-VERSION-windows.zip
#
# Both come out byte for byte the same from the same inputs: every file gets
# the time SOURCE_DATE_EPOCH (default: the last commit's), in a fixed order.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
exe=$1 version=$2 out=$3
[[ "$version" =~ ^[0-9]+(\.[0-9]+){0,3}$ ]] || { echo "package.sh: a version is 1 to 4 numbers: $version" >&2; exit 1; }
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$repo" log -1 --format=%ct 2>/dev/null || echo 1767225600)}
# strip stamps the .exe with SOURCE_DATE_EPOCH instead of the time of day.
export SOURCE_DATE_EPOCH=$epoch TZ=UTC LC_ALL=C.UTF-8

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
name="velmo-$version-windows"
stage="$tmp/$name"
mkdir -p "$stage/fonts" "$stage/licenses" "$out"
out=$(cd "$out" && pwd)

x86_64-w64-mingw32-strip -o "$stage/velmo.exe" "$exe"
# The faces the program registers for itself where Windows lacks the ones the
# designs name, with the license they come under.
cp /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf /usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf \
   /usr/share/fonts/opentype/ipafont-mincho/ipam.ttf /usr/share/fonts/opentype/ipafont-mincho/ipamp.ttf "$stage/fonts/"
cp /usr/share/doc/fonts-ipafont-gothic/copyright "$stage/fonts/IPA_Font_License.txt"
cp /usr/share/doc/fonts-ipafont-gothic/Readme_IPAfont00303.txt "$stage/fonts/"
cp "$repo/LICENSE" "$stage/LICENSE.txt"
cp "$repo/LICENSES/GPL-3.0-or-later.txt" "$repo/LICENSES/CC-BY-SA-4.0.txt" "$stage/licenses/"
# What the .exe carries inside: Qt with its bundled libraries, the MinGW-w64
# runtime and GCC's C++ runtime.
cp /usr/share/doc/libqt6core6/copyright "$stage/licenses/qt6-base.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/licenses/mingw-w64.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licenses/gcc-mingw-w64.txt"

chmod -R u=rwX,go=rX "$stage"
find "$stage" -exec touch -h -d "@$epoch" {} +

# The portable folder: names sorted, no extra attributes (owner, Unix times).
rm -f "$out/$name.zip"
(cd "$tmp" && find "$name" -print | sort | zip -q -X -9 -@ "$out/$name.zip.part")
mv "$out/$name.zip.part" "$out/$name.zip"

# The installer's file lists: the uninstaller deletes exactly these.
lists="$tmp/lists"
mkdir "$lists"
(cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||' | sort) >"$tmp/dirs"
(cd "$stage" && find . -type f | sed 's|^\./||' | sort) >"$tmp/files"
if grep -qv '^[A-Za-z0-9._/-]*$' "$tmp/dirs" "$tmp/files"; then
    echo "package.sh: a file name the installer script cannot carry as it is" >&2
    exit 1
fi
{
    echo 'SetOutPath "$INSTDIR"'
    grep -v / "$tmp/files" | while read -r f; do echo "File \"$stage/$f\""; done
    while read -r d; do
        echo "SetOutPath \"\$INSTDIR\\${d//\//\\}\""
        grep "^$d/[^/]*$" "$tmp/files" | while read -r f; do echo "File \"$stage/$f\""; done
    done <"$tmp/dirs"
} >"$lists/install.nsh"
{
    while read -r f; do echo "Delete \"\$INSTDIR\\${f//\//\\}\""; done <"$tmp/files"
    sort -r "$tmp/dirs" | while read -r d; do echo "RMDir \"\$INSTDIR\\${d//\//\\}\""; done
} >"$lists/uninstall.nsh"

IFS=. read -r -a parts <<<"$version.0.0.0"
version4="${parts[0]}.${parts[1]}.${parts[2]}.${parts[3]}"
size_kb=$(du -sk --apparent-size "$stage" | cut -f1)
bash "$here/icon.sh" "$repo/packaging/velmo.svg" "$tmp/velmo.ico"
touch -d "@$epoch" "$tmp/velmo.ico"
setup="$out/velmo-$version-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION4="$version4" -DLISTS="$lists" \
    -DICON="$tmp/velmo.ico" -DSIZE_KB="$size_kb" -DOUTFILE="$setup.part" "$here/installer.nsi" >"$tmp/makensis.log" ||
    { cat "$tmp/makensis.log" >&2; exit 1; }
mv "$setup.part" "$setup"
echo "$setup"
echo "$out/$name.zip"
