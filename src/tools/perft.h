#pragma once
#include "chess/position.h"

constexpr int PERFT_MAX_DEPTH = 63;

// Leaves of the legal move tree below pos at the given remaining depth.
uint64_t CountLeaves(Position& pos, int depth);
// The "perft" command: per-move counts, total, time and rate. After each root move it asks
// stopRequested (the front end's look at the input), which may end the count there. On more than
// one thread the root moves are shared among them; the output is the same.
void Perft(const Position& pos, int depth, bool (*stopRequested)() = nullptr, int threadCount = 1);
