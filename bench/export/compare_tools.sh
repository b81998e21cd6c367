#!/usr/bin/env bash
# The program's TIFF export and hot-folder conversion of a 6000 x 4000 16-bit RGB TIFF into a
# 16-bit CMYK TIFF (by default perceptual into Ghostscript's CMYK profile), end to end (read,
# convert, write), beside Little CMS's tificc (same precalculated transform: -c2) and libvips'
# icc_transform, in one run. The hot folder runs without its metadata copy ("hotfolder") and
# with it, through exiftool as every real hot-folder file goes, beside vips, which keeps EXIF,
# XMP and the profile in its one pass: "hotfolder+meta" is a file that comes to a running hot
# folder (whose exiftool runs from file to file and has met a file of the kind before: the
# driver converts the same file first, untimed), timed by the driver from taking the file to
# its result in place (so without the program's own start, some hundredths of a second);
# "hotfolder+meta1" is the first file of a hot folder, exiftool started for it, timed whole. Then the same for the image as a
# JPEG (quality 90, sRGB) with a camera's EXIF, GPS, XMP and IPTC tags: vips and the hot folder
# without and with its metadata copy. "rewrite" is the program reading the 16-bit TIFF and
# writing it back unconverted through the export's own writing: what the export costs besides its
# conversion. The CPU sets (taskset lists, or "all") are one core, two, four and all unless
# given; vips runs with VIPS_CONCURRENCY set to the set's number of cores. At the end each
# tool's median time on every set is printed with its speed-up from the set of one core.
#
#   bench/export/compare_tools.sh [--profile FILE] [--intent perceptual|relative|saturation|absolute]
#                                 [build dir, default build/release] [rounds, default 5] [cpu sets...]
#
# For example, into the program's own CMYK profile at relative colorimetric intent:
#
#   bench/export/compare_tools.sh --profile resources/profiles/ISOcoated_v2_qvr.ICC --intent relative build/bench
#
# Each round runs every tool once, one after the other, each round starting with the next
# tool, so that a slower or faster spell of a shared machine falls on all of them alike; the
# figures are medians over the rounds, and each ratio is the median of the ratios taken round
# by round. Every run starts with the page cache written out (sync, not timed), so that no run
# pays for writing back the one before it. Peak memory is the whole process's (maximum
# resident set); "start MB" is the same tool's footprint when it starts and does no
# work (libraries loaded), and "own MB" the peak above it: what the conversion itself holds.
#
# The build dir needs -DTARVIK_BUILD_BENCH=ON (export_driver). The driver's export loads the
# file as an image tab does and hands the pixels to the export; its hot-folder run takes the
# file as the hot folder does, with or without the exiftool metadata copy.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
profile=/usr/share/color/icc/ghostscript/default_cmyk.icc
intent=perceptual
while [ $# -gt 0 ]; do
    case "$1" in
    --profile) profile="$2"; shift 2 ;;
    --intent) intent="$2"; shift 2 ;;
    *) break ;;
    esac
