#pragma once
#include "chess/position.h"

constexpr int PERFT_MAX_DEPTH = 63;

// Leaves of the legal move tree below pos at the given remaining depth.
uint64_t CountLeaves(Position& pos, int depth);
// What the input asks of a running count.
enum PerftRequest { PerftGoOn, PerftEndAfterMove, PerftEndNow };

// The "perft" command: per-move counts, total, time and rate. The front end's look at the input,
// input, is asked after each root move and, on a deep count, every few milliseconds while a root move
// is counted: PerftEndAfterMove ends the count once that move's line is printed, PerftEndNow at once.
// On more than one thread the root moves are shared among them; the output is the same.
void Perft(const Position& pos, int depth, PerftRequest (*input)() = nullptr, int threadCount = 1);
