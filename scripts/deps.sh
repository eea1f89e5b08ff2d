#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking Quelm need, if any is missing.
# "deps.sh run": only what make run needs, the engine's build and the book it starts with.
set -euo pipefail

if [ "${1:-}" = run ]; then
    packages=(
        make cmake ninja-build g++  # the engine's build
        libfathom-dev               # Syzygy tablebase probing
        pgn-extract                 # its eco.pgn, the book of make run
    )
else
    packages=(
        make cmake ninja-build g++ g++-multilib  # the build, 64- and 32-bit
        libgtest-dev                             # GoogleTest sources, built for each variant
        libbenchmark-dev                         # Google Benchmark (release benchmarks)
        libfathom-dev libfathom-dev:i386 fathom  # Syzygy probing, 64- and 32-bit; fathom checks it
        clang libclang-rt-14-dev                 # libFuzzer and its sanitizer runtimes
        stockfish toga2                          # opponents and yardsticks in the benchmarks
        xboard xvfb xauth xdotool                # xboard on a virtual screen, driven by key presses
        pgn-extract                              # its eco.pgn: test data and the book of make run
        fairymax polyglot                        # an xboard opponent; the UCI adapter
        phalanx                                  # an xboard opponent in the gauntlets
        g++-mingw-w64-x86-64-posix               # the Windows programs, 64- and 32-bit
        g++-mingw-w64-i686-posix
        wine wine64 wine32:i386                  # runs them, 64- and 32-bit
    )
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

# wine32 and the 32-bit libfathom are packages of the i386 architecture, which the system must know
# first.
needs_i386=false
for p in "${missing[@]}"; do
    [[ $p == *:i386 ]] && needs_i386=true
done
if $needs_i386 && ! dpkg --print-foreign-architectures | grep -qx i386; then
    add_i386="dpkg --add-architecture i386 && "
else
    add_i386=""
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "Quelm needs these Debian packages, which are not installed: ${missing[*]}" >&2
    echo "Install them as root with:" >&2
    echo "    ${add_i386}apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
fi

echo "Installing missing Debian packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if [ -n "$add_i386" ]; then
    dpkg --add-architecture i386
fi
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
