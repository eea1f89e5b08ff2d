#!/usr/bin/env bash
# Gives two engines the positions of the conformance files with "list" and "eval" and fails unless
# they answer byte for byte the same (apart from the seed, which is the clock).
# Usage: same_output.sh reference-engine other-engine conformance-dir
set -euo pipefail
reference=$1 other=$2 data=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The FEN is the second field of each case.
positions() { grep -v '^#' "$1" | awk -F' [|] ' 'NF >= 3 {print $2}'; }
{
    positions "$data/movegen.txt" | sed 's/^\(.*\)$/setboard \1\nlist/'
    positions "$data/eval.txt" | sed 's/^\(.*\)$/setboard \1\neval/'
    echo quit
} >"$work/input"

for engine in reference other; do
    (cd "$work" && "${!engine}" <input | sed 's/^seed = -\{0,1\}[0-9]*$/seed = N/' >"$engine.out")
done
lines=$(wc -l <"$work/reference.out")
if [ "$lines" -lt 2500 ]; then
    echo "the reference answered only $lines lines"
    exit 1
fi
if ! cmp "$work/reference.out" "$work/other.out"; then
    diff "$work/reference.out" "$work/other.out" | head -n 20
    exit 1
fi
echo "same $lines lines from both"
