#!/usr/bin/env python3
"""Reads cutechess-cli PGN files and reports, for the engine whose name starts with PREFIX: games,
score with a 95 % error bar in Elo, games that ended abnormally (time forfeit, illegal move, stalled
connection, crash, disconnection) and the lowest clock it reached, from the move times of the PGN.

Usage: gauntlet_report.py PREFIX FILE.pgn [FILE.pgn ...]
Exit status 1 when a game of PREFIX's ended abnormally."""

import math
import re
import sys

ABNORMAL = ("time forfeit", "illegal move", "stalled connection", "abandoned", "unterminated", "disconnect")


def games(path):
    """Yields (headers, movetext) for each game of a PGN file."""
    headers, moves = {}, []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            m = re.match(r'\[(\w+) "(.*)"\]$', line)
            if m:
                if moves and headers:
                    yield headers, " ".join(moves)
                    headers, moves = {}, []
                headers[m.group(1)] = m.group(2)
            elif line.strip():
                moves.append(line)
    if headers:
        yield headers, " ".join(moves)


def parse_control(text):
    """(moves per session or 0, base seconds, increment seconds) of a PGN TimeControl tag."""
    m = re.match(r"(?:(\d+)/)?([\d.]+)(?:\+([\d.]+))?$", text)
    if not m:
        return None
    return int(m.group(1) or 0), float(m.group(2)), float(m.group(3) or 0)


def lowest_clock(movetext, white, control):
    """The least time left on the engine's clock after any of its moves, in seconds."""
    moves, base, inc = control
    # A move's comment follows it: {book} for an opening move, else {score/depth time}; an engine
    # that sends no thinking leaves none. The sessions of a repeating control count every move.
    times = []
    for token in re.findall(r"\{[^}]*\}|\S+", movetext):
        if token.startswith("{"):
            m = re.search(r"(\d+(?:\.\d+)?)s\b", token)
            if m and times:
                times[-1] = float(m.group(1))
        elif not re.match(r"\d+\.|1-0|0-1|1/2-1/2|\*", token):
            times.append(0.0)
    own = times[0::2] if white else times[1::2]
    clock, lowest = base, base
    for n, spent in enumerate(own, start=1):
        clock -= spent
        lowest = min(lowest, clock)
        clock += inc
        if moves and n % moves == 0:
            clock += base
    return lowest


def white_to_move(headers, movetext):
    """Whether White is to move after the last move of a game."""
    fen = headers.get("FEN", "")
    white = len(fen.split()) < 2 or fen.split()[1] == "w"
    stripped = re.sub(r"\{[^}]*\}", " ", movetext)
    plies = [t for t in stripped.split() if not re.match(r"\d+\.|1-0|0-1|1/2-1/2|\*", t)]
    return white if len(plies) % 2 == 0 else not white


def diff(p):
    """Elo difference of a score fraction."""
    p = min(max(p, 1e-6), 1 - 1e-6)
    return -400 * math.log10(1 / p - 1)


def main():
    prefix, files = sys.argv[1], sys.argv[2:]
    played = points = 0
    outcomes = []
    bad, theirs = [], []
    lows = []
    for path in files:
        for h, movetext in games(path):
            white = h.get("White", "").startswith(prefix)
            black = h.get("Black", "").startswith(prefix)
            if not white and not black:
                continue
            played += 1
            result = h.get("Result", "*")
            value = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}.get(result)
            mine = None if value is None else (value if white else 1 - value)
            if mine is not None:
                points += mine
                outcomes.append(mine)
            termination = h.get("Termination", "")
            if value is None or any(a in termination.lower() for a in ABNORMAL):
                text = f"{path}: {h.get('White')} - {h.get('Black')} {result} ({termination or 'no result'})"
                # A forfeit the engine won is the opponent's; so is a draw on time where the side
                # that ran out was the opponent (the other side had too little to mate).
                opponents_clock = mine == 0.5 and "time" in termination.lower() and \
                    white != white_to_move(h, movetext)
                (theirs if mine == 1 or opponents_clock else bad).append(text)
            control = parse_control(h.get("TimeControl", ""))
            if control:
                lows.append(lowest_clock(movetext, white, control))
    if played == 0:
        print(f"no games of {prefix}")
        return 1
    n = len(outcomes)
    mean = points / n if n else 0
    var = sum((o - mean) ** 2 for o in outcomes) / n if n else 0
    half = 1.96 * math.sqrt(var / n) if n else 0
    low_elo, high_elo = diff(mean - half), diff(mean + half)
    print(f"{prefix}: {played} games, {points:g} points ({100 * mean:.1f} %), "
          f"Elo {diff(mean):+.0f} (95 %: {low_elo:+.0f} to {high_elo:+.0f})")
    if lows:
        lows.sort()
        print(f"lowest clock: {1000 * lows[0]:.0f} ms; median of the games' lowest: {1000 * lows[len(lows) // 2]:.0f} ms")
    print(f"abnormal endings lost or unfinished: {len(bad)}; won by the opponent's fault: {len(theirs)}")
    for b in bad + theirs:
        print("  " + b)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
