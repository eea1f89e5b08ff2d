#!/bin/sh
# A sequential probability ratio test of one commit against another: both are built side by side
# (release preset, profile-guided step off, so that a build takes a minute, not several) from git
# worktrees in a cache folder outside the tree, then fastchess plays them at 8 s + 0.08 s from the
# 8moves_v3 openings, each opening with both colours, until the test accepts or rejects the change
# or the game cap is reached.
#
#   tests/clients/sprt.sh [options] NEW BASE
#
#   NEW, BASE        commits (anything git rev-parse takes)
#   -c N             games at once (default 6)
#   -g N             at most N games (default 1500); the test is inconclusive if it has not ended
#   -s               a simplification: elo0=-3 elo1=1 instead of elo0=0 elo1=5
#   -n STYLE         the new build's Search option (default Modern)
#   -b STYLE         the base build's Search option (default Modern; Classic for the first step)
#   -t TC            time control (default 8+0.08)
#
# Environment: QUELM_SHARED (default ../shared from the project root) holds tools/ and data/books/;
# QUELM_SPRT_CACHE (default ~/.cache/quelm-sprt) the builds, the unpacked book and the games.
# The last lines printed are the result: games, wins/losses/draws, Elo with its 95 % error, LLR
# with its bounds, and the verdict.
set -eu

concurrency=6
maxGames=1500
elo0=0
elo1=5
newStyle=Modern
baseStyle=Modern
tc=8+0.08
while getopts c:g:sn:b:t: flag; do
    case $flag in
    c) concurrency=$OPTARG ;;
    g) maxGames=$OPTARG ;;
    s) elo0=-3 elo1=1 ;;
    n) newStyle=$OPTARG ;;
    b) baseStyle=$OPTARG ;;
    t) tc=$OPTARG ;;
    *) sed -n '2,24p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -eq 2 ] || { sed -n '2,24p' "$0"; exit 2; }

root=$(git rev-parse --show-toplevel)
shared=${QUELM_SHARED:-$root/../shared}
cache=${QUELM_SPRT_CACHE:-$HOME/.cache/quelm-sprt}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)

# Builds a commit once, in its own worktree; prints the engine's path.
build() {
    sha=$(git -C "$root" rev-parse --verify "$1^{commit}")
    tree=$cache/build-$sha
    if [ ! -x "$tree/build/release/quelm" ]; then
        [ -d "$tree" ] || git -C "$root" worktree add --detach "$tree" "$sha" >&2
        (cd "$tree" &&
            cmake --preset release -DQUELM_PGO=OFF -DQUELM_CLIENT_TESTS=OFF -DQUELM_BENCHMARKS=OFF >&2 &&
            cmake --build --preset release -j 4 --target quelm >&2)
    fi
    echo "$tree/build/release/quelm"
}

newEngine=$(build "$1")
baseEngine=$(build "$2")
newName=$(git -C "$root" rev-parse --short "$1")-$newStyle
baseName=$(git -C "$root" rev-parse --short "$2")-$baseStyle

book=$cache/8moves_v3.pgn
[ -f "$book" ] || unzip -o -q "$shared/data/books/8moves_v3.pgn.zip" -d "$cache"
fastchess=$("$shared/tools/fastchess.sh")

stamp=$(date +%Y%m%d-%H%M%S)
games=$cache/sprt-$newName-vs-$baseName-$stamp
echo "SPRT $newName vs $baseName: tc $tc, elo0=$elo0 elo1=$elo1 alpha=0.05 beta=0.05, at most $maxGames games," \
    "$concurrency at once; games in $games.pgn"
# fastchess keeps its state (config.json) in the folder it runs in: the cache, not the tree.
cd "$cache"
# An interrupt ends the match early; the last report printed is then the result.
trap 'kill -INT "$match" 2>/dev/null || true' INT TERM
"$fastchess" \
    -engine cmd="$newEngine" name="$newName" option.Search="$newStyle" \
    -engine cmd="$baseEngine" name="$baseName" option.Search="$baseStyle" \
    -each tc="$tc" proto=uci option.OwnBook=false option.Hash=16 \
    -openings file="$book" format=pgn order=random \
    -rounds $((maxGames / 2)) -repeat \
    -concurrency "$concurrency" \
    -sprt elo0="$elo0" elo1="$elo1" alpha=0.05 beta=0.05 \
    -ratinginterval 10 \
    -pgnout file="$games.pgn" \
    -log file="$games.log" level=warn >"$games.out" 2>&1 &
match=$!
wait "$match" || wait "$match" || true
trap - INT TERM

# The last report fastchess printed: the score, the Elo estimate and the ratio.
last=$(grep -n '^Results of' "$games.out" | tail -1 | cut -d: -f1)
[ -n "$last" ] || { cat "$games.out"; exit 1; }
report=$(tail -n "+$last" "$games.out" | sed '/^-----/q')
echo "$report"
llr=$(echo "$report" | grep -o 'LLR: [^ ]* ([^)]*) ([^)]*)' | head -1 || true)
played=$(echo "$report" | sed -n 's/^Games: \([0-9]*\),.*/\1/p')
case $(tail -n "+$last" "$games.out") in
*"H1 was accepted"*) verdict="accepted (H1)" ;;
*"H0 was accepted"*) verdict="rejected (H0)" ;;
*) verdict="inconclusive after $played games" ;;
esac
echo "Result: $newName vs $baseName: $verdict; $llr"
