#!/usr/bin/env bash
# Gauntlets of quelm under cutechess-cli with no time margin, in both protocols, against Debian's
# fairymax and phalanx (xboard) and toga2 (UCI); or, with "ponder", the pondering matches. Not part of
# make test: cutechess-cli is not a Debian package (../shared/tools/cutechess.sh builds it).
#
# Usage: gauntlet.sh QUELM [clock|ponder] [SCALE]
#   clock:  at least 1000 games at 2 s + 0.02 s, and 200 at each of 1 s + 0.01 s, 10 s sudden death
#           and 40 moves in 10 s repeating, spread over both protocols and the three opponents.
#   ponder: 100 games each at 2 s + 0.02 s with pondering on for both engines, UCI and xboard,
#           against toga2 and phalanx; then 200 games of quelm pondering against quelm not
#           pondering, and 200 with neither pondering, at the same clock.
#   SCALE divides every game count (2 for a half-size run).
# CUTECHESS names cutechess-cli (default: what cutechess.sh prints), CONCURRENCY the games at once
# (default: the cores less two), OUT the directory for the PGN files and the report, QUELM_OPTIONS
# quelm's options in both protocols (for example "option.Search=Modern"), CONTROLS the clock runs'
# time controls with their game counts a match (default "2+0.02 168,1+0.01 34,10 34,40/10 34").
set -uo pipefail
cd "$(dirname "$0")/../.."

quelm=$(realpath "${1:?usage: gauntlet.sh QUELM [clock|ponder] [SCALE]}")
kind=${2:-clock}
scale=${3:-1}
cutechess=${CUTECHESS:-$(bash "${SHARED:-../shared}/tools/cutechess.sh")} || exit 1
concurrency=${CONCURRENCY:-$(($(nproc) - 2))}
[ "$concurrency" -lt 1 ] && concurrency=1
out=${OUT:-build/gauntlet}
mkdir -p "$out"
eco=/usr/share/pgn-extract/eco.pgn
PATH=$PATH:/usr/games

# Quelm in either protocol, and the opponents as Debian installs them. fairymax runs without
# address-space randomisation, which makes it crash now and then.
declare -A engine=(
    [uci]="name=Quelm-uci cmd=$quelm proto=uci ${QUELM_OPTIONS:-}"
    [xboard]="name=Quelm-xboard cmd=$quelm proto=xboard ${QUELM_OPTIONS:-}"
    [fairymax]="name=fairymax cmd=setarch arg=-R arg=$(command -v fairymax) proto=xboard"
    [phalanx]="name=phalanx cmd=$(command -v phalanx) proto=xboard"
    [toga2]="name=toga2 cmd=$(command -v toga2) proto=uci"
)

# One match: PGN file, games, time control, then the engine arguments and any more options.
match() {
    local pgn=$1 games=$2 tc=$3
    shift 3
    games=$(((games + scale - 1) / scale))
    # Pairs of games with colours reversed need an even count.
    games=$(((games + 1) / 2 * 2))
    echo "== $pgn: $games games at $tc"
    rm -f "$out/$pgn"
    # shellcheck disable=SC2086
    "$cutechess" "$@" -each tc="$tc" timemargin=0 \
        -openings file="$eco" format=pgn order=random plies=8 -repeat -games "$games" \
        -concurrency "$concurrency" -pgnout "$out/$pgn" -ratinginterval 0 >"$out/${pgn%.pgn}.log" 2>&1
    tail -n 3 "$out/${pgn%.pgn}.log"
}

status=0
if [ "$kind" = clock ]; then
    IFS=, read -r -a controls <<<"${CONTROLS:-2+0.02 168,1+0.01 34,10 34,40/10 34}"
    for control in "${controls[@]}"; do
        read -r tc games <<<"$control"
        for protocol in uci xboard; do
            for opponent in fairymax phalanx toga2; do
                # shellcheck disable=SC2086
                match "clock-${tc//\//m}-$protocol-$opponent.pgn" "$games" "$tc" \
                    -engine ${engine[$protocol]} -engine ${engine[$opponent]}
            done
        done
    done
    for protocol in uci xboard; do
        python3 tests/clients/gauntlet_report.py "Quelm-$protocol" "$out"/clock-*-"$protocol"-*.pgn || status=1
    done
elif [ "$kind" = ponder ]; then
    # A pondering engine keeps a core busy on the opponent's time too.
    concurrency=$(((concurrency + 1) / 2))
    for protocol in uci xboard; do
        for opponent in toga2 phalanx; do
            # shellcheck disable=SC2086
            match "ponder-$protocol-$opponent.pgn" 100 2+0.02 \
                -engine ${engine[$protocol]} ponder -engine ${engine[$opponent]} ponder
            python3 tests/clients/gauntlet_report.py "Quelm-$protocol" "$out/ponder-$protocol-$opponent.pgn" || status=1
        done
    done
    # shellcheck disable=SC2086
    match "ponder-self.pgn" 200 2+0.02 -engine name=Quelm-ponder cmd="$quelm" proto=uci ponder \
        -engine name=Quelm-plain cmd="$quelm" proto=uci
    python3 tests/clients/gauntlet_report.py Quelm-ponder "$out/ponder-self.pgn" || status=1
    match "ponder-none.pgn" 200 2+0.02 -engine name=Quelm-first cmd="$quelm" proto=uci \
        -engine name=Quelm-second cmd="$quelm" proto=uci
    python3 tests/clients/gauntlet_report.py Quelm-first "$out/ponder-none.pgn" || status=1
else
    echo "gauntlet: clock or ponder, not $kind" >&2
    exit 2
fi
exit $status
