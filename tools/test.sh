#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer build, starts the
# services the tests need (an X display with openbox, a CUPS server whose default
# printer is cups-pdf), runs the whole suite in both builds, and stops only what
# it started. VELMO_TEST_PRESETS="dev" runs one build only (default: "dev asan").
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash tools/deps.sh test || exit 1

work=$(mktemp -d /tmp/velmo-test.XXXXXX)
chmod 700 "$work"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

xvfb_pid=""
openbox_pid=""
cupsd_pid=""
queue_created=""
old_default=""
pdf_dir="$(getent passwd "$(id -un)" | cut -d: -f6)/PDF"
pdfs_before="$work/pdfs-before"

scheduler_up() { [[ "$(lpstat -r 2>/dev/null)" == "scheduler is running" ]]; }

cleanup() {
    [[ -n "$openbox_pid" ]] && kill "$openbox_pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    if scheduler_up; then
        if [[ -n "$queue_created" ]]; then
            lpadmin -x PDF 2>/dev/null
        else
            cupsenable PDF 2>/dev/null; cupsaccept PDF 2>/dev/null
        fi
        [[ -n "$old_default" && "$old_default" != "PDF" ]] && lpadmin -d "$old_default" 2>/dev/null
    fi
    if [[ -n "$cupsd_pid" ]]; then
        kill "$cupsd_pid" 2>/dev/null
        wait "$cupsd_pid" 2>/dev/null
    fi
    # The pages our tests printed.
    if [[ -d "$pdf_dir" ]]; then
        comm -13 <(sort "$pdfs_before" 2>/dev/null) <(ls "$pdf_dir" | sort) |
            while read -r f; do rm -f "$pdf_dir/$f"; done
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# X display with a window manager.
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -ac >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
if [[ ! -s "$work/display" ]]; then echo "velmo tests: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; fi
export DISPLAY=":$(head -1 "$work/display")"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
openbox_pid=$!
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    echo "velmo tests: openbox did not start" >&2; exit 1
fi

# CUPS with cups-pdf as the default printer.
if ! scheduler_up; then
    cupsd -f >"$work/cupsd.log" 2>&1 &
    cupsd_pid=$!
    for _ in $(seq 100); do scheduler_up && break; sleep 0.1; done
fi
if ! scheduler_up; then echo "velmo tests: the CUPS scheduler did not start" >&2; exit 1; fi
old_default=$(lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p')
if ! lpstat -p PDF >/dev/null 2>&1; then
    # lpadmin warns that drivers are deprecated; the cups-pdf queue still needs its PPD.
    lpadmin -p PDF -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd -o printer-is-shared=no \
        2> >(grep -v deprecated >&2) || { echo "velmo tests: could not create the PDF queue" >&2; exit 1; }
    queue_created=1
fi
cupsenable PDF && cupsaccept PDF && lpadmin -d PDF ||
    { echo "velmo tests: could not make PDF the default printer" >&2; exit 1; }
mkdir -p "$pdf_dir"
ls "$pdf_dir" >"$pdfs_before"

export VELMO_E2E=1 VELMO_CUPS_PDF_DIR="$pdf_dir"
status=0
for preset in ${VELMO_TEST_PRESETS:-dev asan}; do
    echo "== $preset build =="
    if cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset"; then
        ctest --preset "$preset" || status=1
    else
        echo "velmo tests: the $preset build failed" >&2
        status=1
    fi
done
exit $status
