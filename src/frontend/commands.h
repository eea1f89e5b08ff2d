#pragma once
#include "io/text.h"
#include "search/search.h"

// Reads and executes lines until "quit" or the end of input.
void CommandLoop();

// Runs the first table entry whose name the line's first word abbreviates; false when it ends the loop.
bool RunCommand(char* line);

// The commands of the table, a line each with the shortest abbreviation: what "help" prints.
void PrintCommandList();

// Name of the table entry the line selects, or nullptr when none does.
const char* FindCommand(const char* line);

// What a line read during a search does there; each command has one per kind of search (or none).
using SearchLineAction = void (*)(SearchWorker& worker, char* line);

// The kinds of search that read input, each a column of the command table. While the engine ponders
// in xboard, a line its column does not name ends the pondering and is then carried out.
enum SearchColumn { WhileThinking, WhileAnalysing, WhileTesting, WhilePerft, WhilePondering, SEARCH_COLUMNS };

// Carries out a line read during a search by the column's entry of the table; false when the line
// has no entry there (the caller keeps it for later or drops it).
bool RunDuringSearch(SearchColumn column, SearchWorker& worker, char* line);
