#!/usr/bin/env python3
"""Writes positions of much material against a bare or nearly bare king, the strong side to move
with a mate in one on the board, one a line: the FEN, a semicolon and every mating move.

Debian's stockfish is the judge of legality and of the mates (through "d" and "go perft 1"), so
that the table does not depend on the engine it tests.
usage: scripts/mate_in_one_positions.py COUNT SEED > tests/data/mate_in_one.txt
"""
import random
import subprocess
import sys

STOCKFISH = "/usr/games/stockfish"


class Judge:
    def __init__(self):
        self.p = subprocess.Popen([STOCKFISH], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(self, commands, until):
        self.p.stdin.write(commands + "\n")
        self.p.stdin.flush()
        lines = []
        while True:
            line = self.p.stdout.readline()
            lines.append(line.rstrip("\n"))
            if line.startswith(until):
                return lines

    def moves(self, fen, moves=""):
        played = f" moves {moves}" if moves else ""
        lines = self.ask(f"position fen {fen}{played}\ngo perft 1", "Nodes searched")
        return [l.split(":")[0] for l in lines if ":" in l and not l.startswith("Nodes")]

    def checkers(self, fen, moves=""):
        played = f" moves {moves}" if moves else ""
        lines = self.ask(f"position fen {fen}{played}\nd", "Checkers")
        return lines[-1].split(":", 1)[1].strip()


def square(i):
    return "abcdefgh"[i % 8] + str(i // 8 + 1)


def fen_of(board, strong):
    rows = []
    for r in range(7, -1, -1):
        text, empty = "", 0
        for f in range(8):
            piece = board.get(r * 8 + f)
            if piece is None:
                empty += 1
                continue
            if empty:
                text += str(empty)
                empty = 0
            text += piece
        rows.append(text + (str(empty) if empty else ""))
    return "/".join(rows) + f" {strong} - - 0 1"


def random_position(rng):
    strong = rng.choice("wb")
    army = rng.sample(["Q", "Q", "R", "R", "B", "B", "N", "N"], rng.randint(3, 7))
    weak = rng.choice([[], [], ["P"], ["N"], ["B"]])
    up = str.upper if strong == "w" else str.lower
    down = str.lower if strong == "w" else str.upper
    squares = rng.sample(range(64), 2 + len(army) + len(weak))
    board = {squares[0]: up("K"), squares[1]: down("K")}
    for sq, piece in zip(squares[2:], army):
        board[sq] = up(piece)
    for sq, piece in zip(squares[2 + len(army) :], weak):
        if piece == "P" and sq // 8 in (0, 7):
            return None
        board[sq] = down(piece)
    ka, kb = squares[0], squares[1]
    if abs(ka % 8 - kb % 8) <= 1 and abs(ka // 8 - kb // 8) <= 1:
        return None
    return fen_of(board, strong)


def main():
    count, seed = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    judge = Judge()
    judge.ask("uci", "uciok")
    found = 0
    while found < count:
        fen = random_position(rng)
        if fen is None:
            continue
        # The side not to move must not be in check: seen as the checkers of the same board with the
        # other side to move.
        parts = fen.split(" ")
        parts[1] = "b" if parts[1] == "w" else "w"
        if judge.checkers(" ".join(parts)) or judge.checkers(fen):
            continue
        mates = []
        for m in judge.moves(fen):
            if judge.checkers(fen, m) and not judge.moves(fen, m):
                mates.append(m)
        if mates:
            print(f"{fen};{' '.join(mates)}")
            found += 1


if __name__ == "__main__":
    main()
