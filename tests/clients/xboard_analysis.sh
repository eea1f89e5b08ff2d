#!/usr/bin/env bash
# Analysis Mode under the real xboard on a virtual screen: three moves typed on the board and one
# taken back; the engine must follow every change and still be running at the end.
# Usage: xboard_analysis.sh path/to/quelm
set -uo pipefail
quelm=$(realpath "${1:?usage: xboard_analysis.sh path/to/quelm}")
for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool not installed (make deps)"; exit 77; }
done
xboard=$(command -v xboard || echo /usr/games/xboard)
[ -x "$xboard" ] || { echo "xboard not installed (make deps)"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# xboard takes "not found" in an engine's first lines for a failed start, and without any book the
# engine says "book.txt not found": an empty book keeps it quiet.
: >"$work/book.txt"

# Runs on the virtual screen: starts xboard, types the moves, leaves the debug log behind.
cat >"$work/session.sh" <<'SESSION'
set -u
work=$1 quelm=$2 xboard=$3
log=$work/xboard.debug
export HOME=$work
"$xboard" -fcp "$quelm" -fd "$work" -mode Analysis -debug -nameOfDebugFile "$log" \
    -saveSettingsOnExit false -popupExitMessage false >"$work/xboard.out" 2>&1 &
xb=$!
finish() { kill "$xb" 2>/dev/null; wait "$xb" 2>/dev/null; }
trap finish EXIT

# Waits up to 30 s for the n-th line of the log that contains the text.
wait_for() {
    for _ in $(seq 300); do
        local n
        n=$(grep -cF -- "$1" "$log" 2>/dev/null)
        [ "${n:-0}" -ge "${2:-1}" ] && return 0
        sleep 0.1
    done
    echo "no \"$1\" (${2:-1}) in xboard's log"
    return 1
}

start=rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR
e4=rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR
e5=rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR
nf3=rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R

wait_for "<first : $start" || exit 1
board=$(xdotool search --sync --onlyvisible --name '^xboard:' | head -n 1)
output=$(xdotool search --onlyvisible --name '^Engine output' | head -n 1)
# No window manager: the keyboard goes to the window under the pointer, so the board is uncovered.
[ -n "$output" ] && xdotool windowmove "$output" 600 0
xdotool windowmove "$board" 0 0 mousemove --window "$board" 200 250
sleep 0.5
thinking() { grep -c '<first : *[0-9]\+ \+-\?[0-9]\+ ' "$log"; }

for step in "e4 $e4 1" "e5 $e5 1" "Nf3 $nf3 1" "undo $e5 2"; do
    set -- $step
    seen=$(thinking)
    if [ "$1" = undo ]; then
        xdotool key alt+Left
    else
        xdotool type --delay 50 "$1"
        sleep 0.3
        xdotool key Return
    fi
    wait_for "<first : $2" "$3" || exit 1
    # Its thinking follows: a new thinking line after the restart.
    for _ in $(seq 300); do [ "$(thinking)" -gt "$seen" ] && break; sleep 0.1; done
    [ "$(thinking)" -gt "$seen" ] || { echo "no thinking after $1"; exit 1; }
done
grep -q '>first : undo' "$log" || { echo "the take-back did not reach the engine"; exit 1; }
engine=$(pgrep -P "$xb" | head -n 1)
[ -n "$engine" ] && kill -0 "$engine" || { echo "the engine is gone"; exit 1; }
SESSION

timeout -k 5 120 xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/session.sh" "$work" "$quelm" "$xboard"
status=$?
log=$work/xboard.debug
if grep -q '<first : move ' "$log" 2>/dev/null; then
    echo "the engine played a move in Analysis Mode"
    status=1
fi
if [ "$status" -ne 0 ]; then
    echo "xboard analysis failed ($status); the engine's side of the log:"
    grep -E '(<|>)first' "$log" 2>/dev/null | grep -v '<first : *[0-9]\+ ' | tail -n 40
    exit 1
fi
echo "xboard analysis: 3 moves and a take-back followed"
