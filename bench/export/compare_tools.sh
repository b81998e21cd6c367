#!/usr/bin/env bash
# The program's TIFF export and hot-folder conversion of a 6000 x 4000 16-bit RGB TIFF into a
# 16-bit CMYK TIFF (perceptual, Ghostscript's CMYK profile), end to end (read, convert, write),
# beside Little CMS's tificc (same precalculated transform: -c2) and libvips' icc_transform,
# in one run: wall time and peak memory of each, as the best of a few runs, and the ratios to
# tificc and vips. The CPU sets are "all", one core and two cores unless given.
#
#   bench/export/compare_tools.sh [build dir, default build/release] [runs, default 3] [cpu sets...]
#
# The build dir needs -DTARVIK_BUILD_BENCH=ON (export_driver). The driver's export loads the
# file as an image tab does and hands the pixels to the export; its hot-folder run takes the
# file as the hot folder does, leaving out the exiftool metadata copy.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build/release}"
runs="${2:-3}"
shift $(( $# > 2 ? 2 : $# ))
cpusets=("$@")
[ ${#cpusets[@]} -gt 0 ] || cpusets=(all 0 0,1)
driver="$build/bench/export/export_driver"
profile=/usr/share/color/icc/ghostscript/default_cmyk.icc
for tool in "$driver" tificc vips /usr/bin/time taskset; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -r "$profile" ] || { echo "missing: $profile (package ghostscript)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$driver" make-input "$work/in.tif" 6000 4000

# best <cpus> <command...>: the fastest of $runs runs, "seconds peak-KB".
best() {
    local cpus="$1"; shift
    local pin=()
    [ "$cpus" = all ] || pin=(taskset -c "$cpus")
    local bestTime="" bestMem=""
    for _ in $(seq "$runs"); do
        rm -f "$work/out.tif"
        /usr/bin/time -f "%e %M" -o "$work/time" "${pin[@]}" "$@" >/dev/null 2>"$work/err" ||
            { cat "$work/err" >&2; exit 1; }
        read -r t m < "$work/time"
        if [ -z "$bestTime" ] || awk -v a="$t" -v b="$bestTime" 'BEGIN { exit !(a < b) }'; then
            bestTime="$t"; bestMem="$m"
        fi
    done
    echo "$bestTime $bestMem"
}

for cpus in "${cpusets[@]}"; do
    echo "== CPUs: $cpus"
    declare -A T M
    T[tificc]= ; read -r T[tificc] M[tificc] < <(best "$cpus" tificc -c2 -t0 -w16 -o "$profile" "$work/in.tif" "$work/out.tif")
    cp "$work/out.tif" "$work/tificc.tif"
    read -r T[vips] M[vips] < <(best "$cpus" vips icc_transform "$work/in.tif" "$work/out.tif" "$profile" \
        --embedded --intent perceptual --depth 16)
    read -r T[export] M[export] < <(best "$cpus" "$driver" export "$work/in.tif" "$work/out.tif" "$profile")
    echo "   export pixels against tificc: $("$driver" compare "$work/out.tif" "$work/tificc.tif")"
    read -r T[hotfolder] M[hotfolder] < <(best "$cpus" "$driver" hotfolder "$work/in.tif" "$work/out.tif" "$profile")
    echo "   hot-folder pixels against tificc: $("$driver" compare "$work/out.tif" "$work/tificc.tif")"
    printf '   %-10s %8s %9s %12s %12s %14s\n' tool seconds "peak MB" "time/tificc" "time/vips" "memory/tificc"
    for tool in tificc vips export hotfolder; do
        awk -v n="$tool" -v t="${T[$tool]}" -v m="${M[$tool]}" -v tt="${T[tificc]}" -v tv="${T[vips]}" \
            -v mt="${M[tificc]}" 'BEGIN { printf "   %-10s %8.2f %9.1f %12.2f %12.2f %14.2f\n", n, t, m / 1024, t / tt, t / tv, m / mt }'
    done
    unset T M
done
