#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking Quelm need, if any is missing.
# "deps.sh run": only what make run needs, the engine's build and the book it starts with; "deps.sh
# build": the engine's build alone (make EXE=...). The full set-up also fetches the source of Debian's
# fathom, whose prober the Windows programs compile: see fetch_fathom_source.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-all}
if [ "$mode" = run ] || [ "$mode" = build ]; then
    packages=(
        make cmake ninja-build g++  # the engine's build
        libfathom-dev               # Syzygy tablebase probing
    )
    if [ "$mode" = run ]; then
        packages+=(pgn-extract)  # its eco.pgn, the book of make run
    fi
else
    packages=(
        make cmake ninja-build g++ g++-multilib  # the build, 64- and 32-bit
        libgtest-dev                             # GoogleTest sources, built for each variant
        libbenchmark-dev                         # Google Benchmark (release benchmarks)
        libfathom-dev libfathom-dev:i386 fathom  # Syzygy probing, 64- and 32-bit; fathom checks it
        clang libclang-rt-14-dev                 # libFuzzer and its sanitizer runtimes
        clang-format                             # the layout check of make test
        stockfish toga2                          # opponents and yardsticks in the benchmarks
        xboard xvfb xauth xdotool                # xboard on a virtual screen, driven by key presses
        pgn-extract                              # its eco.pgn: test data and the book of make run
        fairymax polyglot                        # an xboard opponent; the UCI adapter
        phalanx                                  # an xboard opponent in the gauntlets
        g++-mingw-w64-x86-64-posix               # the Windows programs, 64- and 32-bit
        g++-mingw-w64-i686-posix
        wine wine64 wine32:i386                  # runs them, 64- and 32-bit
        dpkg-dev                                 # unpacks the fathom source for them
    )
fi

install_missing() {
    missing=()
    for p in "${packages[@]}"; do
        if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
            missing+=("$p")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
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
        return 1
    fi

    echo "Installing missing Debian packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if [ -n "$add_i386" ]; then
        dpkg --add-architecture i386
    fi
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
}

# The Windows programs compile fathom's prober themselves (Debian's libfathom is a Linux library):
# its source comes from Debian's own package, unpacked into build/fathom, outside the tree. apt-get
# source needs a deb-src entry; where none is configured, one is added (as root) beside the entry
# that carries the fathom package, with the same options: a copy of it whose type is deb-src.
fathom_source=build/fathom
deb_src_entry=/etc/apt/sources.list.d/quelm-deb-src

add_deb_src() {
    local origin entry file n
    # "500 http://deb.debian.org/debian bookworm/main amd64 Packages": the archive fathom comes from.
    origin=$(apt-cache policy fathom | awk '$NF == "Packages" && $2 ~ /:\/\// {print $2, $3; exit}')
    entry=$(apt-get indextargets --format '$(SOURCESENTRY) $(TARGET_OF) $(DESCRIPTION)' |
        awk -v origin="$origin" '$2 == "deb" && index($0, " " origin " ") {print $1; exit}')
    if [ -z "$origin" ] || [ -z "$entry" ]; then
        echo "no apt entry for the Debian archive of fathom: add a deb-src line for it by hand" >&2
        return 1
    fi
    file=${entry%:*} n=${entry##*:}
    case $file in
    *.sources)  # deb822: the entry is the n-th paragraph
        awk -v n="$n" 'BEGIN {RS = ""} NR == n {print; exit}' "$file" |
            sed -E 's/^Types:.*/Types: deb-src/' >"$deb_src_entry.sources"
        ;;
    *)  # one line an entry: the n-th line
        sed -n "${n}p" "$file" | sed -E 's/^deb([ \t])/deb-src\1/' >"$deb_src_entry.list"
        ;;
    esac
    echo "Added a deb-src entry for $origin (from $entry)"
}

fetch_fathom_source() {
    [ -f "$fathom_source/src/tbprobe.c" ] && return 0
    if ! apt-get source --print-uris fathom >/dev/null 2>&1; then
        if [ "$(id -u)" -ne 0 ]; then
            echo "The Windows programs need the source of Debian's fathom, and apt has no deb-src entry." >&2
            echo "Add one (a copy of the Debian entry with the type deb-src), run apt-get update as root," >&2
            echo "and then this again." >&2
            return 1
        fi
        if [ ! -e "$deb_src_entry.sources" ] && [ ! -e "$deb_src_entry.list" ]; then
            add_deb_src
        fi
        apt-get update
    fi
    local work
    mkdir -p build
    work=$(mktemp -d build/fathom-download.XXXXXX)
    # As root apt downloads unsandboxed unless its own user may write the folder.
    chmod 777 "$work"
    (cd "$work" && apt-get source fathom >download.log 2>&1) || {
        cat "$work/download.log" >&2
        rm -rf "$work"
        return 1
    }
    rm -rf "$fathom_source"
    mv "$work"/fathom-*/ "$fathom_source"
    rm -rf "$work"
    echo "fathom's source unpacked in $fathom_source"
}

install_missing
if [ "$mode" = all ]; then
    fetch_fathom_source
fi
