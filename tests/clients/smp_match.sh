#!/usr/bin/env bash
# Strength of the parallel search, under cutechess-cli: quelm on 4 threads against itself on 1, or
# against Debian's toga2 on the same number of threads ("Number of Threads"). Openings are the first
# 8 plies of random games of Debian's eco.pgn, each played with both colours; neither engine has a
# book of its own. Prints cutechess-cli's score after every game and the Elo difference with its
# error margin every 10 games and at the end.
# Not part of make test: 200 games at 10 s + 0.1 s take over an hour.
#
# Usage: smp_match.sh QUELM self|toga4|toga1 [GAMES]
#   self: 4 threads against 1; toga4, toga1: against toga2 with 4 or 1 threads each.
# TC (cutechess-cli's tc, default 10+0.1), CONCURRENCY (games at once, default 1: a game of 4 threads
# wants 4 cores for each engine), CUTECHESS (the cutechess-cli program; default: what
# tools/cutechess.sh under SHARED builds, ../shared from the project root by default), ECO (the
# openings) and PGN (a file to keep the games in) override.
set -euo pipefail

quelm=$(realpath "${1:?usage: smp_match.sh QUELM self|toga4|toga1 [GAMES]}")
match=${2:?usage: smp_match.sh QUELM self|toga4|toga1 [GAMES]}
games=${3:-200}
tc=${TC:-10+0.1}
concurrency=${CONCURRENCY:-1}
eco=${ECO:-/usr/share/pgn-extract/eco.pgn}
root=$(cd "$(dirname "$0")/../.." && pwd)
cutechess=${CUTECHESS:-$(bash "${SHARED:-$root/../shared}/tools/cutechess.sh")}
toga=$(command -v toga2 || echo /usr/games/toga2)

for tool in "$cutechess" "$toga"; do
    [ -x "$tool" ] || { echo "smp_match: $tool is not there (make deps)" >&2; exit 1; }
done
[ -f "$eco" ] || { echo "smp_match: no openings at $eco (make deps)" >&2; exit 1; }

# The engines run where there is no book file.
dir=$(mktemp -d "${TMPDIR:-/tmp}/quelm-smp-XXXXXX")
trap 'rm -rf "$dir"' EXIT

quelm_with() {  # threads name
    echo "-engine name=$2 cmd=$quelm dir=$dir proto=uci option.Threads=$1 option.Hash=64"
}
toga_with() {  # threads
    echo "-engine name=toga2-$1t cmd=$toga dir=$dir proto=uci option.OwnBook=false option.Hash=64"
}

case $match in
    self) engines=("$(quelm_with 4 quelm-4t)" "$(quelm_with 1 quelm-1t)") ;;
    toga4) engines=("$(quelm_with 4 quelm-4t)" "$(toga_with 4) option.Number of Threads=4") ;;
    toga1) engines=("$(quelm_with 1 quelm-1t)" "$(toga_with 1)") ;;
    *) echo "smp_match: the match is self, toga4 or toga1, not $match" >&2; exit 2 ;;
esac

# The engine lines are split at blanks, but toga2's option name holds two: it goes as one word.
args=()
for e in "${engines[@]}"; do
    if [[ $e == *"option.Number of Threads="* ]]; then
        read -r -a words <<<"${e%% option.Number of Threads=*}"
        args+=("${words[@]}" "option.Number of Threads=${e##*=}")
    else
        read -r -a words <<<"$e"
        args+=("${words[@]}")
    fi
done

"$cutechess" "${args[@]}" -each tc="$tc" -games 2 -rounds $(((games + 1) / 2)) -repeat \
    -openings file="$eco" format=pgn order=random plies=8 -concurrency "$concurrency" \
    -draw movenumber=40 movecount=8 score=10 -resign movecount=4 score=800 \
    -ratinginterval 10 -pgnout "${PGN:-$dir/games.pgn}" -recover 2>&1 | grep --line-buffered -E "^(Score of|Elo difference|Finished match)|rror" || true
