/*
 * Checks the bit operations and lookup tables behind move generation against independent answers.
 * Small cases are worked out by hand, pseudo-random sets go through a second implementation and
 * the compiler's count, and slider lookups are compared with a slow walk over every relevant
 * occupancy. The tables are shared globals, so each test first calls EnsureChessTables, which
 * builds them once.
 */
#include <gtest/gtest.h>

#include "chess_fixture.h"

namespace {

TEST(BitScan, HighestSquareFirst)
{
    EnsureChessTables();
    EXPECT_EQ(BitScan(0x0000000000000001ULL), H1);
    EXPECT_EQ(BitScan(0x8000000000000000ULL), A8);
    EXPECT_EQ(BitScan(SquareSet({E4, C2})), C2);

    // H1 is bit 0 and A8 bit 63, so taking the lowest bit empties a rank from the h-file to the
    // a-file. The loop ends only because PopLSB also clears the bit it returns.
    Bitboard pawns = SquareSet({A2, B2, C2, D2, E2, F2, G2, H2});
    std::vector<int> order;
    while (pawns)
        order.push_back(PopLSB(pawns));
    EXPECT_EQ(order, (std::vector<int> {H2, G2, F2, E2, D2, C2, B2, A2}));
}

// The bit-scan instruction must agree with the portable folded multiply; both parallel-add counts (and
// the count instruction, where the build has it) with the compiler's own.
TEST(BitScan, InstructionAgreesWithPortableCode)
{
    EnsureChessTables();
    uint64_t x = 0x123456789abcdefULL;
    for (int i = 0; i < 200000; i++) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        Bitboard b = x & (x >> (i % 48));  // sparse and dense sets alike
        // The first 64 rounds use single bits, so each square is scanned alone at least once.
        if (i < 64)
            b = 1ULL << i;
        // An empty set has no lowest bit to compare; the counts get their empty case after the
        // loop.
        if (!b)
            continue;
        ASSERT_EQ(BitScan(b), BitScanPortable(b)) << std::hex << b;
        ASSERT_EQ(CountBits(b), __builtin_popcountll(b)) << std::hex << b;
        ASSERT_EQ(CountBitsPortable(b), __builtin_popcountll(b)) << std::hex << b;
        ASSERT_EQ(CountBits64(b), __builtin_popcountll(b)) << std::hex << b;
    }
    for (Bitboard b : {0ULL, ~0ULL, 0x8000000000000001ULL}) {
        EXPECT_EQ(CountBits(b), __builtin_popcountll(b));
        EXPECT_EQ(CountBitsPortable(b), __builtin_popcountll(b));
        EXPECT_EQ(CountBits64(b), __builtin_popcountll(b));
    }
}

TEST(Tables, Geometry)
{
    EnsureChessTables();
    EXPECT_EQ(Between[A8][H1], SquareSet({B7, C6, D5, E4, F3, G2}));
    EXPECT_EQ(Between[A1][A2], 0u);
    EXPECT_EQ(Between[E4][E4], 0u);
    EXPECT_EQ(Between[A1][B3], 0u);
    // Directions are numbered 0 to 7; 8 means no shared line, as for a knight's jump or a square
    // with itself.
    EXPECT_EQ(Direction[E1][E8], 2);
    EXPECT_EQ(Direction[E1][F3], 8);
    EXPECT_EQ(Direction[E4][E4], 8);
    EXPECT_EQ(Direction[A1][H8], 1);
    EXPECT_EQ(Distance[A1][H8], 7);
    EXPECT_EQ(Distance[E4][F6], 2);
    EXPECT_EQ(PawnAttacks[A2][WHITE], SquareSet({B3}));
    EXPECT_EQ(PawnAttacks[H7][BLACK], SquareSet({G6}));
    EXPECT_EQ(PawnAttacks[E4][BLACK], SquareSet({D3, F3}));
    EXPECT_EQ(KnightAttacks[A8], SquareSet({B6, C7}));
    EXPECT_EQ(KingAttacks[H1], SquareSet({G1, G2, H2}));
    // The area spans as many files sideways as ranks remain: one from A7, none from A8.
    EXPECT_EQ(PawnSquareWhite[A7], SquareSet({A8, B8, A7, B7}));
    EXPECT_EQ(PawnSquareWhite[A8], SquareSet({A8}));
    EXPECT_EQ(PawnSquareBlack[H2], SquareSet({G2, H2, G1, H1}));
    EXPECT_EQ(FrontWhite[E2], SquareSet({E3, E4, E5, E6, E7, E8}));
    EXPECT_EQ(FrontBlack[E2], SquareSet({E1}));
    EXPECT_EQ(Ray[E4][6], SquareSet({E3, E2, E1}));
    EXPECT_EQ(NextSquare[0][H4], 64);
    EXPECT_EQ(NextSquare[1][E4], F5);
    EXPECT_STREQ(SquareName[NF], "NF");
    EXPECT_STREQ(SquareName[E4], "e4");
}

TEST(Tables, SlidingAttacks)
{
    EnsureChessTables();
    EXPECT_EQ(CountBits(RookAttacks(A1, 0)), 14);
    Bitboard b = BishopAttacks(D4, SquareSet({F6}));
    EXPECT_TRUE(b & SquareMask[F6]);
    EXPECT_FALSE(b & SquareMask[G7]);
    EXPECT_EQ(QueenAttacks(A8, SquareSet({A7, B8, B7})), SquareSet({A7, B8, B7}));
}

// Every multiplier maps every occupancy of every square to the right attack set.
TEST(Tables, MagicsMatchRayWalk)
{
    EnsureChessTables();
    const uint64_t bishopA8 = 0x40080100420440ULL, bishopD5 = 0x1020a00040050ULL;
    EXPECT_EQ(BishopMagicNumbers[A8], bishopA8);
    EXPECT_EQ(BishopMagicNumbers[D5], bishopD5);
    EXPECT_EQ(RookMagicNumbers[A8], 0x10824004082ULL);
    EXPECT_EQ(RookMagicNumbers[H1], 0x80002882104000ULL);
    int bishopTotal = 0, rookTotal = 0;
    for (int bishop = 0; bishop < 2; bishop++) {
        for (int s = 0; s < 64; s++) {
            Bitboard mask = RelevantMask(s, bishop);
            (bishop ? bishopTotal : rookTotal) += 1 << CountBits(mask);
            Bitboard sub = 0;
            do {
                Bitboard expected = SlowAttacks(s, sub, bishop);
                // Pieces outside the mask, such as those beyond the relevant squares, must not
                // change the lookup.
                Bitboard noise = ~mask & 0x5a5a5a5a5a5a5a5aULL & ~SquareMask[s];
                ASSERT_EQ(bishop ? BishopAttacks(s, sub | noise) : RookAttacks(s, sub | noise), expected);
                // Steps through all subsets of the mask and wraps to 0 after the full one: for
                // mask 101 the order is 000, 001, 100, 101, 000.
                sub = (sub - mask) & mask;
            } while (sub);
        }
    }
    EXPECT_EQ(bishopTotal, 5248);
    // Rook slots add up as 4 corners of 4096, 24 other edge squares of 2048 and 36 inner squares
    // of 1024.
    EXPECT_EQ(rookTotal, 102400);
}

}  // namespace
