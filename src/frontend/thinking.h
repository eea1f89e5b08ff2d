#pragma once
#include "chess/position.h"
#include "search/search.h"

// Before the thinking lines of a search, outside UCI: the searched position as a FEN between blank lines.
void PrintSearchedPosition(const Position& root);
// One line per finished iteration: the xboard thinking line, or the UCI info lines.
void PrintThinking(const SearchWorker& worker, const Iteration& iteration);
// Under UCI, after the first second: the root move about to be searched and its number.
void PrintCurrentMove(const SearchWorker& worker, Move m, int number);
