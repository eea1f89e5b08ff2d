#pragma once
#include <cstdint>
#include <string>

#include "chess/types.h"

class Position;

// A legal move of the probed position and the count of the position it leads to.
struct BookCandidate {
    Move move;
    int32_t count;
};

// Draws a book move for pos in proportion to the counts of the positions the moves lead to, or returns
// 0 when there is none. text gets the listing, most played first ("e4 66%, d4 33%"), or stays empty.
// pos is not changed; every call with a candidate takes five draws of the shared generator.
Move BookProbe(const Position& pos, std::string& text);
