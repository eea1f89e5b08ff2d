#!/usr/bin/env bash
# Starts the release engine in build/run, the directory that holds its opening book (and quelm.log with
# -log). On the first run the book is built there from Debian's eco.pgn by the engine's own "book import"
# and "book save book.bin"; later runs load that book.bin. The Win at Chess suite is put beside it. The
# arguments are passed to the engine.
set -euo pipefail
cd "$(dirname "$0")/.."

engine=$PWD/build/release/quelm
eco=/usr/share/pgn-extract/eco.pgn
mkdir -p build/run
# The sample files the README's examples name, beside the engine: the Win at Chess suite.
for sample in tests/data/epd/wac.epd; do
    [ -e "build/run/$(basename "$sample")" ] || cp "$sample" build/run/
done
cd build/run
if [ ! -e book.bin ] && [ -f "$eco" ]; then
    echo "First run: building the opening book build/run/book.bin from $eco"
    printf 'book import %s\nbook save book.bin\nquit\n' "$eco" | "$engine" >book-import.log 2>&1 ||
        echo "could not build the book; see build/run/book-import.log"
fi
exec "$engine" "$@"
