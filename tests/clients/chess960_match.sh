#!/usr/bin/env bash
# Chess960 games of quelm under cutechess-cli (-variant fischerandom, a random start for each pair
# of games, colours reversed), in UCI and in the xboard protocol, against Debian's stockfish at a low
# skill level. Prints each protocol's score with its error bars and every game that ended by an
# illegal move, a forfeit on time, a stall or a lost connection; fails if there is one. Not part of
# make test: cutechess-cli is not a Debian package (../shared/tools/cutechess.sh builds it).
#
# Usage: chess960_match.sh QUELM [GAMES] [TIME_CONTROL] [SKILL]
#   GAMES per protocol (default 100), TIME_CONTROL as cutechess-cli's tc (default 5+0.05), SKILL
#   stockfish's "Skill Level" (default 3).
# CUTECHESS names cutechess-cli, SHARED the shared folder (default ../shared), CONCURRENCY the games
# at once (default 3), OUT the directory for the PGN files (default build/chess960-match), PROTOCOLS
# the protocols to play (default "uci xboard").
# Stockfish gets a Move Overhead of 200 ms: with its own 10 ms it loses games on time whenever the
# machine is busy.
set -uo pipefail
cd "$(dirname "$0")/../.."

quelm=$(realpath "${1:?usage: chess960_match.sh QUELM [GAMES] [TIME_CONTROL] [SKILL]}")
games=${2:-100}
tc=${3:-5+0.05}
skill=${4:-3}
cutechess=${CUTECHESS:-$(bash "${SHARED:-../shared}/tools/cutechess.sh")} || exit 1
concurrency=${CONCURRENCY:-3}
out=${OUT:-build/chess960-match}
mkdir -p "$out"
PATH=$PATH:/usr/games
stockfish=$(command -v stockfish) || { echo "chess960_match: stockfish is not installed (make deps)" >&2; exit 1; }

status=0
for protocol in ${PROTOCOLS:-uci xboard}; do
    pgn=$out/chess960-$protocol.pgn
    rm -f "$pgn"
    echo "== $protocol: $games games at $tc against stockfish (Skill Level $skill)"
    "$cutechess" -variant fischerandom -games "$((games / 2 * 2))" -repeat -concurrency "$concurrency" \
        -engine name="Quelm-$protocol" cmd="$quelm" proto="$protocol" \
        -engine name=stockfish cmd="$stockfish" proto=uci option.Threads=1 option.Hash=16 \
        option."Skill Level"="$skill" option."Move Overhead"=200 \
        -each tc="$tc" -recover -pgnout "$pgn" -ratinginterval 0 >"$out/chess960-$protocol.log" 2>&1
    # Score from quelm's side, the error bars of two standard errors, and the abnormal endings.
    awk -v me="Quelm-$protocol" -v protocol="$protocol" '
        /^\[White "/ { white = substr($0, 9, length($0) - 10) }
        /^\[Black "/ { black = substr($0, 9, length($0) - 10) }
        /^\[Result "/ { result = substr($0, 10, length($0) - 11) }
        /^\[Termination "/ { termination = substr($0, 15, length($0) - 16) }
        /^[^[]/ && NF { body = body " " $0 }
        /^\[Event / && white != "" { finish() }
        END { if (white != "") finish(); report() }
        function finish(   s, ending) {
            n++
            s = result == "1-0" ? 1 : result == "0-1" ? 0 : result == "1/2-1/2" ? 0.5 : -1
            if (s >= 0 && white != me) s = 1 - s
            if (s >= 0) { total += s; squares += s * s; scored++ }
            ending = body
            sub(/.*\{/, "{", ending)
            if (s < 0 || termination ~ /time forfeit|illegal|stall|disconnect|abandon|unterminated/ ||
                ending ~ /illegal|on time|stall|disconnect|crash|connection/) {
                abnormal++
                print "abnormal game " n " (" white " - " black "): " result " " termination " " ending
            }
            white = ""; body = ""; termination = ""
        }
        function report(   mean, sd, elo, lo, hi) {
            if (scored == 0) { print protocol ": no games"; exit 1 }
            mean = total / scored
            sd = sqrt((squares / scored - mean * mean) / scored)
            printf "%s: %d games, quelm %.1f points (%.1f%% +- %.1f%%), %d abnormal\n", protocol, n, total,
                100 * mean, 200 * sd, abnormal
            exit abnormal > 0
        }' "$pgn" || status=1
done
exit $status
