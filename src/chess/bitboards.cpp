/*
 * Fills the lookup tables for attacks, rays and distances. Squares run from a8 = 0 to h1 = 63, and
 * a square's bit is the top bit shifted right by its number, so the lowest set bit is the
 * highest-numbered square. InitTables sets the single-square masks first, because stepping, ray
 * walking and the slider tables all start from them. Slider attacks are walked once for each
 * relevant occupancy and stored in the slot that MagicIndex later reads.
 */
#include "chess/bitboards.h"

#include <cstdlib>

// Indexed by direction, then square; 64 means the step leaves the board. Directions run
// anticlockwise from 0, towards the h-file, so 2 is up the board, odd ones are diagonal and d ^ 4
// is the opposite of d.
uint8_t NextSquare[8][64];
Bitboard SquareMask[64];
Bitboard PawnAttacks[64][2];
Bitboard KnightAttacks[64];
Bitboard KingAttacks[64];
Bitboard BishopRays[64];
Bitboard RookRays[64];
Bitboard Ray[64][8];
// Squares strictly between two on a common line; empty for neighbours and for pairs not on a line.
Bitboard Between[64][64];
// The direction from the first square to the second, or 8 when no line joins them.
uint8_t Direction[64][64];
Bitboard FrontWhite[64];
Bitboard FrontBlack[64];
Bitboard PawnSquareWhite[64];
Bitboard PawnSquareBlack[64];
int32_t Distance[64][64];
Magic BishopMagic[64];
Magic RookMagic[64];

// clang-format off
const uint8_t CastleMask[64] = {
    0xF7, 0xFF, 0xFF, 0xFF, 0xF3, 0xFF, 0xFF, 0xFB,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFD, 0xFF, 0xFF, 0xFF, 0xFC, 0xFF, 0xFF, 0xFE,
};
// clang-format on

// clang-format off
const int Flip[64] = {
    56, 57, 58, 59, 60, 61, 62, 63,
    48, 49, 50, 51, 52, 53, 54, 55,
    40, 41, 42, 43, 44, 45, 46, 47,
    32, 33, 34, 35, 36, 37, 38, 39,
    24, 25, 26, 27, 28, 29, 30, 31,
    16, 17, 18, 19, 20, 21, 22, 23,
    8, 9, 10, 11, 12, 13, 14, 15,
    0, 1, 2, 3, 4, 5, 6, 7,
};
// clang-format on

// clang-format off
const char* const SquareName[65] = {
    "a8", "b8", "c8", "d8", "e8", "f8", "g8", "h8",
    "a7", "b7", "c7", "d7", "e7", "f7", "g7", "h7",
    "a6", "b6", "c6", "d6", "e6", "f6", "g6", "h6",
    "a5", "b5", "c5", "d5", "e5", "f5", "g5", "h5",
    "a4", "b4", "c4", "d4", "e4", "f4", "g4", "h4",
    "a3", "b3", "c3", "d3", "e3", "f3", "g3", "h3",
    "a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2",
    "a1", "b1", "c1", "d1", "e1", "f1", "g1", "h1",
    "NF",
};
// clang-format on

// clang-format off
static const int BitScanTable[64] = {
    0, 33, 60, 31, 4, 49, 52, 30, 3, 39, 13, 54, 8, 44, 42, 29,
    2, 34, 61, 10, 12, 40, 22, 45, 7, 35, 62, 20, 17, 36, 63, 28,
    1, 32, 5, 59, 58, 14, 9, 57, 48, 11, 51, 23, 56, 21, 18, 47,
    38, 6, 15, 50, 53, 24, 55, 19, 43, 16, 25, 41, 46, 26, 27, 37,
};
// clang-format on

int BitScanPortable(Bitboard b)
{
    // An empty set would fold to the same value as a8 alone and answer 0. For h1 alone the fold is
    // 1, the product's top six bits are 30, and entry 30 is 63.
    ASSERT(b != 0);
    Bitboard x = b ^ (b - 1);
    uint32_t folded = uint32_t(x) ^ uint32_t(x >> 32);
    return BitScanTable[(folded * 0x78291ACFu) >> 26];
}

// One step of a set in each of the eight directions, without wrapping round the board edge.
static Bitboard Step(Bitboard b, int d)
{
    switch (d) {
    case 0: return (b >> 1) & 0x7f7f7f7f7f7f7f7fULL;
    case 1: return (b & 0xfefefefefefefeULL) << 7;
    case 2: return b << 8;
    case 3: return (b & 0x7f7f7f7f7f7f7fULL) << 9;
    case 4: return (b & 0x7f7f7f7f7f7f7f7fULL) << 1;
    case 5: return (b >> 7) & 0xfefefefefefefeULL;
    case 6: return b >> 8;
    default: return (b >> 9) & 0x7f7f7f7f7f7f7fULL;
    }
}

Bitboard SlowAttacks(int s, Bitboard occ, bool bishop)
{
    Bitboard result = 0;
    for (int d = bishop ? 1 : 0; d < 8; d += 2) {
        Bitboard b = SquareMask[s];
        while ((b = Step(b, d)) != 0) {
            // The blocker's own square is added before the walk stops, whatever its colour, so
            // captures are included.
            result |= b;
            if (b & occ)
                break;
        }
    }
    return result;
}

