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

// The pawn hash: pawn-structure entries by pawn key. Sized together with the transposition table;
// slot 0 is keyed 1 when empty, so that it does not pass for the pawn key 0.
struct PawnTable {
    PawnEntry* entries = nullptr;
    int32_t count = 0;
};

void EvaluatePawns(const Position& pos, PawnEntry& entry);
// The entry of the position's pawn key, computed first when the slot holds another key.
PawnEntry& ProbePawnHash(PawnTable& table, const Position& pos);
// Empties every slot, as a fresh table is.
void ClearPawnHash(PawnTable& table);
