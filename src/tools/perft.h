#pragma once
#include "chess/position.h"

constexpr int PERFT_MAX_DEPTH = 63;

// Leaves of the legal move tree below pos at the given remaining depth.
uint64_t CountLeaves(Position& pos, int depth);
// The "perft" command: per-move counts, total, time and rate; "exit" stops it after a root move.
void Perft(const Position& pos, int depth);
