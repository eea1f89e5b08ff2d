#pragma once
#include <cstdint>

using Bitboard = uint64_t;
using Move = uint32_t;

// Squares: a8 = 0 ... h8 = 7, a7 = 8 ... h1 = 63; NF means no square.
// clang-format off
enum Square : int {
    A8, B8, C8, D8, E8, F8, G8, H8,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A1, B1, C1, D1, E1, F1, G1, H1,
    NF
};
// clang-format on

constexpr int WHITE = 0;
constexpr int BLACK = 1;

// Piece codes: type | colour.
constexpr int NOPIECE = 0;
constexpr int PAWN = 2, KNIGHT = 4, BISHOP = 6, ROOK = 8, QUEEN = 10, KING = 12;
constexpr int WPAWN = 2, BPAWN = 3, WKNIGHT = 4, BKNIGHT = 5, WBISHOP = 6, BBISHOP = 7;
constexpr int WROOK = 8, BROOK = 9, WQUEEN = 10, BQUEEN = 11, WKING = 12, BKING = 13;

constexpr uint8_t CASTLE_WHITE_SHORT = 0x01;
constexpr uint8_t CASTLE_WHITE_LONG = 0x02;
constexpr uint8_t CASTLE_BLACK_SHORT = 0x04;
constexpr uint8_t CASTLE_BLACK_LONG = 0x08;
constexpr uint8_t CASTLED_WHITE_SHORT = 0x10;
constexpr uint8_t CASTLED_WHITE_LONG = 0x20;
constexpr uint8_t CASTLED_BLACK_SHORT = 0x40;
constexpr uint8_t CASTLED_BLACK_LONG = 0x80;

// One table serves material sums and exchange evaluation; the king counts 0.
constexpr int PieceValue[16] = {0, 0, 100, 100, 400, 400, 405, 405, 600, 600, 1200, 1200, 0, 0, 0, 0};

inline int File(int s) { return s & 7; }
inline int Row(int s) { return s >> 3; }
inline int Type(int code) { return code & ~1; }
inline int Colour(int code) { return code & 1; }

// Move word: from | to << 6 | piece << 12 | captured << 16 | promotion << 20.
inline int MoveFrom(Move m) { return m & 63; }
inline int MoveTo(Move m) { return (m >> 6) & 63; }
inline int MovePiece(Move m) { return (m >> 12) & 15; }
inline int MoveCaptured(Move m) { return (m >> 16) & 15; }
inline int MovePromotion(Move m) { return (m >> 20) & 15; }
inline Move MakeMoveWord(int from, int to, int piece, int captured = 0, int promotion = 0)
{
    return Move(from) | Move(to) << 6 | Move(piece) << 12 | Move(captured) << 16 | Move(promotion) << 20;
}

constexpr Move MOVE_WHITE_SHORT = 53180;  // e1g1
constexpr Move MOVE_WHITE_LONG = 52924;  // e1c1
constexpr Move MOVE_BLACK_SHORT = 53636;  // e8g8
constexpr Move MOVE_BLACK_LONG = 53380;  // e8c8

// Castling in a position set up for Chess960: the king's word from its square to its own rook's,
// marked by this bit, so that its text needs no position and no rook move can look like it.
constexpr Move MOVE_CASTLE = Move(1) << 24;
inline bool IsCastle960(Move m) { return (m & MOVE_CASTLE) != 0; }
// Either form: a standard castling word or a Chess960 one.
inline bool IsShortCastle(Move m)
{
    return m == MOVE_WHITE_SHORT || m == MOVE_BLACK_SHORT || (IsCastle960(m) && MoveTo(m) > MoveFrom(m));
}
inline bool IsLongCastle(Move m)
{
    return m == MOVE_WHITE_LONG || m == MOVE_BLACK_LONG || (IsCastle960(m) && MoveTo(m) < MoveFrom(m));
}

// Precondition checks of the chess model; active in the checked and sanitizer builds.
[[noreturn]] void AssertFailed(const char* condition, const char* file, int line);
#ifdef QUELM_ASSERTS
#define ASSERT(c) ((c) ? (void)0 : AssertFailed(#c, __FILE__, __LINE__))
#else
#define ASSERT(c) ((void)0)
#endif
