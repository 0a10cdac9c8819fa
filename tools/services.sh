# Sourced by tools/test.sh and bench/run.sh: a private work folder, an X display
# with openbox, and a CUPS scheduler whose default printer is cups-pdf. Stops
# and removes only what it started, and sets back what it changed.
#
#   services_begin PREFIX    work folder /tmp/PREFIX.XXXXXX in $work, cleanup at exit
#   services_display         Xvfb + openbox; exports DISPLAY
#   services_printing        CUPS + the PDF queue as default; $pdf_dir is where pages land
#   services_fail MESSAGE    says why on stderr and returns 1
# The starts return 1, with a line on stderr, when the service did not come up.

services_name=${services_name:-velmo}
xvfb_pid="" openbox_pid="" cupsd_pid="" queue_created="" old_default=""
pdf_dir="$(getent passwd "$(id -un)" | cut -d: -f6)/PDF"
pdfs_before="" pdf_dir_created=""

services_fail() {
    echo "$services_name: $1" >&2
    return 1
}

scheduler_up() { [[ "$(lpstat -r 2>/dev/null)" == "scheduler is running" ]]; }

# Ends a process this shell started and waits until it has, so that nothing of
# it still runs when the script returns (a second run may start at once).
services_stop() {
    [[ -n "$1" ]] || return 0
    kill "$1" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}

services_cleanup() {
    services_stop "$openbox_pid"
    services_stop "$xvfb_pid"
    if scheduler_up; then
        if [[ -n "$queue_created" ]]; then
            lpadmin -x PDF 2>/dev/null
        elif [[ -n "$pdfs_before" ]]; then
            cupsenable PDF 2>/dev/null; cupsaccept PDF 2>/dev/null
        fi
        [[ -n "$old_default" && "$old_default" != "PDF" ]] && lpadmin -d "$old_default" 2>/dev/null
    fi
    services_stop "$cupsd_pid"
    # The pages printed meanwhile.
    if [[ -n "$pdfs_before" && -d "$pdf_dir" ]]; then
        comm -13 <(sort "$pdfs_before" 2>/dev/null) <(ls "$pdf_dir" | sort) |
            while read -r f; do rm -f "$pdf_dir/$f"; done
    fi
    [[ -n "$pdf_dir_created" ]] && rm -rf "$pdf_dir"
    rm -rf "$work"
}

services_begin() {
    work=$(mktemp -d "/tmp/$1.XXXXXX")
    chmod 700 "$work"
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    trap services_cleanup EXIT
}

services_display() {
    exec 5>"$work/display"
    # -noreset: an X server resets when its last client leaves, and a client
    # that connects meanwhile is turned away. The probe below (xprop) can be that
    # last client while openbox is still connecting.
    Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset -ac >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
    if [[ ! -s "$work/display" ]]; then
        cat "$work/xvfb.log" >&2
        services_fail "Xvfb did not start"
        return 1
    fi
    export DISPLAY=":$(head -1 "$work/display")"
    XDG_CACHE_HOME="$work/cache" openbox --sm-disable >"$work/openbox.log" 2>&1 &
    openbox_pid=$!
    # Up to 30 s: on a busy machine openbox has been seen to take more than 10.
    for _ in $(seq 300); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    cat "$work/openbox.log" >&2
    services_fail "openbox did not start"
}

services_printing() {
    if ! scheduler_up; then
        cupsd -f >"$work/cupsd.log" 2>&1 &
        cupsd_pid=$!
        for _ in $(seq 100); do scheduler_up && break; sleep 0.1; done
    fi
    scheduler_up || { services_fail "the CUPS scheduler did not start"; return 1; }
    old_default=$(lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p')
    if ! lpstat -p PDF >/dev/null 2>&1; then
        # lpadmin warns that drivers are deprecated; the cups-pdf queue still needs its PPD.
        lpadmin -p PDF -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd -o printer-is-shared=no \
            2> >(grep -v deprecated >&2) || { services_fail "could not create the PDF queue"; return 1; }
        queue_created=1
    fi
    [[ -d "$pdf_dir" ]] || { mkdir -p "$pdf_dir" && pdf_dir_created=1; }
    pdfs_before="$work/pdfs-before"
    ls "$pdf_dir" >"$pdfs_before"
    { cupsenable PDF && cupsaccept PDF && lpadmin -d PDF; } 2>/dev/null ||
        { services_fail "could not make PDF the default printer"; return 1; }
}
