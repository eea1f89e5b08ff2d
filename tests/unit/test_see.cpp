#include <gtest/gtest.h>

#include <string>

#include "chess/see.h"
#include "chess_fixture.h"

namespace {

struct SeeKeyCase {
    const char* name;
    const char* fen;
    const char* move;
    int key;
};

// Keys of single captures and promotions, each showing one rule of the exchange.
const SeeKeyCase seeKeyCases[] = {
    {"queen takes pawn defended by pawn", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 38900},
    {"pawn takes undefended knight", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 40400},
    {"knight takes pawn defended by pawn", "4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", 39700},
    {"pawn takes unanswered queen", "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5", 41200},
    // The second rook joins once the first has gone: 100 - 600 + 400.
    {"rook backed by rook on the file", "4k3/8/2n5/4p3/8/8/4R3/4RK2 w - - 0 1", "e2e5", 39900},
    {"same rook without the one behind", "4k3/8/2n5/4p3/8/8/4R3/5K2 w - - 0 1", "e2e5", 39500},
    // The king recaptures at value 0; the rook behind cannot win anything back.
    {"queen lost to the king despite a rook behind", "4k3/4p3/8/8/1Q6/8/8/4RK2 w - - 0 1", "b4e7", 38900},
    {"quiet promotion to a queen", "8/4P3/8/8/8/8/8/k3K3 w - - 0 1", "e7e8q", 41100},
    {"quiet promotion to a knight", "8/4P3/8/8/8/8/8/k3K3 w - - 0 1", "e7e8n", 40300},
    // The rook on d8 recaptures the new queen: 1100 - 1200.
    {"promotion onto a defended square", "3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", 39900},
    {"undefended capture-promotion of a rook", "3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", 41700},
    {"capture-promotion taken back by the king", "3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", 40500},
    // The captured pawn stays in the occupancy and keeps hiding the rook on d1.
    {"en passant keeps the captured pawn", "7k/1n6/8/3pP3/8/8/8/3R3K w - d6 0 1", "e5d6", 40000},
    {"black knight takes a pawn defended twice", "4k3/8/8/4n3/8/3P4/2P1P3/4K3 b - - 0 1", "e5d3", 39700},
    // The king (value 0) recaptures before the rook: 600 - 1200.
    {"black queen takes a rook guarded by king and rook", "4k3/8/8/8/3q4/8/3R4/3RK3 b - - 0 1", "d4d2", 39400},
};

}  // namespace

TEST(See, KeysOfSingleMoves)
{
    for (const SeeKeyCase& c : seeKeyCases) {
        Position& pos = FreshPosition(c.fen);
        Move m = TextToMove(c.move, pos);
        ASSERT_NE(m, 0u) << c.name;
        EXPECT_EQ(SeeKey(pos, m), c.key) << c.name;
    }
}

// Two queens of equal value attack d5; the one on the higher square (f7) goes first and uncovers
// the bishop behind it, so the bishop recaptures before the second queen.
TEST(See, TiesGoToTheHighestSquare)
{
    struct {
        const char* fen;
        int result;
    } cases[] = {
        {"3r2B1/1Q3Q2/8/3q4/8/K7/8/3r3k w - - 0 1", 600},  // bishop behind f7: uncovered at once
        {"B2r4/1Q3Q2/8/3q4/8/K7/8/3r3k w - - 0 1", 0},  // bishop behind b7: comes last
    };
    for (const auto& c : cases) {
        Position& pos = FreshPosition(c.fen);
        EXPECT_EQ(SEE(pos, D5, WHITE, 0, 1200, pos.Occupied()), c.result) << c.fen;
    }
}

TEST(See, NeverBelowTheStartingBalance)
{
    Position& pos = FreshPosition("4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1");
    // Nothing of the side to move attacks the square: the balance is returned unchanged.
    EXPECT_EQ(SEE(pos, D5, BLACK, -123, 1200, pos.Occupied()), -123);
    // Pieces outside the occupancy have been used already and do not capture again.
    EXPECT_EQ(SEE(pos, D5, WHITE, 0, 100, pos.Occupied() & ~SquareMask[D1]), 0);
    EXPECT_EQ(SEE(pos, D5, WHITE, 0, 100, pos.Occupied()), 100);
}

// Every capture and promotion of positions from real games, against the independent results.
TEST(See, Conformance)
{
    CheckConformance("see.txt", [](const Position& pos) {
        MoveList list;
        GenAllMoves(pos, list);
        std::string got;
        char buf[8];
        for (int i = 0; i < list.Size(); i++) {
            Move m = list.Move(i);
            if (!MoveCaptured(m) && !MovePromotion(m))
                continue;
            if (!got.empty())
                got += ' ';
            got += std::string(MoveToText(m, buf)) + "=" + std::to_string(SeeKey(pos, m));
        }
        return got;
    });
}

// The threshold test holds exactly up to the exchange's value: true at it, false one above. A king
// takes back only where nothing attacks it there, and the pawn taken en passant leaves its square.
TEST(See, AtLeastHoldsUpToTheValue)
{
    const struct {
        const char* name;
        const char* fen;
        const char* move;
        int value;
    } cases[] = {
        {"queen takes pawn defended by pawn", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -1100},
        {"pawn takes undefended knight", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 400},
        {"rook backed by rook on the file", "4k3/8/2n5/4p3/8/8/4R3/4RK2 w - - 0 1", "e2e5", -100},
        {"the king cannot take back on a square the rook guards", "4k3/4p3/8/8/1Q6/8/8/4RK2 w - - 0 1", "b4e7", 100},
        {"the king takes back on an unguarded square", "4k3/4p3/8/8/1Q6/8/8/5K2 w - - 0 1", "b4e7", -1100},
        {"capture-promotion taken back by the king", "3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", 500},
        {"quiet promotion to a queen", "8/4P3/8/8/8/8/8/k3K3 w - - 0 1", "e7e8q", 1100},
        {"en passant uncovers the rook behind", "7k/1n6/8/3pP3/8/8/8/3R3K w - d6 0 1", "e5d6", 100},
        {"a quiet knight lost to a pawn", "4k3/8/8/8/1p6/8/8/1N2K3 w - - 0 1", "b1c3", -400},
        {"a quiet move to a safe square", "4k3/8/8/8/1p6/8/8/1N2K3 w - - 0 1", "b1d2", 0},
        {"black queen takes a rook guarded by king and rook", "4k3/8/8/8/3q4/8/3R4/3RK3 b - - 0 1", "d4d2", -600},
    };
    for (const auto& c : cases) {
        Position& pos = FreshPosition(c.fen);
        const Move m = TextToMove(c.move, pos);
        ASSERT_NE(m, 0u) << c.name;
        EXPECT_TRUE(SeeAtLeast(pos, m, c.value)) << c.name;
        EXPECT_FALSE(SeeAtLeast(pos, m, c.value + 1)) << c.name;
    }
}