done
# The intent as each tool numbers or names it (the program's numbers are Little CMS's).
case "$intent" in
perceptual) number=0 ;;
relative) number=1 ;;
saturation) number=2 ;;
absolute) number=3 ;;
*) echo "unknown intent: $intent" >&2; exit 1 ;;
esac
build="${1:-$root/build/release}"
rounds="${2:-5}"
shift $(( $# > 2 ? 2 : $# ))
cpusets=("$@")
[ ${#cpusets[@]} -gt 0 ] || cpusets=(0 0,1 0-3 all)
driver="$build/bench/export/export_driver"
for tool in "$driver" tificc vips exiftool /usr/bin/time taskset sync; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -r "$profile" ] || { echo "missing: $profile" >&2; exit 1; }
profile="$(cd "$(dirname "$profile")" && pwd)/$(basename "$profile")"
echo "== $(basename "$profile"), $intent intent"


work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$driver" make-input "$work/in.tif" 6000 4000
# The JPEG: the same image in 8 bits with its sRGB profile, and the tags a camera writes.
exiftool -q -b -ICC_Profile "$work/in.tif" > "$work/srgb.icc"
vips colourspace "$work/in.tif" "$work/in8.v" srgb
vips jpegsave "$work/in8.v" "$work/in.jpg" --Q 90
rm -f "$work/in8.v"
exiftool -q -overwrite_original "-ICC_Profile<=$work/srgb.icc" -Make=Maker -Model="Camera 1" \
    -Software="Firmware 1.0" -Artist=Someone -Copyright=Nobody -DateTimeOriginal="2024:05:06 07:08:09" \
    -CreateDate="2024:05:06 07:08:09" -ExposureTime=1/125 -FNumber=5.6 -ISO=200 -FocalLength=35 \
    -LensModel="Lens 35" -ExposureProgram#=1 -Flash#=16 -WhiteBalance#=0 -ExifImageWidth=6000 \
    -ExifImageHeight=4000 -ColorSpace#=1 -Orientation#=1 -GPSLatitude=48.137 -GPSLatitudeRef=N \
    -GPSLongitude=11.575 -GPSLongitudeRef=E -XMP-dc:Title=Title -XMP-dc:Creator=Someone \
    -IPTC:Keywords=colour -IPTC:City=Somewhere "$work/in.jpg"

# command <tool> <input>: the words of that tool's conversion of the input into <tool>.tif.
command_of() {
    case "$1" in
    tificc) echo tificc -c2 -t"$number" -w16 -o "$profile" "$2" "$work/$1.tif" ;;
    vips) echo env VIPS_CONCURRENCY="$cores" vips icc_transform "$2" "$work/$1.tif" "$profile" --embedded --intent "$intent" --depth 16 ;;
    export) echo "$driver" export "$2" "$work/$1.tif" "$profile" "$number" ;;
    rewrite) echo "$driver" rewrite "$2" "$work/$1.tif" ;;
    hotfolder) echo "$driver" hotfolder "$2" "$work/$1.tif" "$profile" "$number" ;;
    hotfolder+meta) echo "$driver" hotfolder-metadata-running "$2" "$work/$1.tif" "$profile" "$number" ;;
    hotfolder+meta1) echo "$driver" hotfolder-metadata "$2" "$work/$1.tif" "$profile" "$number" ;;
    esac
}

# idle <tool>: the same program started with nothing to do (its exit status does not matter).
idle_of() {
    case "$1" in
    tificc) echo tificc ;;
    vips) echo vips --version ;;
    export | rewrite | hotfolder | hotfolder+meta | hotfolder+meta1) echo "$driver" ;;
    esac
}

