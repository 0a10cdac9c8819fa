#!/usr/bin/env bash
# Installs what is missing, builds, and starts ヴェルモ.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target velmo
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "velmo: no display to open a window on; start it from a desktop session, or set DISPLAY (for example: xvfb-run -a bash tools/run.sh)." >&2
    exit 1
fi
exec build/dev/app/velmo "$@"
