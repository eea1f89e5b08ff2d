#!/usr/bin/env bash
# Matches of quelm's playing levels (UCI_LimitStrength, UCI_Elo) under cutechess-cli, not part of make test.
#
#   levels.sh QUELM stockfish ELO GAMES [SF_ELO]
#                                         quelm at level ELO against Debian's stockfish at UCI_Elo ELO
#                                         (or SF_ELO, 1350 to 2850)
#   levels.sh QUELM ladder LOW HIGH GAMES quelm at level HIGH against quelm at level LOW
#   levels.sh QUELM book GAMES            quelm with a Polyglot book made from eco.pgn (polyglot make-book)
#                                         against stockfish at UCI_Elo 1350; counts quelm's book moves
#
# Games at 10 s + 0.1 s (TC overrides it), in pairs from random eco.pgn openings of 8 plies with
# colours reversed, at most 3 at once (CONCURRENCY, never more than 3). Prints cutechess-cli's score
# and Elo difference with its error margin. cutechess-cli is found as CUTECHESS, else built by
# ../shared/tools/cutechess.sh (SHARED overrides the shared folder).
set -uo pipefail

usage="usage: levels.sh QUELM stockfish ELO GAMES | ladder LOW HIGH GAMES | book GAMES"
quelm=$(realpath "${1:?$usage}")
mode=${2:?$usage}
tc=${TC:-10+0.1}
concurrency=${CONCURRENCY:-3}
[ "$concurrency" -gt 3 ] && concurrency=3
eco=/usr/share/pgn-extract/eco.pgn
PATH=$PATH:/usr/games

root=$(cd "$(dirname "$0")/../.." && pwd)
shared=${SHARED:-$root/../shared}
cutechess=${CUTECHESS:-$("$shared/tools/cutechess.sh")} || { echo "levels: no cutechess-cli" >&2; exit 1; }
for tool in stockfish polyglot; do
    command -v "$tool" >/dev/null || { echo "levels: $tool is not installed (make deps)" >&2; exit 1; }
done
[ -f "$eco" ] || { echo "levels: $eco is missing (make deps)" >&2; exit 1; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/quelm-levels-XXXXXX")
trap 'rm -rf "$dir"' EXIT

# The engines run in a folder without book files: no own book.
level() { echo "-engine name=quelm-$1 cmd=$quelm dir=$dir proto=uci option.UCI_LimitStrength=true option.UCI_Elo=$1"; }
stockfish_at() {
    echo "-engine name=stockfish-$1 cmd=stockfish dir=$dir proto=uci option.Threads=1 option.Hash=16" \
        "option.UCI_LimitStrength=true option.UCI_Elo=$1"
}

case $mode in
    stockfish) games=${4:?$usage}; engines="$(level "${3:?$usage}") $(stockfish_at "${5:-$3}")" ;;
    ladder) games=${5:?$usage}; engines="$(level "${4:?$usage}") $(level "${3:?$usage}")" ;;
    book)
        games=${3:?$usage}
        polyglot make-book -pgn "$eco" -bin "$dir/eco.bin" -min-game 1 >/dev/null || exit 1
        engines="-engine name=quelm-book cmd=$quelm dir=$dir proto=uci option.BookFile=$dir/eco.bin $(stockfish_at 1350)"
        ;;
    *) echo "$usage" >&2; exit 2 ;;
esac

openings="-openings file=$eco format=pgn order=random plies=8"
if [ "$mode" = book ]; then
    openings=""  # the book itself opens the game
    DEBUG=1
fi
rounds=$(((games + 1) / 2))
# shellcheck disable=SC2086
"$cutechess" $engines -each tc="$tc" -games 2 -rounds "$rounds" -repeat -concurrency "$concurrency" \
    $openings -recover \
    -draw movenumber=40 movecount=8 score=10 -resign movecount=4 score=1000 \
    -pgnout "$dir/games.pgn" ${DEBUG:+-debug} >"$dir/cutechess.log" 2>&1
status=$?
grep -E '^(Score of|Elo difference|Finished match)' "$dir/cutechess.log" | tail -3
grep -c 'disconnects\|illegal move\|stalls' "$dir/games.pgn" | sed 's/^/games lost to a fault: /'
# Losses on time, by engine (the score above counts them): on a loaded machine Stockfish's levels lose some.
awk '/^\[White "/ { w = $2 } /^\[Black "/ { b = $2 }
     /White loses on time/ { lost[w]++ } /Black loses on time/ { lost[b]++ }
     END { for (e in lost) { name = e; gsub(/"|\]/, "", name); print "lost on time: " name " " lost[e]; n++ }
           if (n == 0) print "lost on time: none" }' "$dir/games.pgn"
if [ "$mode" = book ]; then
    grep -c '<quelm-book([0-9]*): info string book move' "$dir/cutechess.log" | sed 's/^/book moves played: /'
    grep -m 4 '<quelm-book([0-9]*): info string book move' "$dir/cutechess.log"
fi
[ -n "${KEEP:-}" ] && cp "$dir/games.pgn" "$dir/cutechess.log" "$KEEP"/
exit $status
