#!/usr/bin/env bash
# Renders the program's SVG icon into a Windows .ico with the sizes Explorer,
# the task bar and the Start menu ask for; the 256 px image is kept as PNG.
#
#   bash packaging/windows/icon.sh SVG OUT.ico
set -euo pipefail
svg=$1 out=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pngs=()
for size in 16 20 24 32 40 48 64 128; do
    rsvg-convert -w "$size" -h "$size" -o "$tmp/$size.png" "$svg"
    pngs+=("$tmp/$size.png")
done
rsvg-convert -w 256 -h 256 -o "$tmp/256.png" "$svg"
icotool -c -o "$tmp/icon.ico" "${pngs[@]}" -r "$tmp/256.png"
mv "$tmp/icon.ico" "$out"
