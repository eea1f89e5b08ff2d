#!/usr/bin/env bash
# A match of quelm against another xboard engine, run by Debian's xboard under a virtual X server,
# with quelm spoken to in the xboard protocol or, through Debian's polyglot adapter, in UCI.
# Prints the score and every game that did not end normally; fails if there is one, or if fewer
# games than asked for were played. Everything it starts runs in a session of its own, which is
# killed by id at the end.
#
# Usage: match.sh QUELM [xboard|uci] [GAMES] [TIME_CONTROL] [INCREMENT] [OPPONENT] [LIMIT_SECONDS] [VARIANT]
#   TIME_CONTROL as xboard's -tc (minutes:seconds), INCREMENT in seconds; OPPONENT a command;
#   VARIANT as xboard's -variant (fischerandom: a random Chess960 start each game).
# MATCH_PONDER=1: both engines think on the opponent's time ("Ponder Next Move"); the match then
# also counts quelm's ponder hits and misses from xboard's debug file and fails without one of each.
set -uo pipefail

quelm=$(realpath "${1:?usage: match.sh QUELM [xboard|uci] [GAMES] [TC] [INC] [OPPONENT] [LIMIT]}")
protocol=${2:-xboard}
games=${3:-2}
tc=${4:-0:08}
inc=${5:-0.05}
opponent=${6:-fairymax}
limit=${7:-600}
variant=${8:-normal}

PATH=$PATH:/usr/games
for tool in xboard xvfb-run polyglot setsid; do
    if ! command -v "$tool" >/dev/null; then
        echo "match: $tool is not installed (make deps)" >&2
        exit 1
    fi
done
opponent_path=$(command -v "${opponent%% *}") || { echo "match: $opponent is not installed" >&2; exit 1; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/quelm-match-XXXXXX")
cleanup() {
    # The whole session: xboard, the X server, the engines and the adapter.
    if [ -n "${sid:-}" ]; then
        for pid in $(ps -o pid= -s "$sid" 2>/dev/null); do
            kill -KILL "$pid" 2>/dev/null
        done
    fi
    rm -rf "$dir"
}
trap cleanup EXIT

case $protocol in
    xboard) first=$quelm ;;
    uci) first="polyglot -noini -ec $quelm -ed $dir -log true -lf $dir/polyglot.log" ;;
    *) echo "match: protocol must be xboard or uci, not $protocol" >&2; exit 2 ;;
esac
# Without address-space randomisation: fairymax 5.0b reads out of bounds on some layouts and crashes
# in about a third of its games otherwise (seen after its first move).
second="setarch -R $opponent_path${opponent#"${opponent%% *}"}"

# xboard keeps its settings in ~/.xboardrc: the match starts from its own, and no engine thinks on the
# other's time unless asked.
export HOME=$dir
ponder=false
[ "${MATCH_PONDER:-0}" = 1 ] && ponder=true
# Long shuffles are ended as draws, so that a game's length stays bounded.
# Matches started together look for a free display from different numbers: xvfb-run -a alone can
# hand the same one to both.
setsid timeout --kill-after=10 "$limit" xvfb-run -a -n $((100 + $$ % 5000)) -s "-screen 0 1024x768x24" \
    xboard -fcp "$first" -fd "$dir" -scp "$second" -sd "$dir" \
    -mg "$games" -tc "$tc" -inc "$inc" -variant "$variant" -sgf "$dir/games.pgn" \
    -autoCallFlag true -testClaims true -popupExitMessage false -popupMoveErrors false \
    -adjudicateDrawMoves 200 -ruleMoves 50 -repeatsToDraw 3 -materialDraws true \
    -ponderNextMove $ponder -debug -nameOfDebugFile "$dir/xboard.debug" >"$dir/xboard.out" 2>&1 &
sid=$!
wait "$sid"
status=$?

pgn="$dir/games.pgn"
touch "$pgn"
# MATCH_KEEP names a directory that keeps the games and the logs.
[ -n "${MATCH_KEEP:-}" ] && mkdir -p "$MATCH_KEEP" && cp -r "$dir"/. "$MATCH_KEEP"
# One line per game: result, then white, black and the closing comment.
summary=$(awk '
    /^\[White "/ { w = substr($0, 9, length($0) - 10) }
    /^\[Black "/ { b = substr($0, 9, length($0) - 10) }
    /^\[Result "/ { r = substr($0, 10, length($0) - 11) }
    /^[^[]/ { body = body " " $0 }
    /^\[Event / && w != "" { print r "\t" w "\t" b "\t" last(body); body = ""; w = "" }
    END { if (w != "") print r "\t" w "\t" b "\t" last(body) }
    function last(text,   i) { i = match(text, /\{[^{}]*\}[^{}]*$/); return i ? substr(text, RSTART) : "" }
' "$pgn")

played=0 halves=0 abnormal=0
while IFS=$'\t' read -r result white black ending; do
    [ -z "$result" ] && continue
    played=$((played + 1))
    echo "game $played: $white - $black $result $ending"
    case $result in
        1-0) [[ $white == Quelm* ]] && halves=$((halves + 2)) ;;
        0-1) [[ $black == Quelm* ]] && halves=$((halves + 2)) ;;
        1/2-1/2) halves=$((halves + 1)) ;;
    esac
    if [[ $result == "*" ]] || echo "$ending" | grep -qiE 'time|illegal|forfeit|exit|crash|disconnect|abort|lost contact|unexpected|error'; then
        abnormal=$((abnormal + 1))
        echo "abnormal game $played: $white - $black $result $ending"
    fi
done <<<"$summary"

points=$((halves / 2))$([ $((halves % 2)) -eq 1 ] && echo .5)
echo "$protocol match ($variant), $tc + $inc s: quelm $points of $played against $opponent ($games asked for)"
if [ "$status" -ne 0 ]; then
    echo "xboard did not finish in ${limit} s (status $status); the end of its log:"
    tail -n 20 "$dir/xboard.debug" 2>/dev/null
fi
ponder_ok=true
if $ponder && [ "$protocol" = uci ]; then
    # polyglot turns a hit into "ponderhit" and a miss into "stop" and a new "go".
    hits=$(grep -c 'Adapter->Engine: ponderhit' "$dir/polyglot.log")
    misses=$(grep -c 'Adapter->Engine: stop' "$dir/polyglot.log")
elif $ponder; then
    # After each move xboard passes to quelm: a hit goes on from the pondering, so quelm's first
    # thinking line is deeper than 1, or it moves at once; a miss starts a search at depth 1.
    read -r hits misses < <(awk '
        / >first *: / { line = $0; sub(/.*>first *: /, "", line)
                        if (line ~ /^[a-h][1-8][a-h][1-8][qrbn]?$/ && waiting == 0) { waiting = 1; first = "" } next }
        / <first *: / && waiting { line = $0; sub(/.*<first *: /, "", line)
                        if (line ~ /^move /) { if (first == "" || first + 0 > 1) hits++; else misses++; waiting = 0 }
                        else if (first == "" && line ~ /^ *[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+/) { split(line, f, " "); first = f[1] } }
        END { print hits + 0, misses + 0 }' "$dir/xboard.debug")
fi
if $ponder; then
    echo "quelm pondered: $hits hits, $misses misses"
    [ "$hits" -gt 0 ] && [ "$misses" -gt 0 ] || ponder_ok=false
fi
[ "$status" -eq 0 ] && [ "$played" -eq "$games" ] && [ "$abnormal" -eq 0 ] && $ponder_ok
