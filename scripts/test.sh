#!/usr/bin/env bash
# Installs what is missing, then builds Tarvik twice and runs the whole test suite in each build:
# with AddressSanitizer and UndefinedBehaviorSanitizer (build/asan), and optimised (build/release),
# since some faults show only once the optimiser has been at the code. A compiler warning in product
# code fails the build, as it does in CI. Extra arguments go to ctest. Exits non-zero when
# anything fails in either build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

"$root/scripts/setup.sh"

launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

status=0
for build in asan release; do
    case "$build" in
    asan) options=(-DCMAKE_BUILD_TYPE=Debug -DTARVIK_SANITIZE=ON) ;;
    # The benchmarks are built here too, never run: one that stops building fails the tests.
    release) options=(-DCMAKE_BUILD_TYPE=Release -DTARVIK_SANITIZE=OFF -DTARVIK_BUILD_BENCH=ON) ;;
    esac
    echo "== $build build"
    cmake -S "$root" -B "$root/build/$build" -G Ninja "${options[@]}" -DTARVIK_BUILD_TESTS=ON \
        -DTARVIK_WARNINGS_AS_ERRORS=ON "${launcher[@]}"
    cmake --build "$root/build/$build" -j "$jobs"
    echo "== $build tests"
    ctest --test-dir "$root/build/$build" --output-on-failure --no-tests=error -j "$jobs" "$@" || status=1
done
exit "$status"
