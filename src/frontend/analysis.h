#pragma once
#include "chess/position.h"

// Searches the position without a time limit and without playing, printing every iteration, until
// input ends the analysis; the position itself is not changed.
void Analyze(const Position& game);
