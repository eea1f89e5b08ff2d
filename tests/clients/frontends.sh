#!/usr/bin/env bash
# Quelm under the chess front ends Debian packages: PyChess, Scid, eboard, GNOME Chess, Knights and
# ChessX.
# Installs them (apt-get, as root), then starts each on a virtual X server with Quelm entered in the
# front end's own configuration file, as a user would leave it there, and plays a game where the
# front end lets a program do it: engine against engine where it has that (Knights, PyChess, Scid),
# mouse clicks for the human side where it has not (GNOME Chess), and an analysis of three lines
# where the front end is an analysis board (ChessX). After the moves, or the time
# allowed, it takes a screenshot and reads the engine's log (Quelm runs with -log) and the front
# end's own output for errors. Not part of make test: the front ends are large.
#
# Usage: frontends.sh QUELM [OUTDIR] [FRONTEND...]
#   FRONTEND: pychess scid eboard gnome-chess knights chessx (all by default). OUTDIR (default
#   frontends-out) gets, per front end, the screenshot NAME.png, the engine logs logs/NAME-*/quelm.log,
#   the front end's output NAME.log and a line in summary.txt.
# FRONTENDS_NO_INSTALL=1 skips apt-get.
set -uo pipefail

quelm=$(realpath "${1:?usage: frontends.sh QUELM [OUTDIR] [FRONTEND...]}")
out=$(realpath -m "${2:-frontends-out}")
shift $(($# >= 2 ? 2 : $#))
frontends=("$@")
[ ${#frontends[@]} -eq 0 ] && frontends=(pychess scid eboard gnome-chess knights chessx)
# Moves each side must have played (plies counted in the engine logs: twice this).
moves=10
PATH=$PATH:/usr/games

if [ "${FRONTENDS_NO_INSTALL:-0}" != 1 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >/dev/null
    apt-get install -y -q --no-install-recommends pychess scid eboard gnome-chess knights chessx \
        xvfb xdotool imagemagick dbus dbus-x11 >/dev/null || { echo "frontends: apt-get failed" >&2; exit 1; }
fi

mkdir -p "$out"
: >"$out/summary.txt"
work=$(mktemp -d "${TMPDIR:-/tmp}/quelm-frontends-XXXXXX")
display=:$((200 + $$ % 500))
cleanup() {
    stop_session
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    # GNOME Chess reads its engines from the system's file only: put it back as it was.
    [ -f "$work/engines.conf.orig" ] && cp "$work/engines.conf.orig" /etc/gnome-chess/engines.conf
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# The front end runs in a session of its own; everything in it is ended by id.
sid=
start_session() {  # log command...
    local log=$1
    shift
    setsid sh -c 'echo $$ >"$0"; exec dbus-run-session -- "$@"' "$work/sid" "$@" >"$log" 2>&1 &
    # Ended by id later, without the shell's notice.
    disown
    sleep 1
    sid=$(cat "$work/sid")
}
stop_session() {
    [ -z "$sid" ] && return
    for pid in $(ps -o pid= -s "$sid" 2>/dev/null); do
        kill -KILL "$pid" 2>/dev/null
    done
    sid=
}

# An engine command that starts Quelm with -log in a folder of its own, named after the front end
# and protocol.
wrapper() {  # name
    mkdir -p "$out/logs/$1"
    rm -f "$out/logs/$1/quelm.log"
    printf '#!/bin/sh\ncd "%s" || exit 1\nexec "%s" -log "$@"\n' "$out/logs/$1" "$quelm" >"$work/bin/$1"
    chmod +x "$work/bin/$1"
    echo "$work/bin/$1"
}
mkdir -p "$work/bin"
export PATH=$work/bin:$PATH

# The moves Quelm played, in all the engine logs of a front end.
plies() {  # name
    cat "$out"/logs/"$1"-*/quelm.log 2>/dev/null |
        grep -cE '^(move [a-h][1-8][a-h][1-8][qrbn]?|bestmove [a-h][1-8][a-h][1-8][qrbn]?)( |$)'
}
# Positions an analysing engine was given, one "setboard" each (analysis has no moves of its own).
positions() { cat "$out"/logs/"$1"-*/quelm.log 2>/dev/null | grep -c '^setboard '; }
wait_plies() {  # name count seconds
    local i
    for ((i = 0; i < $3; i++)); do
        [ "$(plies "$1")" -ge "$2" ] && return 0
        sleep 1
    done
    return 1
}
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1}"; }
shot() { import -window root "$out/$1.png"; }
# A window whose name matches, or nothing.
window() { xdotool search --name "$1" 2>/dev/null | head -n 1; }
wait_window() {  # pattern seconds
    local i
    for ((i = 0; i < $2 * 2; i++)); do
        [ -n "$(window "$1")" ] && return 0
        sleep 0.5
    done
    return 1
}

# What went wrong: the engine's refusals in its logs, the front end's errors in its output (its
# start-up noise about sound, themes and the session bus left out).
check_logs() {  # name
    local name=$1 found=0
    local engine_errors
    engine_errors=$(cat "$out"/logs/"$name"-*/quelm.log 2>/dev/null |
        grep -E 'Illegal|Unknown command|Error|tellusererror|illegal' | sort | uniq -c)
    if [ -n "$engine_errors" ]; then
        echo "$name: the engine's log:"
        echo "$engine_errors" | sed 's/^/    /'
        found=1
    fi
    local fe_errors
    fe_errors=$(grep -iE 'error|exception|traceback|segmentation|critical|exit [1-9]' "$out/$name.log" |
        grep -vE 'ALSA|OpenAL|ALCplayback|plasma|XDG_RUNTIME|dbus-daemon|fd limit|Gtk-WARNING|libEGL|MESA|dconf|at-spi|accessibility' |
        sort | uniq -c | head -n 20)
    if [ -n "$fe_errors" ]; then
        echo "$name: the front end's output:"
        echo "$fe_errors" | sed 's/^/    /'
        found=1
    fi
    return $found
}

failed=0
report() {  # name result [count]
    local line count=${3:-$(plies "$1")}
    line="$1: $2; $count moves of Quelm's"
    if [ "$count" -lt "$moves" ]; then
        line+=" (fewer than $moves)"
        failed=1
    fi
    echo "$line" | tee -a "$out/summary.txt"
}

run_knights() {
    local xb uci home=$work/knights
    xb=$(wrapper knights-xboard)
    uci=$(wrapper knights-uci)
    mkdir -p "$home/.config"
    # Player 1 Quelm in xboard, player 2 Quelm in UCI. With a clock Knights still sends "level 40 0 0"
    # in xboard and "wtime 0 btime 0" in UCI, next to the depth of its difficulty setting; with an
    # increment of a second, "winc 1000 binc 1000" too, within which Quelm searches to that depth.
    cat >"$home/.config/knightsrc" <<EOF
[Protocols]
player1Protocol=XBoard
player2Protocol=XBoard
player1Program=Quelm
player2Program=Quelm UCI
programs=$xb,$uci
engineConfigurations=Quelm:$xb:xboard,Quelm UCI:$uci:uci

[Preferences]
playSounds=false

[Accessibility]
speakOpponentsMoves=false

[Time Control]
timeEnabled=true
timeLimit=2
numberOfMoves=40
timeIncrement=1
EOF
    HOME=$home start_session "$out/knights.log" knights
    wait_window '^Knights$' 30 || { report knights "did not start"; return 1; }
    sleep 2
    # The toolbar's New, then the dialog's OK: the players come from the file.
    click 26 38 3
    wait_window 'New Game' 10 || { report knights "no New Game dialog"; return 1; }
    click 564 324 3
    wait_plies knights $((2 * moves)) 180
    sleep 2
    shot knights
    report knights "Quelm (xboard) against Quelm (UCI), started by two clicks"
}

run_pychess() {
    local xb uci home=$work/pychess
    xb=$(wrapper pychess-xboard)
    uci=$(wrapper pychess-uci)
    mkdir -p "$home/.config/pychess"
    cat >"$home/.config/pychess/engines.json" <<EOF
[
 {"name": "pychess-xboard", "protocol": "xboard", "command": "$xb", "country": "unknown"},
 {"name": "pychess-uci", "protocol": "uci", "command": "$uci", "country": "unknown"}
]
EOF
    # The new-game dialog's choices: White the first engine, Black the second (0 is the human),
    # five minutes a game.
    cat >"$home/.config/pychess/config" <<EOF
[General]
show_tip_at_startup = False
whitePlayerCombobox = 1
blackPlayerCombobox = 2
blitzRadio = 1
notimeRadio = 0
EOF
    HOME=$home start_session "$out/pychess.log" pychess
    wait_window 'PyChess' 60 || { report pychess "did not start"; return 1; }
    sleep 10
    # The dialog that asks leave to download helpers: OK. Then the toolbar's New Game and the
    # dialog's Start Game; the players and the clock come from the file.
    click 791 605 2
    click 341 52 3
    click 799 616 3
    # PyChess plays its own book moves, then the engines.
    wait_plies pychess $((2 * moves)) 240
    sleep 2
    shot pychess
    # The players' list holds the engines PyChess finds on its own (xboard plugins such as
    # fairymax) too, in an order that varies: the screenshot tells which two played.
    report pychess "the dialog's players 1 and 2 (Quelm's two entries, or a found engine), blitz, three clicks"
}

# The human side by mouse: each move a legal one, which Quelm itself picks (a separate run) for the
# position the engine's log shows, clicked from square to square on a board whose corner and square
# size are given in screen pixels.
square() {  # square left top size -> "x y"
    local file=$(($(printf '%d' "'${1:0:1}") - 97)) rank=${1:1:1}
    echo "$(($2 + $4 * file + $4 / 2)) $(($3 + $4 * (8 - rank) + $4 / 2))"
}
human_moves() {  # name count left top size
    local log=$out/logs/$1-xboard/quelm.log i fen last answer from to
    for ((i = 0; i < $2; i++)); do
        fen=$(grep -E '^[rnbqkpRNBQKP1-8/]+ [wb] ' "$log" | tail -n 1)
        last=$(grep -E '^move ' "$log" | tail -n 1 | cut -d' ' -f2)
        [ -z "$fen" ] && fen="rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
        answer=$(printf 'xboard\npost\nsetboard %s\nforce\n%s\nsd 3\ngo\n' "$fen" "$last" | "$quelm" 2>/dev/null |
            grep -E '^move ' | tail -n 1 | cut -d' ' -f2)
        [ -z "$answer" ] && return 1
        from=$(square "${answer:0:2}" "$3" "$4" "$5")
        to=$(square "${answer:2:2}" "$3" "$4" "$5")
        # shellcheck disable=SC2086
        click $from 0.5
        # shellcheck disable=SC2086
        click $to 1
        wait_plies "$1" $((i + 1)) 60 || return 1
    done
}

run_gnome_chess() {
    local xb home=$work/gnome-chess
    xb=$(wrapper gnome-chess-xboard)
    # Its engines are those of the system's file, found by name in PATH.
    [ -f "$work/engines.conf.orig" ] || cp /etc/gnome-chess/engines.conf "$work/engines.conf.orig"
    printf '\n[Quelm]\nprotocol=cecp\nbinary=%s\noption-easy-0=sd 2\noption-normal-0=sd 4\noption-hard-0=sd 6\n' \
        "$(basename "$xb")" >>/etc/gnome-chess/engines.conf
    # Its settings through GSettings' key file: Quelm as the opponent, the human White.
    mkdir -p "$home/.config/glib-2.0/settings"
    printf "[org/gnome/Chess]\nopponent='Quelm'\nplay-as='white'\ndifficulty='normal'\n" \
        >"$home/.config/glib-2.0/settings/keyfile"
    HOME=$home GSETTINGS_BACKEND=keyfile start_session "$out/gnome-chess.log" gnome-chess
    wait_window 'to Move' 30 || { report gnome-chess "did not start"; return 1; }
    sleep 3
    # The board at the default window size: its a8 corner at (158, 82), squares of 48 pixels.
    human_moves gnome-chess "$moves" 158 82 48 || echo "gnome-chess: a human move was not taken"
    sleep 2
    shot gnome-chess
    report gnome-chess "the human (White) by mouse clicks, Quelm (xboard) Black"
}

run_scid() {
    local xb home=$work/scid i
    xb=$(wrapper scid-xboard)
    mkdir -p "$home/.scid4.7/config"
    # The engine list, Tcl that Scid sources at start-up; with it, two seconds between the moves
    # that Finish Game plays.
    cat >"$home/.scid4.7/config/engines.dat" <<EOF
engine {
  Name Quelm
  Cmd  $xb
  Args {}
  Dir  $out/logs/scid-xboard
  Elo  0
  Time 0
  URL  {}
  UCI 0
  UCIoptions {}
}
set ::autoplayDelay 2000
EOF
    HOME=$home start_session "$out/scid.log" scid
    wait_window '^Scid - ' 30 || { report scid "did not start"; return 1; }
    sleep 4
    # F2 (while the tip of the day still has the focus) opens the first engine's analysis as a tab
    # beside the board. Close the tip, show the tab, start the analysis, then Finish Game, which
    # plays the analysis's best move on the board, move after move.
    xdotool key F2
    sleep 3
    click 334 178 1
    click 528 44 1
    click 437 282 3
    click 689 282 1
    for ((i = 0; i < 180; i++)); do
        [ "$(positions scid)" -gt $((2 * moves)) ] && break
        sleep 1
    done
    sleep 2
    shot scid
    # Both sides are Quelm's analysis: half the plies each.
    report scid "Quelm (xboard) analysing, its best moves played by Finish Game for both sides" $((($(positions scid) - 1) / 2))
}

run_eboard() {
    local xb home=$work/eboard
    xb=$(wrapper eboard-xboard)
    mkdir -p "$home/.eboard"
    # An engine bookmark as the Generic Engine dialog saves it: the human White, two seconds a move,
    # the engine's own depth, thinking on the opponent's time.
    printf 'EngineBookmark^Quelm^%s^%s^1^/0/2/0^0^1^0^0\n' "$out/logs/eboard-xboard" "$xb" >"$home/.eboard/eboard.conf"
    HOME=$home start_session "$out/eboard.log" eboard
    wait_window 'eboard' 30 || { report eboard "did not start"; return 1; }
    sleep 4
    # Close the Getting Started window where it shows, then Peer > Engine Bookmarks > Quelm.
    click 907 766 1
    click 25 15 1
    click 94 156 1
    shot eboard-menu
    click 383 185 3
    # The board: its a8 corner at (2, 35), squares of 57 pixels.
    human_moves eboard "$moves" 2 35 57 || echo "eboard: a human move was not taken"
    sleep 2
    shot eboard
    report eboard "the human (White) by mouse clicks, Quelm (xboard) Black, from an engine bookmark"
}

# Whether the engine kept the front end's board: under UCI every move it answers, the best one and
# the first of each line, is one for the side to move in the last "position fen" (a front end that
# sends "go" again without a new position, as ChessX does when the number of lines changes, must get
# the same position analysed). Prints the answers that are not, and the number of such repeated gos.
kept_board() {  # log
    awk '
        function side_of(fen, square,   board, rank, file, row, i, c, n) {
            split(fen, board, " ")
            rank = substr(square, 2, 1) + 0
            file = index("abcdefgh", substr(square, 1, 1))
            split(board[1], row, "/")
            n = 0
            for (i = 1; i <= length(row[9 - rank]); i++) {
                c = substr(row[9 - rank], i, 1)
                if (c ~ /[1-8]/) n += c
                else if (++n == file) return c ~ /[A-Z]/ ? "w" : "b"
                if (n >= file) return ""
            }
            return ""
        }
        /^position fen / { sub(/^position fen /, ""); fen = $0; gos = 0; if (fen ~ / moves /) fen = ""; next }
        /^position startpos$/ { fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"; gos = 0; next }
        /^position / { fen = ""; next }
        /^go( |$)/ { if (++gos > 1) again++; next }
        fen != "" && /^(bestmove [a-h][1-8]|info .* pv [a-h][1-8])/ {
            move = $0
            sub(/^bestmove /, "", move)
            sub(/^info .* pv /, "", move)
            split(fen, f, " ")
            side = side_of(fen, substr(move, 1, 2))
            if (side != f[2]) print "    not a move of the side to move in " fen ": " $0
        }
        END { print again + 0 }
    ' "$1"
}

run_chessx() {
    local uci xb home=$work/chessx log w i repeats bad mates big status=ok
    uci=$(wrapper chessx-uci)
    xb=$(wrapper chessx-xboard)
    log=$out/logs/chessx-uci/quelm.log
    # Its own opening book beside the UCI entry, as make run builds one: the start position is then a
    # book position.
    if [ -f /usr/share/pgn-extract/eco.pgn ]; then
        (cd "$out/logs/chessx-uci" && printf 'book import /usr/share/pgn-extract/eco.pgn\nbook save book.bin\nquit\n' |
            "$quelm" >/dev/null 2>&1)
    fi
    # The engine list as the Preferences dialog's Engines tab leaves it; with a database given, the
    # offer to download one stays away.
    mkdir -p "$home/.config/chessx"
    cat >"$home/.config/chessx/chessx.ini" <<EOF
[Engines]
0\\Command=$uci
0\\Directory=$out/logs/chessx-uci
0\\Logging=false
0\\Name=Quelm
0\\Protocol=UCI
1\\Command=$xb
1\\Directory=$out/logs/chessx-xboard
1\\Logging=false
1\\Name=Quelm WinBoard
1\\Protocol=WinBoard

[%General]
BuiltinDbInstalled=true
onlineTablebases=false
onlineVersionCheck=false

[Sound]
Move=false
EOF
    # Two games: the mate in one, and a Queen's Gambit to its tenth move.
    cat >"$work/chessx.pgn" <<'EOF'
[Event "Mate in one"]
[Result "*"]
[SetUp "1"]
[FEN "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1"]

*

[Event "Game"]
[Result "*"]

1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 5. e3 O-O 6. Nf3 Nbd7 7. Rc1 c6 8. Bd3 dxc4 9. Bxc4 Nd5 *
EOF
    HOME=$home start_session "$out/chessx.log" chessx "$work/chessx.pgn"
    wait_window ' - ChessX$' 30 || { report chessx "did not start" 0; return 1; }
    sleep 3
    # View > Analysis 1 shows the pane docked in a corner without room; a double click on its title
    # floats it as a window of its own, which is then moved below the board and made wide.
    click 96 10 1
    click 140 440 2
    xdotool mousemove 60 9 click --repeat 2 --delay 80 1
    sleep 2
    w=$(window '^Analysis 1$')
    [ -z "$w" ] && { shot chessx; report chessx "no analysis pane" 0; return 1; }
    xdotool windowsize "$w" 1270 380 windowmove "$w" 0 620
    sleep 1
    # Lines: 3, then Analyze; the pane's time box asks for three seconds a search.
    click 62 655 0.3
    xdotool key ctrl+a type 3
    xdotool key Return
    click 1225 655 5
    shot chessx-mate
    # One more line and one fewer during the analysis: each a "go" without a new position.
    click 84 650 4
    click 84 661 4
    shot chessx-mate-lines
    # The second game, at its last move, analysed as the board follows it; the lines changed again.
    xdotool mousemove 848 356 click --repeat 2 --delay 80 1
    sleep 2
    xdotool mousemove 560 300
    xdotool key End
    sleep 5
    click 84 650 4
    click 84 661 4
    shot chessx
    # The same game under the WinBoard entry: the pane's engine box, one step down.
    click 600 655 1
    xdotool key Down Return
    sleep 1
    click 1225 655 5
    shot chessx-winboard
    click 1225 655 1
    # What the UCI log shows: the mate as a mate, no mate-range number as centipawns (a bound says
    # that it is one), the board kept under every repeated go.
    mates=$(grep -cE '^info .*score mate 1 .*pv d1d8' "$log")
    big=$(grep -E '^info .*score cp -?[0-9]+' "$log" | grep -vE ' (upper|lower)bound ' |
        awk '{ for (i = 1; i < NF; i++) if ($i == "cp" && ($(i + 1) >= 30000 || $(i + 1) <= -30000)) { print; break } }')
    bad=$(kept_board "$log")
    repeats=$(echo "$bad" | tail -n 1)
    bad=$(echo "$bad" | sed '$d')
    [ "$mates" -eq 0 ] && { echo "chessx: no line gave Rd8 as mate in 1"; status=failed; }
    if [ -n "$big" ]; then
        echo "chessx: mate-range numbers written as centipawns ($(echo "$big" | wc -l) lines):"
        echo "$big" | sort | uniq -c | sort -rn | head -n 5 | cut -c1-140
        status=failed
    fi
    [ -n "$bad" ] && { echo "chessx: the engine's board changed:"; echo "$bad" | head -n 5; status=failed; }
    [ "$repeats" -lt 4 ] && { echo "chessx: fewer than four gos without a new position ($repeats)"; status=failed; }
    i=$(cat "$out"/logs/chessx-*/quelm.log | grep -c 'Unknown command')
    [ "$i" -gt 0 ] && { echo "chessx: $i unknown commands in the engine's logs"; status=failed; }
    i=$(grep -c '^info multipv 3 ' "$log")
    [ "$i" -eq 0 ] && { echo "chessx: no third line"; status=failed; }
    line="chessx: analysis of 3 lines (mate in one, a game), the lines changed $repeats times without a new position, the WinBoard entry $(grep -cE '^(analyze|go)$' "$out/logs/chessx-xboard/quelm.log" 2>/dev/null) analyses; $status"
    echo "$line" | tee -a "$out/summary.txt"
    [ "$status" = ok ] || failed=1
}

for fe in "${frontends[@]}"; do
    case $fe in
        pychess | scid | eboard | gnome-chess | knights | chessx) ;;
        *) echo "frontends: unknown front end $fe" >&2; continue ;;
    esac
    echo "== $fe"
    "run_${fe//-/_}"
    stop_session
    sleep 1
    # Printed for a person to judge: some lines are harmless (a front end's own words that are no
    # xboard command). The status fails only for a front end that did not get its moves.
    check_logs "$fe" || true
done
cat "$out/summary.txt"
exit $failed
