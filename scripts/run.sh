#!/usr/bin/env bash
# Installs what is missing, builds Tarvik in Release and starts the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/release"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVIK_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
program="$build/app/tarvik"
if [ -x "$program" ]; then
    exec "$program" "$@"
fi
echo "run: the program was not built: $program is missing" >&2
exit 1
