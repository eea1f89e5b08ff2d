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

// The pawn hash: pawn-structure entries by pawn key, each search thread its own. Its memory is its
// own, on large pages where the system has them.
class PawnTable {
public:
    PawnTable() = default;
    ~PawnTable() { Free(); }
    PawnTable(const PawnTable&) = delete;
    PawnTable& operator=(const PawnTable&) = delete;

    // count empty slots in fresh memory; false, with the table as it was, when memory is short.
    bool Resize(int32_t count);
    // Every slot empty, as a fresh table has it.
    void Clear();
    void Free();
    // Exchanges the memory of the two tables.
    void Swap(PawnTable& other);

    PawnEntry* entries = nullptr;
    int32_t count = 0;

private:
    // An empty slot must not pass for the pawn key 0: slot 0, the key 0's, is keyed 1.
    void MarkEmpty() { entries[0].key = 1; }
};

void EvaluatePawns(const Position& pos, PawnEntry& entry);
// The entry of the position's pawn key, computed first when the slot holds another key.
PawnEntry& ProbePawnHash(PawnTable& table, const Position& pos);
