#!/usr/bin/env bash
# Endgames with the Syzygy tables against Debian's stockfish without them (Skill Level 20) under
# cutechess-cli: quelm takes the winning side of won positions (KQ v KR, KR v K, KP v K), which it
# must win within the fifty-move rule, and each side of drawn ones (KR v KR, KB v KP), which it must
# not lose. Prints every game's result and the counts; fails when a game goes wrong.
#
# Usage: tablebase_games.sh QUELM [TIME_CONTROL]
#   TIME_CONTROL as cutechess-cli's tc (default 10+0.1). SYZYGY overrides the tables' folder
#   (tests/data/syzygy); empty, quelm plays without tables. CUTECHESS names cutechess-cli, else
#   ../shared/tools/cutechess.sh (relative to the project root) builds it and says where it is.
#   GAMES_AT_ONCE: how many games run side by side (default 3).
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
quelm=$(realpath "${1:?usage: tablebase_games.sh QUELM [TIME_CONTROL]}")
tc=${2:-10+0.1}
at_once=${GAMES_AT_ONCE:-3}
tables=${SYZYGY-$root/tests/data/syzygy}
cutechess=${CUTECHESS:-$(bash "$root/../shared/tools/cutechess.sh")} || {
    echo "tablebase_games: no cutechess-cli" >&2
    exit 1
}
stockfish=/usr/games/stockfish
[ -x "$stockfish" ] || { echo "tablebase_games: stockfish is not installed (make deps)" >&2; exit 1; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/quelm-tbgames-XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill -- "-$pid" 2>/dev/null
    done
    rm -rf "$dir"
}
trap cleanup EXIT

# FEN (White to move), what quelm must get, and which colours it plays.
games=(
    "3k4/3r4/8/3K4/8/8/8/7Q w - -|win|white"  # KQ v KR, 37 plies to the capture
    "8/8/8/8/8/2k5/2r5/K6Q w - -|win|white"   # KQ v KR, 57 plies
    "2Q4K/8/8/8/8/8/k2r4/8 w - -|win|white"   # KQ v KR, 47 plies
    "7Q/2K5/8/8/8/5r2/2k5/8 w - -|win|white"  # KQ v KR, 43 plies
    "8/8/8/4k3/8/8/8/R3K3 w - -|win|white"    # KR v K
    "8/8/8/8/3k4/8/8/6RK w - -|win|white"     # KR v K
    "8/8/8/7K/8/7R/5k2/8 w - -|win|white"     # KR v K, 21 plies to mate
    "7K/6R1/k7/8/8/8/8/8 w - -|win|white"     # KR v K, 23 plies
    "4k3/8/8/8/8/8/6P1/5K2 w - -|win|white"   # KP v K
    "8/8/8/2k5/8/8/3KP3/8 w - -|win|white"    # KP v K
    "8/8/7k/8/8/4P3/8/4K3 w - -|win|white"    # KP v K, only Kd2 and Ke2 win
    "7k/8/8/8/8/4P3/8/2K5 w - -|win|white"    # KP v K
    "8/8/3k4/3r4/8/8/3R4/3K4 w - -|draw|both" # KR v KR
    "1k6/7r/8/8/8/8/R7/6K1 w - -|draw|both"   # KR v KR
    "8/8/6k1/8/8/8/1K2R3/7r w - -|draw|both"  # KR v KR, Re1 and Rh2 lose
    "8/7r/8/8/3K4/8/3k4/4R3 w - -|draw|both"  # KR v KR, 11 of 19 moves lose
    "8/8/4k3/8/1p6/8/8/1B2K3 w - -|draw|both" # KB v KP
    "8/8/8/3k4/8/5p2/8/4KB2 w - -|draw|both"  # KB v KP
    "8/5p1k/8/8/8/8/3B4/4K3 w - -|draw|both"  # KB v KP
    "8/6p1/8/8/6B1/8/K2k4/8 w - -|draw|both"  # KB v KP, Bd1 and Be2 lose
)

# One game: quelm White (first engine) or Black; the result line goes to the game's file.
play() {
    local n=$1 fen=$2 colour=$3
    echo "$fen" >"$dir/$n.epd"
    local quelm_engine=(-engine name=quelm "cmd=$quelm" proto=uci)
    [ -n "$tables" ] && quelm_engine+=("option.SyzygyPath=$tables")
    local stockfish_engine=(-engine name=stockfish "cmd=$stockfish" proto=uci "option.Skill Level=20")
    local engines=("${quelm_engine[@]}" "${stockfish_engine[@]}")
    [ "$colour" = black ] && engines=("${stockfish_engine[@]}" "${quelm_engine[@]}")
    "$cutechess" "${engines[@]}" -each tc="$tc" -openings file="$dir/$n.epd" format=epd -games 1 \
        -pgnout "$dir/$n.pgn" >"$dir/$n.log" 2>&1
}

export dir quelm tables tc cutechess stockfish
export -f play
n=0
for entry in "${games[@]}"; do
    IFS='|' read -r fen want colours <<<"$entry"
    for colour in white black; do
        [ "$colours" = white ] && [ "$colour" = black ] && continue
        n=$((n + 1))
        echo "$fen|$want|$colour" >"$dir/$n.case"
        while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do
            wait -n
        done
        setsid bash -c 'play "$@"' play "$n" "$fen" "$colour" &
        pids+=($!)
    done
done
wait

won=0
held=0
bad=0
for ((i = 1; i <= n; i++)); do
    IFS='|' read -r fen want colour <"$dir/$i.case"
    line=$(grep -m1 '^Finished game' "$dir/$i.log")
    result=$(echo "$line" | grep -Eo '(1-0|0-1|1/2-1/2|\*) \{.*\}')
    quelm_result=${result%% *}
    if [ "$colour" = black ]; then
        case $quelm_result in 1-0) quelm_result=0-1 ;; 0-1) quelm_result=1-0 ;; esac
    fi
    verdict=ok
    if [ "$want" = win ]; then
        [ "$quelm_result" = 1-0 ] && won=$((won + 1)) || verdict=WRONG
    else
        [ "$quelm_result" = 1-0 ] || [ "$quelm_result" = 1/2-1/2 ] && held=$((held + 1)) || verdict=WRONG
    fi
    [ "$verdict" = ok ] || bad=$((bad + 1))
    # The last move number, comments (which hold times and scores) left out.
    moves=$(sed 's/{[^}]*}//g' "$dir/$i.pgn" | grep -Eo '(^| )[0-9]+\.' | tail -n 1 | tr -dc '0-9')
    printf '%-32s quelm %-5s %-8s %s (%s moves) %s\n' "$fen" "$colour" "$want" "${result:-no result}" \
        "${moves:-0}" "$verdict"
done
wins_wanted=$(cat "$dir"/*.case | grep -c '|win|')
echo "won $won of $wins_wanted won positions; held $held of $((n - wins_wanted)) drawn games; $bad wrong (tc $tc)"
[ "$bad" -eq 0 ]
