#!/usr/bin/env bash
# Perft speed of quelm against Debian's stockfish counting the same trees, side by side.
# Usage: bench/perft_compare.sh path/to/quelm [runs]
set -euo pipefail
quelm=${1:?usage: perft_compare.sh path/to/quelm [runs]}
runs=${2:-7}
stockfish=$(command -v stockfish || echo /usr/games/stockfish)
if [ ! -x "$stockfish" ]; then
    echo "perft: stockfish not installed (make deps), skipping the comparison"
    exit 0
fi

now() { date +%s.%N; }

# Best of several runs, in seconds: on a shared machine the fastest run is the one least disturbed.
best() { sort -g | head -n 1; }

quelm_time() {  # fen depth
    for _ in $(seq "$runs"); do
        printf 'setboard %s\nperft %s\n' "$1" "$2" | "$quelm" | awk '/ Time:/ {print $2}'
    done | best
}

stockfish_time() {  # fen depth
    for _ in $(seq "$runs"); do
        local t0 t1 t2
        t0=$(now)
        printf 'quit\n' | "$stockfish" >/dev/null
        t1=$(now)
        printf 'position fen %s\ngo perft %s\nquit\n' "$1" "$2" | "$stockfish" >/dev/null
        t2=$(now)
        awk -v a="$t0" -v b="$t1" -v c="$t2" 'BEGIN { printf "%.6f\n", (c - b) - (b - a) }'
    done | best
}

printf '%-10s %6s %12s %12s %8s\n' position depth quelm_s stockfish_s ratio
while read -r name depth fen; do
    q=$(quelm_time "$fen" "$depth")
    s=$(stockfish_time "$fen" "$depth")
    ratio=$(awk -v s="$s" -v q="$q" 'BEGIN { printf "%.4f", s / q }')
    printf '%-10s %6s %12.3f %12.3f %8.2f\n' "$name" "$depth" "$q" "$s" "$ratio"
done <<'POSITIONS'
start 6 rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1
kiwipete 5 r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1
POSITIONS
echo "ratio = stockfish time / quelm time (above 1: quelm is faster)"
