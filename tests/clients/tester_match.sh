#!/usr/bin/env bash
# A match as engine testers play one: quelm against a UCI engine under fastchess (the match runner of
# OpenBench's workers) or cutechess-cli. Openings are the first 8 plies of random games of Debian's
# eco.pgn, each played with both colours; no adjudication, and neither engine has a book of its own.
# Under fastchess quelm's UCI is checked first (fastchess --compliance), and fastchess's warnings
# (protocol slips: a best move that is not the start of the last variation, a variation that goes on
# past a draw, an illegal move in one) are logged at level warn and printed with the result, counted
# by kind and engine; cutechess-cli's own warnings likewise. Then the score with its error bar, the
# games that ended abnormally and the lowest clock quelm reached (gauntlet_report.py).
# Ends with status 1 when the check fails, quelm draws a warning or a game of quelm's ends abnormally.
# Not part of make test: neither runner is a Debian package (../shared/tools/fastchess.sh and
# cutechess.sh build them).
#
# Usage: tester_match.sh QUELM [GAMES [OPPONENT]]
#   GAMES: 200 unless given (pairs of games: rounded up to an even count).
#   OPPONENT: toga2 (the default) or stockfish, Debian's, or the path of a UCI engine, such as an
#             earlier quelm build (then called Base).
# RUNNER (fastchess or cutechess; fastchess unless set), TC (2+0.02 unless set), CONCURRENCY (games at
# once; the cores less two unless set), PROTOCOL (quelm's under cutechess-cli: uci or xboard), SPRT
# (for example "elo0=0 elo1=5 alpha=0.05 beta=0.05": the match ends when the test decides), OPTIONS
# (quelm's engine options as option.NAME=VALUE words; "option.Hash=16" under UCI unless set),
# OPPONENT_OPTIONS (more options for the opponent, as "option.UCI_LimitStrength=true
# option.UCI_Elo=2500" to place quelm on Stockfish's scale; it always has Hash 16), OUT
# (the folder of the games and logs; build/tester-match unless set), FASTCHESS and CUTECHESS (the
# programs; default: what fastchess.sh and cutechess.sh of SHARED/tools print, SHARED being ../shared
# from the project root unless set).
set -uo pipefail
usage="usage: tester_match.sh QUELM [GAMES [OPPONENT]]"
quelm=$(realpath "${1:?$usage}")
games=${2:-200}
opponent=${3:-toga2}
# A path is the caller's.
[[ $opponent == */* ]] && opponent=$(realpath "$opponent")
cd "$(dirname "$0")/../.." || exit 1
root=$PWD

runner=${RUNNER:-fastchess}
tc=${TC:-2+0.02}
concurrency=${CONCURRENCY:-$(($(nproc) - 2))}
[ "$concurrency" -lt 1 ] && concurrency=1
protocol=${PROTOCOL:-uci}
# xboard has no Hash option: the table keeps its size.
if [ "$protocol" = uci ]; then
    options=${OPTIONS-option.Hash=16}
else
    options=${OPTIONS-}
fi
out=${OUT:-build/tester-match}
eco=/usr/share/pgn-extract/eco.pgn
shared=${SHARED:-../shared}
PATH=$PATH:/usr/games
rounds=$(((games + 1) / 2))

case $runner in
fastchess) program=${FASTCHESS:-$(bash "$shared/tools/fastchess.sh")} || exit 1 ;;
cutechess) program=${CUTECHESS:-$(bash "$shared/tools/cutechess.sh")} || exit 1 ;;
*)
    echo "tester_match: RUNNER is fastchess or cutechess, not $runner" >&2
    exit 2
    ;;
esac
if [ "$runner" = fastchess ] && [ "$protocol" != uci ]; then
    echo "tester_match: fastchess speaks UCI only" >&2
    exit 2
fi
case $opponent in
toga2 | stockfish)
    name=$opponent
    command=$(command -v "$opponent") || {
        echo "tester_match: $opponent is not installed (make deps)" >&2
        exit 1
    }
    ;;
*)
    name=Base
    command=$opponent
    ;;
esac
[ -f "$eco" ] || {
    echo "tester_match: no openings at $eco (make deps)" >&2
    exit 1
}

# The engines run where there is no book file.
dir=$(mktemp -d "${TMPDIR:-/tmp}/quelm-tester-XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir -p "$out"
out=$(cd "$out" && pwd)
pgn=$out/$runner.pgn log=$out/$runner.log warnings=$out/$runner-warnings.log
rm -f "$pgn" "$log" "$warnings"

status=0
if [ "$runner" = fastchess ]; then
    echo "== fastchess --compliance $quelm"
    if ! (cd "$dir" && "$program" --compliance "$quelm") >"$out/compliance.log" 2>&1; then
        status=1
    fi
    tail -n 1 "$out/compliance.log"
fi

opponent_options=(option.Hash=16)
[ "$opponent" = toga2 ] && opponent_options+=(option.OwnBook=false)
read -r -a more_options <<<"${OPPONENT_OPTIONS:-}"
opponent_options+=("${more_options[@]}")
sprt=()
if [ -n "${SPRT:-}" ]; then
    read -r -a words <<<"$SPRT"
    sprt=(-sprt "${words[@]}")
fi
read -r -a quelm_options <<<"$options"
echo "== $runner: $((rounds * 2)) games of Quelm against $name at $tc, $concurrency at once"
if [ "$runner" = fastchess ]; then
    # From the output folder, where fastchess keeps the state of the match (config.json).
    cd "$out" || exit 1
    "$program" -engine name=Quelm cmd="$quelm" dir="$dir" "${quelm_options[@]}" \
        -engine name="$name" cmd="$command" dir="$dir" "${opponent_options[@]}" \
        -each tc="$tc" proto=uci -openings file="$eco" format=pgn order=random plies=8 \
        -rounds "$rounds" -repeat -concurrency "$concurrency" "${sprt[@]}" -recover \
        -pgnout file="$pgn" -log file="$warnings" level=warn append=false -ratinginterval 0 >"$log" 2>&1
    # The result block, between its rules of dashes.
    awk '/^Results of /{keep = 1} keep && /^-+$/{exit} keep' "$log"
else
    "$program" -engine name=Quelm cmd="$quelm" dir="$dir" proto="$protocol" "${quelm_options[@]}" \
        -engine name="$name" cmd="$command" dir="$dir" proto=uci "${opponent_options[@]}" \
        -each tc="$tc" timemargin=0 -openings file="$eco" format=pgn order=random plies=8 \
        -games 2 -rounds "$rounds" -repeat -concurrency "$concurrency" "${sprt[@]}" -recover \
        -pgnout "$pgn" -ratinginterval 0 >"$log" 2>&1
    # The last score, and the test's verdict when there is a test.
    summary='^(Score of|Elo difference)'
    [ ${#sprt[@]} -gt 0 ] && summary='^(Score of|Elo difference|SPRT)'
    grep -E "$summary" "$log" | tail -n $((${#sprt[@]} > 0 ? 3 : 2))
    grep -i '^warning' "$log" >"$warnings"
fi

# A warning is its first line; the engine it names decides whose it is. Its kind is its text without
# the move and the engine.
count=$(grep -c 'Warning[;:]' "$warnings" 2>/dev/null)
echo "warnings: ${count:-0}"
if [ "${count:-0}" -gt 0 ]; then
    grep -o 'Warning[;:].*' "$warnings" | sed -E 's/^Warning[;:] *//; s/ - (move [^ ]+ )?from ([^ ]+)$/ (\2)/' |
        sort | uniq -c | sort -rn
    echo "the first of them, with the position (all in $warnings):"
    grep -m 1 -A 3 'Warning[;:]' "$warnings" | cut -c 1-300
    if grep 'Warning[;:]' "$warnings" | grep -Eq '(^|[^A-Za-z0-9_-])Quelm([^A-Za-z0-9_-]|$)'; then
        status=1
    fi
fi
python3 "$root/tests/clients/gauntlet_report.py" Quelm "$pgn" || status=1
echo "games: $pgn; the runner's output: $log"
exit $status