# measure <pin...> -- <command...>: "seconds peak-KB" of one run; a failing conversion stops all.
# What the command prints is left in $work/out.
measure() {
    local pin=()
    while [ "$1" != -- ]; do pin+=("$1"); shift; done
    shift
    /usr/bin/time -f "%e %M" -o "$work/time" "${pin[@]}" "$@" >"$work/out" 2>"$work/err" ||
        { cat "$work/err" >&2; exit 1; }
    cat "$work/time"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# count <cpu set>: the cores in a taskset list ("0", "0,1", "2-5", "0-1,4") or "all".
count() {
    [ "$1" != all ] || { nproc; return; }
    echo "$1" | tr ',' '\n' | awk -F- '{ n += (NF == 2) ? $2 - $1 + 1 : 1 } END { print n }'
}
mkdir -p "$work/summary"

for input in tif jpg; do
if [ "$input" = tif ]; then
    tools=(tificc vips export rewrite hotfolder hotfolder+meta hotfolder+meta1)
    echo "== 16-bit TIFF"
else
    tools=(vips hotfolder hotfolder+meta hotfolder+meta1)
    echo "== 8-bit JPEG with camera EXIF"
fi
for cpus in "${cpusets[@]}"; do
    cores=$(count "$cpus")
    echo "== CPUs: $cpus ($cores cores, $rounds rounds), load: $(cut -d' ' -f1-3 /proc/loadavg)"
    pin=()
    [ "$cpus" = all ] || pin=(taskset -c "$cpus")
    rm -f "$work"/*.t "$work"/*.m "$work"/*.idle
    for tool in "${tools[@]}"; do
        # shellcheck disable=SC2046
        for _ in 1 2 3; do /usr/bin/time -f "%M" -o "$work/time" "${pin[@]}" $(idle_of "$tool") >/dev/null 2>&1 || true
            cat "$work/time" | tail -1 >> "$work/$tool.idle"; done
    done
    for round in $(seq 0 $((rounds - 1))); do
        # Each round starts with the next tool, so that what a run leaves behind for the one
        # after it (memory freed, which a virtual machine may hand back to its host, to be
        # supplied afresh) falls on every tool alike.
        order=("${tools[@]:$((round % ${#tools[@]}))}" "${tools[@]:0:$((round % ${#tools[@]}))}")
        for tool in "${order[@]}"; do
            rm -f "$work/$tool.tif"
            sync
            # shellcheck disable=SC2046
            read -r t m < <(measure "${pin[@]}" -- $(command_of "$tool" "$work/in.$input"))
            # The driver's own figure for a file in a running hot folder.
            [ "$tool" != hotfolder+meta ] || t=$(cat "$work/out")
            echo "$t" >> "$work/$tool.t"
            echo "$m" >> "$work/$tool.m"
        done
    done
    if [ "$input" = tif ]; then
        echo "   export pixels against tificc: $("$driver" compare "$work/export.tif" "$work/tificc.tif")"
        echo "   rewritten pixels against the input: $("$driver" compare "$work/rewrite.tif" "$work/in.tif")"
        echo "   hot-folder pixels against tificc: $("$driver" compare "$work/hotfolder.tif" "$work/tificc.tif")"
        echo "   hot folder with metadata, pixels against tificc: $("$driver" compare "$work/hotfolder+meta.tif" "$work/tificc.tif")"
        base=tificc
    else
        echo "   hot folder with metadata, pixels against without: $("$driver" compare "$work/hotfolder+meta.tif" "$work/hotfolder.tif")"
        base=vips
    fi
    # ratio <a> <b> <t|m>: the median of a/b taken round by round.
    ratio() { paste "$work/$1.$3" "$work/$2.$3" | awk '{ print ($2 > 0) ? $1 / $2 : 0 }' | median; }
    printf '   %-14s %8s %9s %9s %8s %12s %10s %13s %14s %12s\n' tool seconds "peak MB" "start MB" "own MB" \
        "time/$base" "time/vips" "time/rewrite" "memory/$base" "own/$base"
    ownBase=$(awk -v p="$(median < "$work/$base.m")" -v s="$(median < "$work/$base.idle")" 'BEGIN { print p - s }')
    for tool in "${tools[@]}"; do
        t=$(median < "$work/$tool.t")
        m=$(median < "$work/$tool.m")
        s=$(median < "$work/$tool.idle")
        rw=-
        [ "$input" != tif ] || rw=$(ratio "$tool" rewrite t)
        awk -v n="$tool" -v t="$t" -v m="$m" -v s="$s" -v rt="$(ratio "$tool" "$base" t)" -v rv="$(ratio "$tool" vips t)" \
            -v rw="$rw" -v rm="$(ratio "$tool" "$base" m)" -v ot="$ownBase" \
            'BEGIN { printf "   %-14s %8.2f %9.1f %9.1f %8.1f %12.2f %10.2f %13s %14.2f %12.2f\n",
                     n, t, m / 1024, s / 1024, (m - s) / 1024, rt, rv, rw == "-" ? rw : sprintf("%.2f", rw),
                     rm, (m - s) / ot }'
        echo "$cpus $cores $t" >> "$work/summary/$input.$tool"
    done
done
done

# Each tool's median seconds on every CPU set, and its speed-up from the set of one core.
for input in tif jpg; do
    echo "== speed-up from one core, $input"
    for f in "$work/summary/$input".*; do
        tool=${f##*/$input.}
        one=$(awk '$2 == 1 { print $3; exit }' "$f")
        line=$(printf '   %-14s' "$tool")
        while read -r cpus cores t; do
            if [ -n "$one" ]; then
                line+=$(awk -v c="$cpus" -v t="$t" -v o="$one" 'BEGIN { printf "  %s: %.2f s (%.2fx)", c, t, o / t }')
            else
                line+=$(awk -v c="$cpus" -v t="$t" 'BEGIN { printf "  %s: %.2f s", c, t }')
            fi
        done < "$f"
        echo "$line"
    done
done
