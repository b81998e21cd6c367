#!/usr/bin/env bash
# The program's start to its first window mapped, beside a bare Qt window (bare_window: one
# empty QMainWindow), each started by start_watch on an Xvfb display of this script's own; and
# the program's start to all of its windows mapped at start (the collection window, the hot
# folders and the profiles). In one run, on all cores and on each CPU set given (default: all):
#
#   bench/start/start_time.sh [build dir, default build/release] [rounds, default 11] [cpu sets...]
#
# Both run with a fresh home folder of their own (the program's first start in it is run once
# beforehand and not timed), so the user's settings and collections play no part. Each round
# starts both, one after the other, so that a slower or faster spell of a shared machine falls on
# both alike; the figures are medians over the rounds, and the ratio is the median of the ratios
# taken round by round. The load average is printed before and after. The build dir needs
# -DTARVIK_BUILD_BENCH=ON (start_watch, bare_window).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build/release}"
rounds="${2:-11}"
shift $(( $# > 2 ? 2 : $# ))
cpusets=("$@")
[ ${#cpusets[@]} -gt 0 ] || cpusets=(all)
watch="$build/bench/start/start_watch"
bare="$build/bench/start/bare_window"
program="$build/app/tarvik"
windows="${TARVIK_START_WINDOWS:-3}"
for tool in "$watch" "$bare" "$program" Xvfb taskset; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work="$(mktemp -d)"
xvfb=""
cleanup() {
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/displayfd" >/dev/null 2>&1 &
xvfb=$!
read -r display < "$work/displayfd"
export DISPLAY=":$display"
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME

# The first start in the fresh home, untimed.
"$watch" "$windows" 30 "$program" >/dev/null || { echo "the program mapped fewer than $windows windows" >&2; exit 1; }
"$watch" 1 30 "$bare" >/dev/null

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for cpus in "${cpusets[@]}"; do
    echo "== CPUs: $cpus ($rounds rounds)"
    pin=()
    [ "$cpus" = all ] || pin=(taskset -c "$cpus")
    : > "$work/bare"
    : > "$work/program"
    for _ in $(seq "$rounds"); do
        "${pin[@]}" "$watch" 1 30 "$bare" >> "$work/bare"
        "${pin[@]}" "$watch" "$windows" 30 "$program" >> "$work/program"
    done
    paste "$work/program" "$work/bare" | awk '{ print $1 / $4 }' > "$work/ratio"
    printf '   %-36s %10s %10s\n' "" seconds "ratio"
    printf '   %-36s %10.4f\n' "bare Qt window, first window" "$(awk '{ print $1 }' "$work/bare" | median)"
    printf '   %-36s %10.4f %10.2f\n' "program, first window" "$(awk '{ print $1 }' "$work/program" | median)" \
        "$(median < "$work/ratio")"
    printf '   %-36s %10.4f\n' "program, all $windows windows" "$(awk '{ print $2 }' "$work/program" | median)"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
