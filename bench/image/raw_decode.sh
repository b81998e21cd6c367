#!/usr/bin/env bash
# Raw decoding beside dcraw_emu (libraw-bin), on all cores and on two (taskset -c 0,1), in one
# run; arguments go to the benchmark (for example --benchmark_repetitions=3). Expects the
# Release benchmarks in build/release, or in the folder named by TARVIK_BENCH_BUILD:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVIK_BUILD_BENCH=ON
#   ninja -C build/release bench_rawdecode
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${TARVIK_BENCH_BUILD:-$root/build/release}"
bench="$build/bench/image/bench_rawdecode"
command -v dcraw_emu >/dev/null || { echo "dcraw_emu missing: install libraw-bin" >&2; exit 1; }
[ -x "$bench" ] || { echo "$bench missing: build bench_rawdecode first" >&2; exit 1; }
echo "== all $(nproc) cores"
"$bench" "$@"
echo "== two cores (taskset -c 0,1)"
taskset -c 0,1 "$bench" "$@"
