#!/usr/bin/env bash
# Builds the benchmarks in Release and runs each one; extra arguments go to every benchmark
# (for example --benchmark_filter=Lab). Without arguments each benchmark runs three times with
# its repetitions interleaved at random among the others of its program, so that a busy spell of
# a shared machine falls on a measurement and its baseline alike; the aggregates are printed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/bench"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVIK_BUILD_TESTS=OFF -DTARVIK_BUILD_BENCH=ON
cmake --build "$build" -j "$(nproc)"
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(--benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
    --benchmark_report_aggregates_only=true)
find "$build/bench" -type f -executable -name 'bench_*' | sort | while read -r b; do
    echo "== $(basename "$b")"
    "$b" "${args[@]}"
done
