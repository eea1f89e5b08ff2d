#!/usr/bin/env bash
# Builds the release engine alone, profile-guided as make run builds it, and copies it to PATH
# (make EXE=PATH: the build that OpenBench's workers run). With a compiler named, the build is
# compiled by it, in a build folder of its own (build/release-COMPILER); without, in build/release.
# Usage: scripts/build_engine.sh PATH [COMPILER [JOBS]]
set -euo pipefail
exe=$1 compiler=${2:-} jobs=${3:-}
if [ -z "$exe" ]; then
    echo "usage: $0 PATH [COMPILER [JOBS]]" >&2
    exit 2
fi
# PATH is the caller's, relative to where make was started.
[[ $exe == /* ]] || exe=$PWD/$exe
cd "$(dirname "$0")/.."

jobs=${jobs:-$(nproc)}
# The profile-guided build builds the engine a first time inside the build: the same parallelism.
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs

bash scripts/deps.sh build
dir=build/release
options=(-DQUELM_TESTS=OFF -DQUELM_BENCHMARKS=OFF -DQUELM_CLIENT_TESTS=OFF)
if [ -n "$compiler" ]; then
    dir=build/release-$(printf '%s' "$compiler" | tr -c 'A-Za-z0-9._+-' '_')
    options+=(-DCMAKE_CXX_COMPILER="$compiler")
fi
if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake --preset release -B "$dir" "${options[@]}" >/dev/null
fi
cmake --build "$dir" -j "$jobs" --target quelm
mkdir -p "$(dirname "$exe")"
cp -f "$dir/quelm" "$exe"
echo "built $exe"
