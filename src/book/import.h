#pragma once
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

#include "chess/types.h"

class Position;

// Colour filter of a PGN import: both colours, or WHITE or BLACK alone.
constexpr int BOOK_BOTH_COLOURS = -1;
// The most moves one imported game adds, whatever maxPly says.
constexpr int PGN_GAME_MOVES = 500;
constexpr int32_t DEFAULT_MAX_PLY = 20;

// "book import <file> [maxPly] [w|b]": adds the first maxPly plies of every game of a PGN file.
bool BookImportPgn(const char* arguments);

// Reads PGN games from a stream into the book; returns the number of games.
int ImportPgn(std::istream& in, int32_t maxPly, int colours);
