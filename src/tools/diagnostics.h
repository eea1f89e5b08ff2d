#pragma once
#include "chess/position.h"
#include "eval/pawns.h"

void PrintBoard(const Position& pos);
void PrintAttacks(const Position& pos);
void PrintMoveList(const Position& pos);
// The "mt" command over a file of FEN lines, on the given (game) position.
void MirrorTest(Position& pos, const char* fileName, PawnTable& pawns);
