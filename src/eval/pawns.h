#pragma once
#include "chess/position.h"

struct PawnEntry {
    uint32_t key;
    Bitboard passed;
    Bitboard weakWhite;
    Bitboard weakBlack;
    Bitboard attacksWhite;
    Bitboard attacksBlack;
    Bitboard safeFromWhite;
    Bitboard safeFromBlack;
    int32_t rearWhite[10];
    int32_t rearBlack[10];
    int32_t score;
};

// Owned by the hash sizing (search/hash.cpp), which allocates and re-sizes it.
extern PawnEntry* pawnHash;
extern int32_t pawnHashCount;

void EvaluatePawns(const Position& pos, PawnEntry& entry);
// The entry of the position's pawn key, computed first when the slot holds another key.
PawnEntry& ProbePawnHash(const Position& pos);
