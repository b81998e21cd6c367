#!/usr/bin/env bash
# Builds the benchmarks in Release and runs each one; extra arguments go to every benchmark
# (for example --benchmark_filter=Lab).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/bench"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVIK_BUILD_TESTS=OFF -DTARVIK_BUILD_BENCH=ON
cmake --build "$build" -j "$(nproc)"
find "$build/bench" -type f -executable -name 'bench_*' | sort | while read -r b; do
    echo "== $(basename "$b")"
    "$b" "$@"
done
