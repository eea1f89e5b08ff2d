#pragma once
#include <cstddef>

#include "chess/types.h"
#if defined(__BMI2__)
#include <immintrin.h>
#endif

extern uint8_t NextSquare[8][64];
extern Bitboard SquareMask[64];
extern Bitboard PawnAttacks[64][2];
extern Bitboard KnightAttacks[64];
extern Bitboard KingAttacks[64];
extern Bitboard BishopRays[64];
extern Bitboard RookRays[64];
extern Bitboard Ray[64][8];
extern Bitboard Between[64][64];
extern uint8_t Direction[64][64];
extern Bitboard FrontWhite[64];
extern Bitboard FrontBlack[64];
extern Bitboard PawnSquareWhite[64];
extern Bitboard PawnSquareBlack[64];
extern int32_t Distance[64][64];
extern const uint8_t CastleMask[64];
extern const int Flip[64];
extern const char* const SquareName[65];

// Builds every computed table; called once at start-up.
void InitTables();

// Highest-numbered square of a non-empty set, by the folded multiply.
int BitScanPortable(Bitboard b);

#if defined(__GNUC__)
inline int BitScan(Bitboard b)
{
    ASSERT(b != 0);
    return 63 - __builtin_ctzll(b);
}
#else
inline int BitScan(Bitboard b)
{
    ASSERT(b != 0);
    return BitScanPortable(b);
}
#endif

inline int PopLSB(Bitboard& b)
{
    int s = BitScan(b);
    b &= b - 1;
    return s;
}

// Two 32-bit halves by parallel adds, so 32-bit targets count as fast.
inline int CountBits32(uint32_t x)
{
    if (x == 0)
        return 0;
    x -= (x >> 1) & 0x55555555u;
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0f0f0f0fu;
    x += x >> 8;
    x += x >> 16;
    return int(x & 0x3f);
}

inline int CountBitsPortable(Bitboard b) { return CountBits32(uint32_t(b)) + CountBits32(uint32_t(b >> 32)); }

// The same parallel adds on the whole word, the bytes summed by one multiply: for 64-bit targets.
inline int CountBits64(Bitboard b)
{
    b -= (b >> 1) & 0x5555555555555555ULL;
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return int((b * 0x0101010101010101ULL) >> 56);
}

#if defined(__GNUC__) && defined(__POPCNT__)
inline int CountBits(Bitboard b) { return __builtin_popcountll(b); }
#elif UINTPTR_MAX > 0xffffffffu
inline int CountBits(Bitboard b) { return CountBits64(b); }
#else
inline int CountBits(Bitboard b) { return CountBitsPortable(b); }
#endif

struct Magic {
    Bitboard* attacks;
    Bitboard mask;
    uint64_t magic;
    int shift;
};
extern Magic BishopMagic[64];
extern Magic RookMagic[64];
extern const uint64_t BishopMagicNumbers[64];
extern const uint64_t RookMagicNumbers[64];

// The slot of an occupancy in a square's table: the magic multiply, or on processors with BMI2 the
// relevant squares' bits gathered by PEXT (the tables are built for the index in use).
#if defined(__BMI2__)
inline size_t MagicIndex(const Magic& m, Bitboard occ) { return size_t(_pext_u64(occ, m.mask)); }
#else
inline size_t MagicIndex(const Magic& m, Bitboard occ) { return size_t(((occ & m.mask) * m.magic) >> m.shift); }
#endif

inline Bitboard BishopAttacks(int s, Bitboard occ)
{
    const Magic& m = BishopMagic[s];
    return m.attacks[MagicIndex(m, occ)];
}
inline Bitboard RookAttacks(int s, Bitboard occ)
{
    const Magic& m = RookMagic[s];
    return m.attacks[MagicIndex(m, occ)];
}
inline Bitboard QueenAttacks(int s, Bitboard occ) { return BishopAttacks(s, occ) | RookAttacks(s, occ); }

// Attacks of a slider computed by walking its rays; used to build and check the magic tables.
Bitboard SlowAttacks(int s, Bitboard occ, bool bishop);
Bitboard RelevantMask(int s, bool bishop);
