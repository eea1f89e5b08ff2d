#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking Quelm need, if any is missing.
set -euo pipefail

packages=(
    make cmake ninja-build g++ g++-multilib  # the build, 64- and 32-bit
    libgtest-dev                             # GoogleTest sources, built for each variant
    libbenchmark-dev                         # Google Benchmark (release benchmarks)
    clang libclang-rt-14-dev                 # libFuzzer and its sanitizer runtimes
    stockfish toga2                          # opponents and yardsticks in the benchmarks
    xboard xvfb xauth xdotool                # xboard on a virtual screen, driven by key presses
    pgn-extract                              # its eco.pgn: test data and the book of make run
    xboard xvfb xauth fairymax polyglot      # real front ends: xboard on a virtual display, UCI adapter, opponent
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "Quelm needs these Debian packages, which are not installed: ${missing[*]}" >&2
    echo "Install them as root with:" >&2
    echo "    apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
fi

echo "Installing missing Debian packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
