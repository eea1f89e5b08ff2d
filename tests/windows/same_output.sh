#!/usr/bin/env bash
# Gives two engines the positions of the conformance files, with "list", "eval" and a search to
# depth 5 in xboard mode with "post", as xboard sends it, and fails unless they answer byte for byte
# the same, apart from the seed and the time column of the thinking lines, which follow the clock.
# Usage: same_output.sh reference-engine other-engine conformance-dir
set -euo pipefail
reference=$(realpath "$1") other=$(realpath "$2") data=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The FEN is the second field of each case.
positions() { grep -v '^#' "$1" | awk -F' [|] ' 'NF >= 3 {print $2}'; }
{
    positions "$data/movegen.txt" | sed 's/^\(.*\)$/setboard \1\nlist/'
    positions "$data/eval.txt" | sed 's/^\(.*\)$/setboard \1\neval/'
    echo quit
} >commands
grep '^FEN ' "$data/think.txt" | cut -c5- >searches

mask() { sed -E 's/^seed = -?[0-9]+$/seed = N/; s/^( *[0-9]+ +-?[0-9]+) +[0-9]+( +[0-9]+ \t)/\1 T\2/'; }

# A search ends early when its input ends, so each one keeps the input open until the move is out.
search() {  # engine fen
    coproc proc { "$1"; }
    printf 'xboard\npost\nsd 5\nsetboard %s\ngo\n' "$2" >&"${proc[1]}"
    local line
    while IFS= read -r -t 120 line <&"${proc[0]}"; do
        printf '%s\n' "$line"
        [[ $line == "move "* ]] && break
    done
    printf 'quit\n' >&"${proc[1]}"
    wait "$proc_PID"
}

for side in reference other; do
    program=${!side}
    {
        "$program" <commands
        while IFS= read -r fen; do
            search "$program" "$fen"
        done <searches
    } | mask >"$side.out"
done

lines=$(wc -l <reference.out)
moves=$(grep -c '^move ' reference.out || true)
if [ "$lines" -lt 2500 ] || [ "$moves" -ne "$(wc -l <searches)" ]; then
    echo "the reference answered only $lines lines with $moves moves"
    exit 1
fi
if ! cmp reference.out other.out; then
    diff reference.out other.out | head -n 20
    exit 1
fi
echo "same $lines lines, $moves searches, from both"
