#pragma once
#include "chess/position.h"

struct MoveEntry {
    Move move;
    int32_t score;
};

struct MoveList {
    MoveEntry entries[256];
    int32_t count;

    MoveList();
    int Size() const { return count; }
    ::Move Move(int i) const { return entries[i].move; }
    int32_t& Score(int i) { return entries[i].score; }
    int32_t Score(int i) const { return entries[i].score; }
    void Add(::Move m) { entries[count++].move = m; }
};

void GenAllMoves(const Position& pos, MoveList& list);
// The size of the list GenAllMoves would produce, without writing it.
int CountLegalMoves(const Position& pos);
void GenEvasions(const Position& pos, MoveList& list);
void GenCaptures(const Position& pos, MoveList& list);
// Appends quiet direct checks by knights, bishops, rooks and queens (not in check only).
void GenChecks(const Position& pos, MoveList& list);
bool IsAttacked(const Position& pos, int s, int a);
Bitboard PinMask(const Position& pos, int p, int k, Bitboard occ, int e);
