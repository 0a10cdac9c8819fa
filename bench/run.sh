#!/usr/bin/env bash
# Builds the benchmarks (Release) and prints the figures: start-up against the
# bare Qt program, alternating, medians of RUNS runs each, under the offscreen
# platform and under Xvfb; Show of every screen; a whole test (CPU time and a
# callgrind instruction count); printing a band report to the default printer;
# the stripped executable.
#
#   bash bench/run.sh [RUNS]          RUNS >= 10, default 15
#   BUILD=dir bash bench/run.sh       another build directory (default build/bench)
#
# Runs on a desktop of its own (tests/e2e/harness.py): Xvfb with openbox and a
# print scheduler whose default queue keeps the pages; all of it goes at the end.
set -uo pipefail
cd "$(dirname "$0")/.."
if [[ -z "${VELMO_BENCH_DESKTOP:-}" ]]; then
    VELMO_E2E=1 VELMO_BENCH_DESKTOP=1 exec /usr/bin/python3 tests/e2e/harness.py --wm openbox --cups \
        -- bash bench/run.sh "$@"
fi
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

display=$DISPLAY
work=$(mktemp -d /tmp/velmo-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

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
echo
echo "== printing frmIyokuHigh to the default printer, offscreen"
on offscreen "$bin/velmo_bench_print" --runs "$runs" frmIyokuHigh 2> >(quiet)
for _ in $(seq 600); do
    [[ -z "$(lpstat -o 2>/dev/null)" ]] && break
    sleep 0.2
done
first=$(ls "$VELMO_PRINT_SPOOL" | grep -E '^d[0-9]+-[0-9]+$' | sort | head -1)
[[ -n "$first" ]] && echo "the page the printer got: $(stat -c %s "$VELMO_PRINT_SPOOL/$first") bytes"

# --- size --------------------------------------------------------------------------------
echo
echo "== stripped executables, resources included"
for exe in "$build/app/velmo" "$bin/velmo_bench_bare"; do
    strip -o "$work/stripped" "$exe" && echo "$(basename "$exe"): $(stat -c %s "$work/stripped") bytes"
done
