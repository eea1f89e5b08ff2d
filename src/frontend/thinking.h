#pragma once
#include <string>

#include "chess/position.h"
#include "search/search.h"

// Before the thinking lines of a search, outside UCI: the searched position as a FEN between blank lines.
void PrintSearchedPosition(const Position& root);
// One line per iteration reported: the xboard thinking line, or the UCI info lines; in the highlight
// colour when the report asks for it.
void PrintThinking(const IterationReport& report);
// At the start of a search: no UCI line has been shown yet.
void ForgetShownLines();
// Under UCI, before the best move: when the last line shown began with another move (an iteration
// that failed low and was stopped before its search again ended, or a playing level's choice), one
// line of the move played, as the search that chose it saw it.
void PrintPlayedLine(const IterationReport& finished, Move played);
// Under UCI, after the first second: the root move about to be searched and its number.
void PrintCurrentMove(const CurrentMoveReport& report);
// The thinking line that stands for a book move: " 0 0 0 0      (", the listing, ")". Nothing under UCI.
void PrintBookMoveLine(const std::string& text);
// Under UCI, a move from a book, for the front end's analysis: the book and its listing in a string,
// then a line of depth 1 with the move as the variation, scored 0.
void PrintUciBookMove(Move move, const char* book, const std::string& listing);
