#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer) in
# build/fuzz and runs them. A compiler warning in product code fails the build, as in the tests'
# builds.
#
#   scripts/fuzz.sh [-t SECONDS] [-j JOBS] [TARGET...]
#       Runs each target for SECONDS (default 600), JOBS at once (default 4) under nice.
#       New inputs collect in build/fuzz/corpus/TARGET, findings in build/fuzz/findings/TARGET;
#       a finding, once mended, goes into fuzz/corpus/TARGET so that it stays found.
#   scripts/fuzz.sh --ci [TARGET...]
#       Runs each target over its seed corpus plus a fixed number of new inputs, with a bounded
#       time; exits non-zero when any target finds a crash, leak, hang or memory blow-up.
# TARGET is a folder name under fuzz/corpus (measurement_file, icc_profile, ...); none means all.
set -euo pipefail

# The whole script is one function, read before it runs: editing this file during a run of
# several hours does not change the run.
main() {
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    build="$root/build/fuzz"

    ci=0
    seconds=600
    jobs=4
    targets=()
    while [[ $# -gt 0 ]]; do
        case "$1" in
            --ci) ci=1 ;;
            -t) seconds="$2"; shift ;;
            -j) jobs="$2"; shift ;;
            -h|--help) sed -n '2,14p' "${BASH_SOURCE[0]}"; exit 0 ;;
            *) targets+=("$1") ;;
        esac
        shift
    done
    if [[ ${#targets[@]} -eq 0 ]]; then
        for dir in "$root"/fuzz/corpus/*/; do
            targets+=("$(basename "$dir")")
        done
    fi

    "$root/scripts/setup.sh"
    launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVIK_BUILD_FUZZ=ON \
        -DTARVIK_BUILD_TESTS=OFF -DTARVIK_WARNINGS_AS_ERRORS=ON "${launcher[@]}" >/dev/null
    cmake --build "$build" -j "$(nproc)" --target fuzzers

    # Limits that turn a hang or a memory blow-up into a finding: 10 s for one input, 2 GB in all.
    common=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 -print_final_stats=1)
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
    export QT_QPA_PLATFORM=offscreen
    # LibRaw decodes with OpenMP: a team of threads per input, which on a busy machine spends the
    # run waiting for its members rather than decoding.
    export OMP_NUM_THREADS=1

    run_one() {
        local target="$1" seeds="$root/fuzz/corpus/$1"
        local findings="$build/findings/$target" log="$build/logs/$target.log"
        mkdir -p "$findings" "$(dirname "$log")"
        if [[ $ci -eq 1 ]]; then
            # New inputs go to a scratch folder: the tree's corpus changes only by hand.
            local scratch
            scratch="$(mktemp -d)"
            local status=0
            "$build/fuzz/fuzz_$target" "${common[@]}" -runs=10000 -max_total_time=120 \
                -artifact_prefix="$findings/" "$scratch" "$seeds" >"$log" 2>&1 || status=$?
            rm -rf "$scratch"
            return $status
        fi
        local work="$build/corpus/$target"
        mkdir -p "$work"
        nice -n 19 "$build/fuzz/fuzz_$target" "${common[@]}" -max_total_time="$seconds" \
            -artifact_prefix="$findings/" "$work" "$seeds" >"$log" 2>&1
    }

    failed=()
    pids=()
    names=()
    wait_one() {
        local pid="${pids[0]}" name="${names[0]}"
        pids=("${pids[@]:1}")
        names=("${names[@]:1}")
        if wait "$pid"; then
            echo "fuzz $name: no finding ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$name.log" | grep -o '[0-9]*$') runs)"
        else
            echo "fuzz $name: FINDING, see $build/logs/$name.log and $build/findings/$name/"
            failed+=("$name")
        fi
    }
    for target in "${targets[@]}"; do
        if [[ ! -x "$build/fuzz/fuzz_$target" ]]; then
            echo "fuzz: no target fuzz_$target" >&2
            exit 2
        fi
        while [[ ${#pids[@]} -ge $jobs ]]; do
            wait_one
        done
        run_one "$target" &
        pids+=("$!")
        names+=("$target")
    done
    while [[ ${#pids[@]} -gt 0 ]]; do
        wait_one
    done

    if [[ ${#failed[@]} -gt 0 ]]; then
        echo "fuzz: findings in ${failed[*]}" >&2
        exit 1
    fi
}

main "$@"
exit
