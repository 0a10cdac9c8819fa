#!/usr/bin/env bash
# Installs the Debian packages the build, the package recipe and the program
# need, and with "test" those of the test suite, with "vnc" those of serving
# the program over VNC, with "windows" those of the Windows cross build and
# its tests under Wine; several groups at once (bash tools/deps.sh test
# windows). Asks apt only when something is missing.
set -euo pipefail

# file: CPack's Debian generator reads the binary's type with it.
packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev
          libcups2-dev libxcb1-dev fonts-ipafont-mincho fonts-ipafont-gothic
          qt6-translations-l10n dpkg-dev file git dbus-daemon)
for group in "$@"; do
    case "$group" in
    test)
        packages+=(libxcb-xtest0-dev cups cups-client cups-bsd printer-driver-cups-pdf xvfb xauth x11-utils openbox xdotool
                   poppler-utils imagemagick clang-format mecab mecab-ipadic-utf8 libmecab-dev
                   dbus-daemon at-spi2-core python3-pyatspi python3-pytest
                   orca speech-dispatcher speech-dispatcher-espeak-ng speech-dispatcher-audio-plugins libao4
                   lintian appstream mmdebstrap uidmap metacity mutter xfwm4 weston xwayland qt6-wayland dbus-x11
                   libsm-dev libice-dev man-db libglib2.0-bin
                   tigervnc-standalone-server tigervnc-tools xauth vncsnapshot)
        ;;
    vnc)
        packages+=(tigervnc-standalone-server tigervnc-tools openbox xauth x11-utils)
        ;;
    windows)
        packages+=(g++-mingw-w64-x86-64-posix mingw-w64-tools perl xz-utils wine wine64 fonts-wine libcups2
                   nsis zip librsvg2-bin icoutils xvfb xauth x11-utils xdotool openbox
                   cups-daemon cups-client cups-filters ghostscript poppler-utils imagemagick)
        ;;
    *)
        echo "velmo: deps.sh knows the groups test, vnc and windows, not \"$group\"" >&2
        exit 2
        ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    if [[ $(id -u) -ne 0 ]]; then
        echo "velmo: these packages are missing and installing them needs root: ${missing[*]}" >&2
        exit 1
    fi
    # Never from the terminal: apt puts a terminal on its input into raw mode,
    # which stops a script started in the background.
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq </dev/null
    apt-get install -y -q --no-install-recommends -o Dpkg::Use-Pty=0 "${missing[@]}" </dev/null
fi
