#pragma once
#include <string>

#include "chess/position.h"
#include "search/search.h"

// xboard's "post" and "nopost": the thinking lines of the engine's own searches outside UCI. On at
// the console; "xboard" turns it off until "post" or a "protover" of 2 or more.
extern bool postThinking;
// The "protover" an xboard front end sent: 1 after "xboard" alone, 0 at the console. From 2 on, the
// thinking line gives mates as 100000 + N moves, and being mated as -100000 - N.
extern int protocolVersion;

// Before the thinking lines of a search, outside UCI: the searched position as a FEN between blank lines.
void PrintSearchedPosition(const Position& root);
// One line per finished iteration: the xboard thinking line, or the UCI info lines.
void PrintThinking(const SearchWorker& worker, const Iteration& iteration);
// At the start of a search: no UCI line has been shown yet.
void ForgetShownLines();
// Under UCI, before the best move: when the last line shown began with another move (an iteration
// that failed low and was stopped before its search again ended, or a playing level's choice), one
// line of the move played, as the search that chose it saw it.
void PrintPlayedLine(const SearchWorker& worker, Move played);
// Under UCI, after the first second: the root move about to be searched and its number.
void PrintCurrentMove(const SearchWorker& worker, Move m, int number);
// Under UCI, a move from a book, for the front end's analysis: the book and its listing in a string,
// then a line of depth 1 with the move as the variation, scored 0.
void PrintUciBookMove(Move move, const char* book, const std::string& listing);
