#include <gtest/gtest.h>

#include <string>

#include "eval/evaluate.h"
#include "eval_fixture.h"

namespace {

constexpr int INF = 50000;

struct EvalCase {
    const char* name;
    const char* fen;
    int value;
};

// Small positions worked out by hand, term by term.
const EvalCase evalCases[] = {
    {"start position, White to move", START_FEN, 0},
    {"start position, Black to move", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 0},
    {"bare kings", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
    {"king and knight against king", "4k3/8/8/8/8/8/8/3NK3 w - - 0 1", 0},
    {"king and bishop against king", "4k3/8/8/8/8/8/8/3BK3 b - - 0 1", 0},
    {"black king and knight against king", "3nk3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
    // 600 + 15 open file + 21 mobility + kings -30/+30 + 150/32 tropism of the end-game king.
    {"king and rook against king is played on", "k7/8/8/8/8/8/8/KR6 w - - 0 1", 640},
    // 100 - 5 weak + 120 passed + 300 outside the square; with Black to move the square of a6, 250.
    {"passer on a7 outruns the king", "7k/P7/8/8/8/8/8/K7 w - - 0 1", 515},
    {"passer on a7, Black to move", "7k/P7/8/8/8/8/8/K7 b - - 0 1", -465},
    // Three passers on the seventh: 3 x (120 + 300) and two neighbouring pairs, 300.
    {"three passers side by side on the seventh", "7k/PPP5/8/8/8/8/8/K7 w - - 0 1", 1860},
    // b6 counts through the square in front of it: one pair.
    {"passers on a7 and b6", "7k/P7/1P6/8/8/8/8/K7 w - - 0 1", 1115},
    // Two bishops earn the pair bonus, three do not.
    {"bishop pair", "k7/8/8/8/8/8/8/KBB5 w - - 0 1", 863},
    {"three bishops", "k7/8/8/8/8/8/8/KBBB4 w - - 0 1", 1269},
    // Before ply 16 an uncastled side's queen is off d1 (-10) and has no rank-7 bonus or tropism.
    {"queen before ply 16", "4k3/2Q5/8/8/8/8/8/4K3 w - - 0 1", 1219},
    {"queen at ply 16", "4k3/2Q5/8/8/8/8/8/4K3 w - - 0 9", 1242},
    {"uncastled rook and queen at ply 1", "4k3/2Q5/8/8/8/8/8/5RK1 b - - 0 1", -1863},
    {"lone bishop cannot win against a pawn", "k7/8/8/8/8/8/p7/KB6 w - - 0 1", 0},
    {"lone black bishop, mirrored", "kb6/P7/8/8/8/8/8/K7 b - - 0 1", 0},
};

}  // namespace

TEST(Evaluate, HandWorkedPositions)
{
    FreshPawnTable pawns;
    for (const EvalCase& c : evalCases) {
        Position& pos = FreshPosition(c.fen);
        EXPECT_EQ(Evaluate(pos, pawns, -INF, INF), c.value) << c.name;
    }
}

// Castled flags only come from play: after O-O the queen is scored at ply 1 (+5 and tropism).
TEST(Evaluate, CastledSideKeepsItsQueenTerms)
{
    FreshPawnTable pawns;
    Position& pos = FreshPosition("4k3/2Q5/8/8/8/8/8/4K2R w K - 0 1");
    ASSERT_TRUE(PlayMoves(pos, {"e1g1"}));
    EXPECT_EQ(Evaluate(pos, pawns, -INF, INF), -1890);
}

TEST(Evaluate, LoneMinorPieceOnlyCancelsItsOwnSide)
{
    FreshPawnTable pawns;
    // The pawns outweigh the bishop: the score is kept.
    EXPECT_LT(Evaluate(FreshPosition("k7/pppppp2/8/8/8/8/8/KB6 w - - 0 1"), pawns, -INF, INF), 0);
    EXPECT_LT(Evaluate(FreshPosition("kb6/8/8/8/8/8/PPPPPP2/K7 b - - 0 1"), pawns, -INF, INF), 0);
}

TEST(Evaluate, LazyExitReturnsTheWindowBound)
{
    FreshPawnTable pawns;
    const struct {
        const char* fen;
        int alpha, beta, value;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 0, 10, 10},  // a queen up: beta
        {"4k3/8/8/8/8/8/8/3QK3 b - - 0 1", -20, 30, -20},  // a queen down: alpha
        // Material -1200 is not more than 405 below alpha -800: the full value.
        {"4k3/8/8/8/8/8/8/3QK3 b - - 0 1", -800, -700, -1229},
        {START_FEN, 0, 10, 0},
    };
    for (const auto& c : cases) {
        Position& pos = FreshPosition(c.fen);
        EXPECT_EQ(Evaluate(pos, pawns, c.alpha, c.beta), c.value) << c.fen << " " << c.alpha << ".." << c.beta;
    }
}

// Every position SetFEN accepts must evaluate without touching memory it should not,
// and the ones with both kings must still be symmetric.
TEST(Evaluate, OddPositionsAreSafe)
{
    FreshPawnTable pawns;
    const struct {
        const char* fen;
        bool bothKings;
    } cases[] = {
        {"8/8/8/8/8/8/8/8 b - - 0 1", false},
        {"8/PPPPPPPP/8/8/8/8/pppppppp/8 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/P3K3 b - - 0 1", true},  // passer on its first rank, Black to move
        {"p3k3/8/8/8/8/8/8/4K3 w - - 0 1", true},  // the mirror of it
        {"P3k2p/8/8/8/8/8/8/p3K2P w - - 0 1", true},  // pawns on the last and first ranks
        {"QQQQQQQQ/QQQQQQQQ/8/3k4/4K3/8/qqqqqqqq/qqqqqqqq w - - 0 1", true},
        {"RRRRRRRR/BBBBBBBB/NNNNNNNN/PPPPPPPP/pppppppp/nnnnnnnn/bbbbbbbb/rrrrrrrr b KQkq - 0 1", false},
        {"KKKKkkkk/8/8/8/8/8/8/8 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/R3K2R b KQ - 0 1", true},
        {"3qk3/8/8/8/8/8/3Q4/3RK3 w - - 0 1", true},  // the side not to move is in check
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", true},
    };
    Position mirror;
    for (const auto& c : cases) {
        Position& pos = FreshPosition(c.fen);
        int full = Evaluate(pos, pawns, -INF, INF);
        Evaluate(pos, pawns, -10, 10);
        mirror.CopyBoardFrom(pos);
        mirror.Mirror();
        int mirrored = Evaluate(mirror, pawns, -INF, INF);
        if (c.bothKings) {
            EXPECT_EQ(full, mirrored) << c.fen;
        }
    }
}

// The value "eval" prints for positions from real games, against the independent results.
TEST(Evaluate, Conformance)
{
    FreshPawnTable pawns;
    CheckConformance(
        "eval.txt", [&](const Position& pos) { return "eval = " + std::to_string(Evaluate(pos, pawns, -INF, INF)); });
}

// Positions from play keep their castled flags and ply, which a FEN file cannot carry; each is
// compared with its mirror image at the full window and at a random narrow one.
TEST(Evaluate, MirrorSymmetryOverRandomGames)
{
    FreshPawnTable pawns;
    SetRandomSeed(20240611);
    const int target = 100000;
    static Position mirror;
    int positions = ForEachPlayedPosition(target, [&](const Position& pos) {
        mirror.CopyBoardFrom(pos);
        mirror.Mirror();
        int alpha = int((Rand32() >> 16) % 2000) - 1000;
        int beta = alpha + 1 + int((Rand32() >> 16) % 300);
        int e1 = Evaluate(pos, pawns, -INF, INF), e2 = Evaluate(mirror, pawns, -INF, INF);
        int n1 = Evaluate(pos, pawns, alpha, beta), n2 = Evaluate(mirror, pawns, alpha, beta);
        if (e1 != e2 || n1 != n2) {
            char fen[128];
            ADD_FAILURE() << "asymmetric: " << pos.FEN(fen) << " castlings " << int(pos.Castlings()) << " ply "
                          << pos.Ply() << ": " << e1 << " / " << e2 << ", window " << alpha << ".." << beta << ": "
                          << n1 << " / " << n2;
            return false;
        }
        return true;
    });
    EXPECT_EQ(positions, target);
}
