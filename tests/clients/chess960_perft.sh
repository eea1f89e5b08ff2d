#!/usr/bin/env bash
# Chess960 perft against Debian's stockfish (with UCI_Chess960), the yardstick of the fixture
# tests/data/chess960/perft.txt: one line a position, "FEN;DEPTH;COUNT".
#
#   chess960_perft.sh make QUELM FIXTURE [GAMES]  writes the fixture: the 960 start positions (their
#       FEN from quelm's "chess960 N", X-FEN) and the positions after GAMES (100) random games of 8
#       to 40 plies from random starts (their FEN from stockfish, Shredder-FEN), each with stockfish's
#       count to depth 4.
#   chess960_perft.sh check QUELM FIXTURE  counts every fixture position with quelm and with
#       stockfish and reports each difference; fails on one.
# STOCKFISH overrides the stockfish command.
set -euo pipefail

mode=${1:?usage: chess960_perft.sh make|check QUELM FIXTURE [GAMES]}
quelm=${2:?usage: chess960_perft.sh make|check QUELM FIXTURE [GAMES]}
fixture=${3:?usage: chess960_perft.sh make|check QUELM FIXTURE [GAMES]}
games=${4:-100}
depth=4
stockfish=${STOCKFISH:-$(command -v stockfish || echo /usr/games/stockfish)}
[ -x "$stockfish" ] || { echo "chess960_perft: stockfish is not installed (make deps)" >&2; exit 77; }

coproc SF { "$stockfish"; }
trap 'kill "$SF_PID" 2>/dev/null || true' EXIT
# Fixed descriptors: a coprocess's own are closed in the subshells below.
exec 3<&"${SF[0]}" 4>&"${SF[1]}"
say() { printf '%s\n' "$*" >&4; }
say "setoption name UCI_Chess960 value true"

# Reads stockfish's answer up to the line that starts with $1, printing the lines before it.
upto() {
    local line
    while IFS= read -r -t 60 line <&3; do
        [[ $line == "$1"* ]] && { printf '%s\n' "$line"; return; }
        printf '%s\n' "$line"
    done
    echo "chess960_perft: no answer from stockfish" >&2
    exit 1
}

# The leaf count of a position (FEN, then optional moves) to the given depth.
sf_count() {  # depth position-words
    local d=$1
    shift
    say "position $*"
    say "go perft $d"
    upto "Nodes searched:" | awk -F': ' '/^Nodes searched:/ { print $2 }'
}

sf_moves() {  # position-words
    say "position $*"
    say "go perft 1"
    upto "Nodes searched:" | awk -F':' '/^[a-h][1-8][a-h][1-8][nbrq]?: / { print $1 }'
}

sf_fen() {  # position-words
    say "position $*"
    say "d"
    upto "Checkers:" | awk '/^Fen: / { sub(/^Fen: /, ""); print }'
}

case $mode in
make)
    : >"$fixture"
    starts=$(for n in $(seq 0 959); do echo "chess960 $n"; echo fen; done | "$quelm" | grep -E '^[rnbqkRNBQK]{8}/')
    [ "$(echo "$starts" | wc -l)" -eq 960 ] || { echo "chess960_perft: quelm gave no 960 starts" >&2; exit 1; }
    while IFS= read -r fen; do
        echo "$fen;$depth;$(sf_count "$depth" fen "$fen")" >>"$fixture"
    done <<<"$starts"
    RANDOM=960
    for _ in $(seq "$games"); do
        start=$(echo "$starts" | sed -n "$((RANDOM % 960 + 1))p")
        plies=$((8 + RANDOM % 33))
        moves=""
        for _ in $(seq "$plies"); do
            mapfile -t legal < <(sf_moves fen "$start" moves $moves)
            [ "${#legal[@]}" -gt 0 ] || break
            moves="$moves ${legal[$((RANDOM % ${#legal[@]}))]}"
        done
        fen=$(sf_fen fen "$start" moves $moves)
        echo "$fen;$depth;$(sf_count "$depth" fen "$fen")" >>"$fixture"
    done
    echo "chess960_perft: $(wc -l <"$fixture") positions written to $fixture"
    ;;
check)
    bad=0
    n=0
    while IFS=';' read -r fen d count; do
        n=$((n + 1))
        ours=$(printf 'setoption name UCI_Chess960 value true\nposition fen %s\nperft %s\n' "$fen" "$d" | "$quelm" |
            awk '/Nodes:/ { print $2 }')
        theirs=$(sf_count "$d" fen "$fen")
        if [ "$ours" != "$theirs" ] || [ "$theirs" != "$count" ]; then
            echo "differs: $fen depth $d: quelm $ours, stockfish $theirs, fixture $count"
            bad=$((bad + 1))
        fi
    done <"$fixture"
    echo "chess960_perft: $n positions, $bad differences"
    [ "$bad" -eq 0 ]
    ;;
*) echo "chess960_perft: mode must be make or check, not $mode" >&2; exit 2 ;;
esac
