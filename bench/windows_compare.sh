#!/usr/bin/env bash
# Speed of the Windows x86-64 build under wine beside the Linux release build, on the same perft
# counts and fixed-depth searches. Wine adds little to pure computation, so a ratio far from 1 means
# the Windows build lacks an optimisation.
# Usage: bench/windows_compare.sh path/to/linux/quelm [path/to/windows/quelm.exe] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux=${1:?usage: windows_compare.sh path/to/linux/quelm [path/to/quelm.exe] [runs]}
windows=${2:-$root/build/windows/quelm.exe}
runs=${3:-5}
if [ ! -f "$windows" ] || ! command -v wine >/dev/null; then
    echo "windows: no Windows build or no wine (make test builds it), skipping the comparison"
    exit 0
fi
wine_run() { "$root/scripts/wine.sh" "$windows" "$@"; }

# Best of several runs, in seconds, as the engine itself measured it (no process start-up).
best() { sort -g | head -n 1; }

perft_seconds() {  # engine fen depth
    for _ in $(seq "$runs"); do
        printf 'setboard %s\nperft %s\nquit\n' "$2" "$3" | "$1" | awk '/ Time:/ {print $2}'
    done | best
}

# A search ends when its input ends, so the input stays open until the best move is out.
search_seconds() {  # engine fen depth
    for _ in $(seq "$runs"); do
        coproc proc { "$1"; }
        printf 'uci\nposition fen %s\ngo depth %s\n' "$2" "$3" >&"${proc[1]}"
        local line ms=
        while IFS= read -r -t 300 line <&"${proc[0]}"; do
            [[ $line == "info time "* ]] && ms=$(awk '{print $3}' <<<"$line")
            [[ $line == bestmove* ]] && break
        done
        printf 'quit\n' >&"${proc[1]}"
        wait "$proc_PID" || true
        awk -v ms="$ms" 'BEGIN { printf "%.3f\n", ms / 1000 }'
    done | best
}

printf '%-8s %-10s %6s %10s %10s %8s\n' work position depth linux_s windows_s ratio
while read -r work name depth fen; do
    if [ "$work" = perft ]; then
        l=$(perft_seconds "$linux" "$fen" "$depth")
        w=$(perft_seconds wine_run "$fen" "$depth")
    else
        l=$(search_seconds "$linux" "$fen" "$depth")
        w=$(search_seconds wine_run "$fen" "$depth")
    fi
    ratio=$(awk -v l="$l" -v w="$w" 'BEGIN { printf "%.2f", w / l }')
    printf '%-8s %-10s %6s %10.3f %10.3f %8s\n' "$work" "$name" "$depth" "$l" "$w" "$ratio"
done <<'POSITIONS'
perft start 6 rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1
perft kiwipete 5 r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1
search start 10 rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1
search middle 9 r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8
POSITIONS
echo "ratio = windows time / linux time (1: as fast; above 1: the Windows build is slower)"
