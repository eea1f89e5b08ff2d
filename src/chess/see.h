#pragma once
#include "chess/position.h"

int SEE(const Position& pos, int s, int side, int bal, int v, Bitboard occ);
// Ordering key of a capture or promotion: 40000 minus the exchange result.
int SeeKey(const Position& pos, Move m);
