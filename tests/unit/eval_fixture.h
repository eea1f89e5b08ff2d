#pragma once
#include <cstdlib>

#include "chess_fixture.h"
#include "eval/pawns.h"
#include "search/hash.h"

// A pawn table as the hash sizing leaves it: zero-filled, slot 0 keyed 1. Tables come and go
// through calloc and free, as in the hash sizing, so either side may replace the other's.
inline void UsePawnHash(int32_t count = DEFAULT_PAWN_ENTRIES)
{
    EnsureChessTables();
    static PawnEntry* mine = nullptr;
    if (pawnHash != mine || pawnHashCount != count) {
        std::free(pawnHash);
        mine = static_cast<PawnEntry*>(std::calloc(size_t(count), sizeof(PawnEntry)));
        mine[0].key = 1;
        pawnHash = mine;
        pawnHashCount = count;
    }
}
