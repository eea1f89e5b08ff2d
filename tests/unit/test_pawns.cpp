#include <gtest/gtest.h>

#include <initializer_list>

#include "eval_fixture.h"

namespace {

Bitboard RowSquares(int row) { return 0xff00000000000000ULL >> (8 * row); }

PawnEntry Compute(const char* fen)
{
    Position& pos = FreshPosition(fen);
    PawnEntry e;
    EvaluatePawns(pos, e);
    EXPECT_EQ(e.key, pos.PawnHash()) << fen;
    return e;
}

struct PawnCase {
    const char* name;
    const char* fen;
    Bitboard passed;
    Bitboard weakWhite;
    Bitboard weakBlack;
    int score;
};

}  // namespace

TEST(Pawns, PassedWeakAndScore)
{
    EnsureChessTables();
    const PawnCase cases[] = {
        {"start position", START_FEN, 0, 0, 0, 0},
        {"doubled pair, both passed and weak: 2 + 6 - 12 - 5 - 5", "4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1",
            SquareSet({E2, E3}), SquareSet({E2, E3}), 0, -14},
        {"the same for Black", "4k3/4p3/4p3/8/8/8/8/4K3 w - - 0 1", SquareSet({E7, E6}), 0, SquareSet({E7, E6}), 14},
        // a2 is weak (b3 stands in front of it), b3 is not (a2 is diagonally behind).
        {"diagonal support only counts from behind", "4k3/8/8/8/8/1P6/P7/4K3 w - - 0 1", SquareSet({A2, B3}),
            SquareSet({A2}), 0, 2 - 5},
        {"side by side supports both", "4k3/8/8/8/3PP3/8/8/4K3 w - - 0 1", SquareSet({D4, E4}), 0, 0, 16},
        {"three on a file cost two doublings", "4k3/8/8/8/P7/P7/P7/4K3 w - - 0 1", SquareSet({A2, A3, A4}),
            SquareSet({A2, A3, A4}), 0, -24 - 15},
        // An enemy pawn on a neighbouring file ahead stops a passer; one behind does not.
        {"neighbour-file blocker ahead", "4k3/8/3p4/8/4P3/8/8/4K3 w - - 0 1", 0, SquareSet({E4}), SquareSet({D6}),
            8 - 5 - 6 + 5},
        {"enemy pawn behind does not stop it", "4k3/8/8/4P3/8/3p4/8/4K3 w - - 0 1", SquareSet({E5, D3}),
            SquareSet({E5}), SquareSet({D3}), 6 - 5 - 2 + 5},
        // The front span of an h-file pawn must not wrap onto the a-file, nor an a-file one onto h.
        {"no wrap between the edge files", "4k3/8/8/8/8/p6P/7P/4K3 w - - 0 1", SquareSet({H2, H3, A3}),
            SquareSet({H2, H3}), SquareSet({A3}), -12 - 5 - 5 + 5},
        {"no wrap for black h-file pawns", "4k3/7p/8/P7/8/8/8/4K3 w - - 0 1", SquareSet({H7, A5}), SquareSet({A5}),
            SquareSet({H7}), -5 + 5},
    };
    for (const PawnCase& c : cases) {
        PawnEntry e = Compute(c.fen);
        EXPECT_EQ(e.passed, c.passed) << c.name;
        EXPECT_EQ(e.weakWhite, c.weakWhite) << c.name;
        EXPECT_EQ(e.weakBlack, c.weakBlack) << c.name;
        EXPECT_EQ(e.score, c.score) << c.name;
    }
}

TEST(Pawns, AttacksSafeSquaresAndRearmostPawns)
{
    EnsureChessTables();
    PawnEntry start = Compute(START_FEN);
    EXPECT_EQ(start.attacksWhite, RowSquares(5));
    EXPECT_EQ(start.attacksBlack, RowSquares(2));

    PawnEntry none = Compute("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(none.key, 0u);
    EXPECT_EQ(none.passed | none.weakWhite | none.weakBlack | none.attacksWhite | none.attacksBlack, 0u);
    EXPECT_EQ(none.safeFromWhite, ~Bitboard(0));
    EXPECT_EQ(none.safeFromBlack, ~Bitboard(0));
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(none.rearWhite[i], 0);
        EXPECT_EQ(none.rearBlack[i], 7);
    }
    EXPECT_EQ(none.score, 0);

    // White a2 a4 e4 h5; Black a7 e5 h6 h7.
    PawnEntry e = Compute("4k3/p6p/7p/4p2P/P3P3/8/P7/4K3 w - - 0 1");
    EXPECT_EQ(e.attacksWhite, SquareSet({B3, B5, D5, F5, G6}));
    EXPECT_EQ(e.attacksBlack, SquareSet({B6, D4, F4, G5, G6}));
    // The rearmost pawn: the largest row for White, the smallest for Black.
    const int rearWhite[10] = {0, 6, 0, 0, 0, 4, 0, 0, 3, 0};
    const int rearBlack[10] = {7, 1, 7, 7, 7, 3, 7, 7, 1, 7};
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(e.rearWhite[i], rearWhite[i]) << "file index " << i;
        EXPECT_EQ(e.rearBlack[i], rearBlack[i]) << "file index " << i;
    }
    // A white pawn on a2 can one day attack b3..b8; the one on h5 g6..g8; e4 d5..d8 and f5..f8.
    Bitboard reachW = SquareSet({B3, B4, B5, B6, B7, B8, G6, G7, G8, D5, D6, D7, D8, F5, F6, F7, F8});
    EXPECT_EQ(e.safeFromWhite, ~reachW);
    Bitboard reachB = SquareSet({B6, B5, B4, B3, B2, B1, G5, G4, G3, G2, G1, G6, D4, D3, D2, D1, F4, F3, F2, F1});
    EXPECT_EQ(e.safeFromBlack, ~reachB);
}

TEST(Pawns, ProbeComputesOncePerKeyAndAlwaysReplaces)
{
    FreshPawnTable pawns;
    Position& pos = FreshPosition("4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1");
    PawnEntry& first = ProbePawnHash(pawns, pos);
    EXPECT_EQ(&first, &pawns.entries[pos.PawnHash() % uint32_t(pawns.count)]);
    EXPECT_EQ(first.score, -14);
    // A second probe of the same key is served from the slot as it stands.
    first.score = 777;
    EXPECT_EQ(ProbePawnHash(pawns, pos).score, 777);
    // Another key in the same slot replaces the entry (one slot: every key collides).
    FreshPawnTable one(1);
    Position other;
    other.SetFEN("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    EXPECT_EQ(ProbePawnHash(one, pos).score, -14);
    EXPECT_EQ(ProbePawnHash(one, other).score, 2 - 5);
    EXPECT_EQ(ProbePawnHash(one, pos).score, -14);
    // Equal 32-bit keys share an entry without a second check: the slot, keyed as the other
    // structure's, serves this one's score to it.
    one.entries[0].key = other.PawnHash();
    EXPECT_EQ(ProbePawnHash(one, other).score, -14);
}

// The empty slot 0 must not pass for the entry of a position without pawns (key 0).
TEST(Pawns, PawnlessPositionIsComputedInSlotZero)
{
    FreshPawnTable pawns;
    Position& pos = FreshPosition("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    PawnEntry& e = ProbePawnHash(pawns, pos);
    EXPECT_EQ(&e, &pawns.entries[0]);
    EXPECT_EQ(e.key, 0u);
    EXPECT_EQ(e.safeFromWhite, ~Bitboard(0));
    EXPECT_EQ(e.rearBlack[4], 7);
}