// A piece on the last square of a ray hides nothing behind it, so leaving that square out halves
// the table for each ray: a rook on a8 has 12 relevant squares, b8 to g8 and a7 to a2.
Bitboard RelevantMask(int s, bool bishop)
{
    Bitboard result = 0;
    for (int d = bishop ? 1 : 0; d < 8; d += 2) {
        Bitboard b = Step(SquareMask[s], d);
        while (b != 0) {
            Bitboard next = Step(b, d);
            if (next == 0)
                break;  // the edge square is never relevant
            result |= b;
            b = next;
        }
    }
    return result;
}

// Returns 64 off the board, tested on row and file apart because a bare offset could wrap to
// another row. From a8 only steps 6 and 7 stay on, to b6 and c7.
static int KnightStep(int s, int k)
{
    static const int dRow[8] = {-1, -2, -2, -1, 1, 2, 2, 1};
    static const int dFile[8] = {2, 1, -1, -2, -2, -1, 1, 2};
    int r = Row(s) + dRow[k], f = File(s) + dFile[k];
    if (r < 0 || r > 7 || f < 0 || f > 7)
        return 64;
    return r * 8 + f;
}

static void InitMagics(Magic* magics, Bitboard* table, const uint64_t* numbers, bool bishop)
{
    Bitboard* next = table;
    for (int s = 0; s < 64; s++) {
        Magic& m = magics[s];
        m.mask = RelevantMask(s, bishop);
        int bits = CountBits(m.mask);
        m.shift = 64 - bits;
        m.magic = numbers[s];
        m.attacks = next;
        // Bit k of i decides whether the k-th relevant square is occupied, so i runs through every
        // subset of the mask.
        for (uint32_t i = 0; i < (1u << bits); i++) {
            Bitboard occ = 0, rest = m.mask;
            for (int k = 0; rest; k++) {
                int sq = PopLSB(rest);
                if (i >> k & 1)
                    occ |= SquareMask[sq];
            }
            // Occupancies may share a slot only if their attacks are equal, which the multipliers
            // must ensure; a later write replaces the earlier one.
            m.attacks[MagicIndex(m, occ)] = SlowAttacks(s, occ, bishop);
        }
        next += size_t(1) << bits;
    }
}

void InitTables()
{
    for (int s = 0; s < 64; s++)
        SquareMask[s] = 0x8000000000000000ULL >> s;

    for (int s = 0; s < 64; s++) {
        for (int d = 0; d < 8; d++) {
            Bitboard b = Step(SquareMask[s], d);
            NextSquare[d][s] = b ? uint8_t(BitScanPortable(b)) : 64;
        }
        for (int t = 0; t < 64; t++) {
            Between[s][t] = 0;
            Direction[s][t] = 8;
            int df = File(s) - File(t), dr = Row(s) - Row(t);
            if (df < 0)
                df = -df;
            if (dr < 0)
                dr = -dr;
            Distance[s][t] = df > dr ? df : dr;
        }
    }

    for (int s = 0; s < 64; s++) {
        BishopRays[s] = RookRays[s] = KingAttacks[s] = KnightAttacks[s] = 0;
        for (int d = 0; d < 8; d++) {
            Bitboard reached = 0, b = SquareMask[s];
            while ((b = Step(b, d)) != 0) {
                int t = BitScanPortable(b);
                // Stored before the target is added, so both ends stay out.
                Between[s][t] = reached;
                Direction[s][t] = uint8_t(d);
                reached |= b;
            }
            Ray[s][d] = reached;
            if (d & 1)
                BishopRays[s] |= reached;
            else
                RookRays[s] |= reached;
            if (NextSquare[d][s] != 64)
                KingAttacks[s] |= SquareMask[NextSquare[d][s]];
            int k = KnightStep(s, d);
            if (k != 64)
                KnightAttacks[s] |= SquareMask[k];
        }
        PawnAttacks[s][WHITE] = Step(SquareMask[s], 1) | Step(SquareMask[s], 3);
        PawnAttacks[s][BLACK] = Step(SquareMask[s], 5) | Step(SquareMask[s], 7);
        FrontWhite[s] = Ray[s][2];
        FrontBlack[s] = Ray[s][6];

        // The zone widens by one file on each side for each row left to promotion: a White pawn on
        // e5 has three rows to go, giving files b to h on ranks 5 to 8.
        Bitboard zone = FrontWhite[s] | SquareMask[s];
        for (int i = 0; i < Row(s); i++)
            zone |= Step(zone, 0) | Step(zone, 4);
        PawnSquareWhite[s] = zone;
        zone = FrontBlack[s] | SquareMask[s];
        for (int i = 0; i < 7 - Row(s); i++)
            zone |= Step(zone, 0) | Step(zone, 4);
        PawnSquareBlack[s] = zone;
    }

    // Allocated once and kept for the life of the process.
    static Bitboard* bishopTable = static_cast<Bitboard*>(std::calloc(5248, sizeof(Bitboard)));
    static Bitboard* rookTable = static_cast<Bitboard*>(std::calloc(102400, sizeof(Bitboard)));
    if (!bishopTable || !rookTable)
        std::abort();
    InitMagics(BishopMagic, bishopTable, BishopMagicNumbers, true);
    InitMagics(RookMagic, rookTable, RookMagicNumbers, false);
}
