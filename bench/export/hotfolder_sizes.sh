#!/usr/bin/env bash
# How the hot folder's time grows with the size of a file, and how much it varies from run to
# run: a 6000 x 4000 (24 Mpx) and a 12000 x 8000 (96 Mpx) 16-bit RGB TIFF converted into a
# 16-bit CMYK TIFF (Ghostscript's CMYK profile, perceptual), each result synced to the disk
# before it gets its name. "hotfolder" is the file without its metadata copy, "hotfolder+meta"
# a file that comes to a running hot folder, its metadata copied by exiftool (the driver's own
# time from taking the file to its result in place), "taken" the file found in the input folder
# of a running hot folder and taken through its whole way, without its metadata copy: from its
# take to its result in place, the checks that its version is still the one converted included
# (where no watch answers, what the file holds is read for them). For each it prints the median, the fastest
# and the slowest run, the spread ((slowest - fastest) / median) and the median of the 96 / 24
# Mpx ratios taken round by round; linear growth is 4.
#
#   bench/export/hotfolder_sizes.sh [--no-watch] [--against OTHER_BUILD_DIR] [build dir, default build/release]
#                                   [rounds, default 7] [cpu sets...]
#
# With --against, the other build's driver (an older version, say) runs beside this one in
# every round, its rows marked "other". With --no-watch, every driver runs with inotify refused
# (this build's libno_inotify.so preloaded), as a hot folder runs where no watch answers. The CPU sets are "all" and four cores (0-3) unless given.
# Each round runs every driver at both sizes, each round starting with the next one, every run
# after the page cache was written out (sync, not timed).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
profile=/usr/share/color/icc/ghostscript/default_cmyk.icc
other=
nowatch=
if [ "${1:-}" = --no-watch ]; then
    nowatch=1
    shift
fi
if [ "${1:-}" = --against ]; then
    other="$2/bench/export/export_driver"
    shift 2
fi
build="${1:-$root/build/release}"
rounds="${2:-7}"
shift $(( $# > 2 ? 2 : $# ))
cpusets=("$@")
[ ${#cpusets[@]} -gt 0 ] || cpusets=(all 0-3)
driver="$build/bench/export/export_driver"
source "$root/bench/export/without_watch.sh"
for tool in "$driver" ${other:+"$other"} exiftool taskset sync; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -r "$profile" ] || { echo "missing: $profile" >&2; exit 1; }

# The work folder lies on the disk the build is on, where a hot folder's folders would lie,
# rather than in a /tmp that may be memory.
work="$(mktemp -d "$build/hotfolder_sizes.XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$driver" make-input "$work/24.tif" 6000 4000
"$driver" make-input "$work/96.tif" 12000 8000
echo "== load: $(uptime)"

drivers=(this)
[ -z "$other" ] || drivers+=(other)
runs=()
for d in "${drivers[@]}"; do
    for mode in hotfolder hotfolder-metadata-running hotfolder-taken; do
        for size in 24 96; do runs+=("$d:$mode:$size"); done
    done
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for cpus in "${cpusets[@]}"; do
    echo "== CPUs: $cpus ($rounds rounds)"
    pin=()
    [ "$cpus" = all ] || pin=(taskset -c "$cpus")
    rm -f "$work"/*.t
    for round in $(seq 0 $((rounds - 1))); do
        order=("${runs[@]:$((round % ${#runs[@]}))}" "${runs[@]:0:$((round % ${#runs[@]}))}")
        for run in "${order[@]}"; do
            IFS=: read -r d mode size <<<"$run"
            exe="$driver"
            [ "$d" = this ] || exe="$other"
            rm -f "$work/out.tif"
            sync
            start=$(date +%s.%N)
            if [ "$mode" = hotfolder-taken ]; then
                "${pin[@]}" "${preload[@]}" "$exe" hotfolder-backlog "$work/run" 1 1 "$profile" "$work/$size.tif" \
                    >"$work/said" || { echo "failed: $run" >&2; exit 1; }
            else
                "${pin[@]}" "${preload[@]}" "$exe" "$mode" "$work/$size.tif" "$work/out.tif" "$profile" 0 >"$work/said" ||
                    { echo "failed: $run" >&2; exit 1; }
            fi
            end=$(date +%s.%N)
            # The running hot folder's own figures (from the take to the result in place); the
            # plain conversion's is the whole run.
            case "$mode" in
            hotfolder) awk -v a="$start" -v b="$end" 'BEGIN { print b - a }' >>"$work/$d:$mode:$size.t" ;;
            hotfolder-taken) cut -d' ' -f2 "$work/said" >>"$work/$d:$mode:$size.t" ;;
            *) cat "$work/said" >>"$work/$d:$mode:$size.t" ;;
            esac
        done
    done
    printf '   %-30s %8s %8s %8s %8s %10s\n' run median fastest slowest spread "96/24"
    for d in "${drivers[@]}"; do
        for mode in hotfolder hotfolder-metadata-running hotfolder-taken; do
            case "$mode" in
            hotfolder) name=hotfolder ;;
            hotfolder-taken) name=taken ;;
            *) name=hotfolder+meta ;;
            esac
            [ "$d" = this ] || name="$name (other)"
            ratio=$(paste "$work/$d:$mode:96.t" "$work/$d:$mode:24.t" | awk '{ print ($2 > 0) ? $1 / $2 : 0 }' | median)
            for size in 24 96; do
                f="$work/$d:$mode:$size.t"
                awk -v n="$name, $size Mpx" -v m="$(median <"$f")" -v r="$ratio" -v s="$size" \
                    '{ lo = (NR == 1 || $1 < lo) ? $1 : lo; hi = (NR == 1 || $1 > hi) ? $1 : hi }
                     END { printf "   %-30s %8.2f %8.2f %8.2f %7.0f%% %10s\n", n, m, lo, hi, 100 * (hi - lo) / m,
                                  s == 96 ? sprintf("%.2f", r) : "" }' "$f"
            done
        done
    done
done
echo "== load: $(uptime)"
