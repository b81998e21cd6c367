#!/usr/bin/env bash
# What a backlog costs a running hot folder: 20, 1,000 and 10,000 small 16-bit RGB TIFFs (32 x 16)
# wait in its input folder when it starts, as after a network copy, and the first 20 of them are
# converted into 16-bit CMYK (Ghostscript's CMYK profile), without the metadata copy. For each
# backlog it prints the median seconds per file, from the first file taken to the 20th result in
# place ("per file") and from the start ("with start", which holds the first look at the folder
# and the settling time), and the ratio of each backlog's "per file" to that of 20 waiting.
#
#   bench/export/hotfolder_backlog.sh [--no-watch] [--against OTHER_BUILD_DIR] [build dir, default build/release]
#                                     [rounds, default 3]
#
# With --against, the other build's driver (an older version, say, built with this driver's
# source) runs beside this one in every round, its rows marked "other". With --no-watch, every
# driver runs with inotify refused (this build's libno_inotify.so preloaded), as a hot folder runs
# where no watch answers. A run gives up after two minutes and counts what was converted by then.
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
rounds="${2:-3}"
driver="$build/bench/export/export_driver"
source "$root/bench/export/without_watch.sh"
for tool in "$driver" ${other:+"$other"}; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -r "$profile" ] || { echo "missing: $profile" >&2; exit 1; }

# On the disk the build is on, where a hot folder's folders would lie, rather than in a /tmp
# that may be memory.
work="$(mktemp -d "$build/hotfolder_backlog.XXXXXX")"
trap 'rm -rf "$work"' EXIT
echo "== load: $(uptime)"
drivers=(this)
[ -z "$other" ] || drivers+=(other)
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for round in $(seq 1 "$rounds"); do
    for waiting in 20 1000 10000; do
        for d in "${drivers[@]}"; do
            exe="$driver"
            [ "$d" = this ] || exe="$other"
            "${preload[@]}" "$exe" hotfolder-backlog "$work/run" "$waiting" 20 "$profile" >"$work/said" ||
                echo "  ($d, $waiting waiting: $(cut -d' ' -f3 "$work/said" 2>/dev/null || echo 0) of 20 converted)" >&2
            read -r whole each _ <"$work/said" || { echo "failed: $d $waiting" >&2; exit 1; }
            echo "$each" >>"$work/$d.$waiting.each"
            echo "$whole" >>"$work/$d.$waiting.whole"
        done
    done
done
printf '   %-22s %10s %12s %10s\n' backlog "per file" "with start" "x 20"
for d in "${drivers[@]}"; do
    base=$(median <"$work/$d.20.each")
    for waiting in 20 1000 10000; do
        name="$waiting waiting"
        [ "$d" = this ] || name="$name (other)"
        each=$(median <"$work/$d.$waiting.each")
        whole=$(median <"$work/$d.$waiting.whole")
        awk -v n="$name" -v e="$each" -v w="$whole" -v b="$base" \
            'BEGIN { printf "   %-22s %10.4f %12.4f %10.2f\n", n, e, w, e / b }'
    done
done
echo "== load: $(uptime)"
