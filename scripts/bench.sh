#!/usr/bin/env bash
# Builds the release variant and runs every benchmark: Google Benchmark binaries (bench/bench_*.cpp),
# whole-process timings (bench/process_*.cpp) and benchmark scripts (bench/*.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
if [ ! -f build/release/CMakeCache.txt ]; then
    cmake --preset release >/dev/null
fi
cmake --build --preset release -j "$jobs"

shopt -s nullglob
for source in bench/bench_*.cpp bench/process_*.cpp; do
    name=$(basename "$source" .cpp)
    echo "=== $name"
    "build/release/$name"
done
for script in bench/*.sh; do
    echo "=== $(basename "$script")"
    bash "$script" build/release/quelm
done
