#!/usr/bin/env bash
# Opening a camera raw to its first picture: the program's way (raw_open_driver open: an image
# tab of a collection window of a screen's size, 1920 x 1200 unless TARVIK_WINDOW gives another
# WxH, opens the raw through a DNG camera profile with a hue/sat map and a tone curve and shows
# its first picture on an sRGB screen; timed from the request to the picture in the tab, as a user
# of the running program waits, the driver's start and its window left out) beside dcraw_emu
# (libraw-bin) writing
# linear ProPhoto RGB as a 16-bit TIFF, then tificc (liblcms2-utils) taking it to sRGB; beside
# dcraw_emu alone as it is mostly run (-T -Z: decoded, converted to 8-bit sRGB and written as a
# TIFF in one process); and the program's load alone beside dcraw_emu's decoding alone
# (raw_decode.sh's settings). In one run, on all cores and
# on each CPU set given (default: all, 0 and 0,1):
#
#   bench/image/raw_open.sh [build dir, default build/release] [rounds, default 5] [cpu sets...]
#
# The raw is Debian's rawtran-doc sample (a Canon EOS 30D, /usr/share/doc/rawtran/IMG_5952.CR2)
# unless TARVIK_RAW names another, the camera profile rawtherapee-data's "Canon EOS 20D" unless
# TARVIK_DCP names another. Each round runs every tool once, one after the other, so that a slower
# or faster spell of a shared machine falls on all of them alike; the figures are medians over the
# rounds, "CPU s" is user and system time together, and each ratio is the median of the ratios
# taken round by round. The build dir needs -DTARVIK_BUILD_BENCH=ON (raw_open_driver).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build/release}"
rounds="${2:-5}"
shift $(( $# > 2 ? 2 : $# ))
cpusets=("$@")
[ ${#cpusets[@]} -gt 0 ] || cpusets=(all 0 0,1)
raw="${TARVIK_RAW:-/usr/share/doc/rawtran/IMG_5952.CR2}"
dcp="${TARVIK_DCP:-/usr/share/rawtherapee/dcpprofiles/Canon EOS 20D.dcp}"
driver="$build/bench/image/raw_open_driver"
for tool in "$driver" dcraw_emu tificc /usr/bin/time taskset; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -r "$raw" ] || { echo "no raw at $raw (apt-get install rawtran-doc)" >&2; exit 1; }
[ -r "$dcp" ] || { echo "no camera profile at $dcp (apt-get install rawtherapee-data)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$driver" make-profile "$work/prophoto-linear.icc"
tools=(open dcraw tificc srgb load decode)

# run <tool> <pin...>: one run, its "wall CPU" appended to $work/<tool>.
run() {
    local tool="$1"
    shift
    case "$tool" in
    open) "$@" "$driver" open "$raw" "$dcp" "${TARVIK_WINDOW:-1920x1200}" | awk '{ print $1, $2, 0 }' > "$work/time" ;;
    dcraw) /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" dcraw_emu -6 -T -W -g 1 1 -o 4 -Z "$work/linear.tif" "$raw" ;;
    tificc) /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" tificc "-i$work/prophoto-linear.icc" "-o*sRGB" -t1 \
        "$work/linear.tif" "$work/srgb.tif" ;;
    srgb) /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" dcraw_emu -T -Z "$work/srgb8.tif" "$raw" ;;
    load) /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" "$driver" load "$raw" ;;
    decode) /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" dcraw_emu -g 1 1 -r 1 1 1 1 +M -o 0 -6 -T -W \
        -Z "$work/raw.tif" "$raw" ;;
    esac >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    awk '{ print $1, $2 + $3 }' "$work/time" >> "$work/$tool"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column() { awk -v c="$2" '{ print $c }' "$work/$1"; }

for cpus in "${cpusets[@]}"; do
    echo "== CPUs: $cpus ($rounds rounds)"
    pin=()
    [ "$cpus" = all ] || pin=(taskset -c "$cpus")
    rm -f "$work/open" "$work/dcraw" "$work/tificc" "$work/srgb" "$work/load" "$work/decode"
    for _ in $(seq "$rounds"); do
        for tool in "${tools[@]}"; do
            run "$tool" "${pin[@]}"
        done
    done
    # dcraw_emu then tificc, round by round.
    paste "$work/dcraw" "$work/tificc" | awk '{ print $1 + $3, $2 + $4 }' > "$work/both"
    ratio() { paste "$work/$1" "$work/$2" | awk -v c="$3" '{ print ($(c + 2) > 0) ? $c / $(c + 2) : 0 }' | median; }
    printf '   %-24s %8s %8s %12s %12s\n' tool seconds "CPU s" "time ratio" "CPU ratio"
    for tool in both open; do
        printf '   %-24s %8.2f %8.2f %12.2f %12.2f\n' \
            "$([ "$tool" = both ] && echo "dcraw_emu + tificc" || echo "open to first picture")" \
            "$(column "$tool" 1 | median)" "$(column "$tool" 2 | median)" "$(ratio "$tool" both 1)" "$(ratio "$tool" both 2)"
    done
    printf '   %-24s %8.2f %8.2f\n' "dcraw_emu -T -Z" "$(column srgb 1 | median)" "$(column srgb 2 | median)"
    printf '   %-24s %8s %8s %12.2f %12.2f\n' "open, to dcraw_emu -T -Z" "" "" "$(ratio open srgb 1)" "$(ratio open srgb 2)"
    printf '   %-24s %8.2f %8.2f\n' "dcraw_emu decode alone" "$(column decode 1 | median)" "$(column decode 2 | median)"
    printf '   %-24s %8.2f %8.2f %12.2f %12.2f\n' "load alone" "$(column load 1 | median)" "$(column load 2 | median)" \
        "$(ratio load decode 1)" "$(ratio load decode 2)"
done
