#!/usr/bin/env bash
# Builds the benchmarks (Release) and prints the figures: start-up against the
# bare Qt program, alternating, medians of RUNS runs each, under the offscreen
# platform and under Xvfb; Show of every screen; a whole test (CPU time and a
# callgrind instruction count); printing a band report to the cups-pdf printer;
# the stripped executable.
#
#   bash bench/run.sh [RUNS]          RUNS >= 10, default 15
#   BUILD=dir bash bench/run.sh       another build directory (default build/bench)
#
# Starts its own Xvfb with openbox, and a CUPS scheduler with a cups-pdf queue
# if there is none; stops and removes only what it started, and deletes the
# pages it printed.
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
if ! [[ "$runs" =~ ^[0-9]+$ ]] || ((runs < 10)); then
    echo "bench: RUNS must be at least 10" >&2
    exit 2
fi
build=${BUILD:-build/bench}
targets=(velmo velmo_bench_spawn velmo_bench_bare velmo_bench_startup velmo_bench_screens
         velmo_bench_test velmo_bench_print)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null &&
    cmake --build "$build" --target "${targets[@]}" >/dev/null || { echo "bench: build failed" >&2; exit 1; }
bin="$build/bench"

work=$(mktemp -d /tmp/velmo-bench.XXXXXX)
chmod 700 "$work"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
xvfb_pid="" openbox_pid="" cupsd_pid="" queue_created="" old_default=""
pdf_dir="$(getent passwd "$(id -un)" | cut -d: -f6)/PDF"

scheduler_up() { [[ "$(lpstat -r 2>/dev/null)" == "scheduler is running" ]]; }

cleanup() {
    [[ -n "$openbox_pid" ]] && kill "$openbox_pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    if scheduler_up; then
        [[ -n "$queue_created" ]] && lpadmin -x PDF 2>/dev/null
        [[ -n "$old_default" && "$old_default" != "PDF" ]] && lpadmin -d "$old_default" 2>/dev/null
    fi
    if [[ -n "$cupsd_pid" ]]; then
        kill "$cupsd_pid" 2>/dev/null
        wait "$cupsd_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# --- services ---------------------------------------------------------------
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -ac >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "bench: Xvfb did not start" >&2; exit 1; }
display=":$(head -1 "$work/display")"
DISPLAY=$display openbox --sm-disable >"$work/openbox.log" 2>&1 &
openbox_pid=$!
for _ in $(seq 100); do
    DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done

if ! scheduler_up; then
    cupsd -f >"$work/cupsd.log" 2>&1 &
    cupsd_pid=$!
    for _ in $(seq 100); do scheduler_up && break; sleep 0.1; done
