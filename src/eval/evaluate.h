#pragma once
#include "chess/position.h"
#include "eval/pawns.h"

constexpr int LAZY_MARGIN = 405;

// Static value from the side to move's point of view; alpha and beta only serve the lazy exit.
int Evaluate(const Position& pos, PawnTable& pawns, int alpha, int beta);
