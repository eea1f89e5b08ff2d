#pragma once
#include "chess/position.h"

int SEE(const Position& pos, int s, int side, int bal, int v, Bitboard occ);
// Ordering key of a capture or promotion: 40000 minus the exchange result.
int SeeKey(const Position& pos, Move m);
// Whether the exchange that m starts on its square gains at least threshold for the mover, each side
// free to stop capturing. A king takes only where the other side has no attacker left.
bool SeeAtLeast(const Position& pos, Move m, int threshold);