fi
printing=1
if scheduler_up; then
    old_default=$(lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p')
    if ! lpstat -p PDF >/dev/null 2>&1; then
        lpadmin -p PDF -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd -o printer-is-shared=no \
            2> >(grep -v deprecated >&2) && queue_created=1
    fi
    { cupsenable PDF && cupsaccept PDF && lpadmin -d PDF; } 2>/dev/null || printing=0
else
    printing=0
fi
[[ $printing == 1 ]] || echo "bench: no CUPS with a cups-pdf default printer; printing is skipped" >&2

# --- helpers ----------------------------------------------------------------
median() { sort -n | awk '{a[NR]=$1} END {if (NR == 0) print "-"; else if (NR % 2) print a[(NR+1)/2]; else printf "%.2f\n", (a[NR/2]+a[NR/2+1])/2}'; }
field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p"; }
on() { # on PLATFORM COMMAND...
    local platform=$1; shift
    if [[ $platform == xcb ]]; then
        env QT_QPA_PLATFORM=xcb DISPLAY="$display" "$@"
    else
        env -u DISPLAY QT_QPA_PLATFORM=offscreen "$@"
    fi
}
quiet() { grep -v -e 'does not support raise' -e 'XDG_RUNTIME_DIR' >&2; }

# --- start-up against the bare program ----------------------------------------
# Start-up runs three times as often: a run takes a tenth of a second, and on a
# virtual machine the noise between runs is larger than the difference.
startup_runs=$((runs * 3))
echo "== start-up: medians of $startup_runs runs each, the two programs alternating"
printf '%-10s %-8s %10s %15s %12s\n' platform program wall_ms first_paint_ms peak_rss_MiB
for platform in offscreen xcb; do
    for i in $(seq "$startup_runs"); do
        order=(bare startup)
        ((i % 2 == 0)) && order=(startup bare)
        for program in "${order[@]}"; do
            out=$(on "$platform" "$bin/velmo_bench_spawn" "$bin/velmo_bench_$program" 2> >(quiet))
            [[ $(field status <<<"$out") == 0 ]] || { echo "bench: $program failed: $out" >&2; exit 1; }
            echo "$(field wall_ms <<<"$out") $(field maxrss_kb <<<"$out") $(field first_paint_ms <<<"$out")" \
                >>"$work/$platform.$program"
        done
    done
    for program in bare startup; do
        f="$work/$platform.$program"
        eval "${program}_wall=$(cut -d' ' -f1 "$f" | median)"
        eval "${program}_rss=$(cut -d' ' -f2 "$f" | median)"
        eval "${program}_paint=$(cut -d' ' -f3 "$f" | median)"
    done
    printf '%-10s %-8s %10s %15s %12.1f\n' "$platform" bare "$bare_wall" "$bare_paint" "$(bc -l <<<"$bare_rss/1024")"
    printf '%-10s %-8s %10s %15s %12.1f\n' "$platform" velmo "$startup_wall" "$startup_paint" "$(bc -l <<<"$startup_rss/1024")"
    printf '%-10s %-8s %10.2f %15.2f %12.2f   (targets: wall <= 1.30, peak <= 1.25)\n' "$platform" ratio \
        "$(bc -l <<<"$startup_wall/$bare_wall")" "$(bc -l <<<"$startup_paint/$bare_paint")" \
        "$(bc -l <<<"$startup_rss/$bare_rss")"
done

# --- Show of every screen ---------------------------------------------------------
for platform in offscreen xcb; do
    echo
    echo "== Show of each screen, $platform, ms (cold: not loaded, to the first paint; warm: loaded, brought back)"
    on "$platform" "$bin/velmo_bench_screens" --runs "$runs" 2> >(quiet)
done

# --- a whole test ------------------------------------------------------------------
echo
echo "== a whole test in process"
for platform in offscreen xcb; do
    echo "$platform: $(on "$platform" "$bin/velmo_bench_test" --runs "$runs" 2> >(quiet) | tr '\n' ' ')"
done
on offscreen valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*wholeTest*' \
    --callgrind-out-file="$work/callgrind.out" "$bin/velmo_bench_test" --runs 1 >/dev/null 2>"$work/callgrind.log"
echo "callgrind (offscreen, the first test after start-up): Ir=$(sed -n 's/^totals: //p' "$work/callgrind.out")"

# --- printing ------------------------------------------------------------------------
if [[ $printing == 1 ]]; then
    echo
    echo "== printing frmIyokuHigh to the cups-pdf printer, offscreen"
    mkdir -p "$pdf_dir"
    ls "$pdf_dir" | sort >"$work/pdfs-before"
    on offscreen "$bin/velmo_bench_print" --runs "$runs" frmIyokuHigh 2> >(quiet)
    # cups-pdf names a page after its title, octal byte by byte: ours start "意欲".
    ours=$(printf '%s' "意欲" | od -An -to1 -v | tr -s ' ' '\n' | sed '/^$/d; s/$/_/' | tr -d '\n')
    new_pdfs() { comm -13 "$work/pdfs-before" <(ls "$pdf_dir" | sort) | grep "^$ours"; }
    for _ in $(seq 600); do
        (($(new_pdfs | wc -l) >= runs)) && [[ -z "$(lpstat -o 2>/dev/null)" ]] && break
        sleep 0.2
    done
    first=$(new_pdfs | head -1)
    [[ -n "$first" ]] && echo "the page cups-pdf wrote: $(stat -c %s "$pdf_dir/$first") bytes"
    new_pdfs | while read -r f; do rm -f "$pdf_dir/$f"; done
fi

# --- size --------------------------------------------------------------------------------
echo
echo "== stripped executables, resources included"
for exe in "$build/app/velmo" "$bin/velmo_bench_bare"; do
    strip -o "$work/stripped" "$exe" && echo "$(basename "$exe"): $(stat -c %s "$work/stripped") bytes"
done
