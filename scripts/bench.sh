#!/usr/bin/env bash
# Builds the release variant and runs every benchmark: Google Benchmark binaries (bench/bench_*.cpp),
# whole-process timings (bench/process_*.cpp) and benchmark scripts (bench/*.sh); also builds the
# Windows x86-64 engine, which bench/windows_compare.sh runs under wine beside the release build, and
# on a processor with BMI2 the release-bmi2 engine, compared with the release build.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
# The profile-guided builds build the engine a first time inside the build: the same parallelism.
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
if [ ! -f build/release/CMakeCache.txt ]; then
    cmake --preset release >/dev/null
fi
cmake --build --preset release -j "$jobs"
# The Windows x86-64 engine, compared with the release build under wine.
if [ ! -f build/windows/CMakeCache.txt ]; then
    cmake --preset windows >/dev/null
fi
cmake --build --preset windows -j "$jobs" --target quelm
export WINEPREFIX="$PWD/build/wine"
trap 'wineserver -k 2>/dev/null || true' EXIT
scripts/wine.sh --server

shopt -s nullglob
for source in bench/bench_*.cpp bench/process_*.cpp; do
    name=$(basename "$source" .cpp)
    echo "=== $name"
    "build/release/$name"
done
# The build for processors with POPCNT and BMI2 beside the release build, where the processor has them.
if grep -qw bmi2 /proc/cpuinfo && grep -qw popcnt /proc/cpuinfo; then
    if [ ! -f build/release-bmi2/CMakeCache.txt ]; then
        cmake --preset release-bmi2 -DQUELM_TESTS=OFF >/dev/null
    fi
    cmake --build --preset release-bmi2 -j "$jobs" --target quelm
    echo "=== release-bmi2"
    build/release/process_search 9 build/release-bmi2/quelm
    bash bench/perft_compare.sh build/release-bmi2/quelm
    others=(build/release-bmi2/quelm)
else
    others=()
fi
# An earlier build named by BEFORE (make bench BEFORE=path/to/quelm): the node rates of this build,
# the others and that one, beside toga2 and stockfish, in one run.
if [ -n "${BEFORE:-}" ]; then
    echo "=== node rates beside $BEFORE"
    build/release/process_search 9 --beside "${others[@]}" "$BEFORE"
fi
for script in bench/*.sh; do
    echo "=== $(basename "$script")"
    bash "$script" build/release/quelm
done
