#pragma once
#include "chess/position.h"
#include "search/search.h"

// Searches the position without a time limit and without playing, printing every iteration, until
// input ends the analysis; the position itself is not changed.
void Analyze(SearchWorker& worker, const Position& game);
