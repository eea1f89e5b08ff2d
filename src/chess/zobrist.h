#pragma once
#include <cstdint>

// The keys of a position's hash: a piece on a square, the side to move, and the castling rights.
extern uint64_t ZobristKey[64][14];
// The pawn structure's own key: pawns only, 0 for the other pieces.
extern uint32_t ZobristPawnKey[64][14];
extern uint64_t ZobristSideKey;
// A castling right whose rook is not on its corner, by right (the order of the right bits) and rook
// file; rights with rooks on the corners have no key of their own, so standard keys stay as they are.
extern uint64_t ZobristCastleKey[4][8];

// Draws all Zobrist keys from seed 42; called once at start-up after InitTables.
void InitHashKeys();
