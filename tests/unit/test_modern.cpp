#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "eval/modern.h"
#include "eval_fixture.h"
#include "tools/datagen.h"
#include "tools/trainingdata.h"

namespace {

// Positions that reach every group of terms: passers with and without blockers, isolated, doubled,
// backward and connected pawns, hanging and attacked pieces, kings under attack, lone minors.
const char* const modernFens[] = {
    START_FEN,
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "2r3k1/1P3ppp/8/3p4/8/6P1/p4PKP/3R4 w - - 0 30",
    "r3k2r/B1pq1ppB/1pn2np1/4p3/4P3/1PN2NP1/b1PQ1PPb/R3K2R w KQkq - 0 1",
    "6k1/5p1p/4p1p1/2P5/1P1n4/P3P3/5PPP/2B3K1 b - - 0 30",
    "r4rk1/ppp2ppp/2n5/3qp1B1/3P2b1/2P2N2/P1Q2PPP/R3R1K1 w - - 0 15",
    "8/PP4k1/8/8/8/8/5ppp/3N2K1 b - - 0 40",
    "8/8/4k3/8/2B5/8/3PK3/8 w - - 0 60",
    "6k1/5ppp/8/8/8/8/n7/6K1 w - - 0 45",
    "k7/8/8/8/8/8/8/KR6 w - - 0 1",
    "4k3/8/8/8/8/8/8/3NK3 w - - 0 1",
    "2kr3r/ppp2q2/2n1b1p1/4Pp1p/2BP4/2N2Q2/PP3PPP/R4RK1 b - - 0 18",
};

// The evaluation of every position in the table and of positions from random games equals that
// of its colour-mirrored copy; its linear form (the tuner's) and the evaluation through a pawn
// table (whose entries games reuse) give the same value.
TEST(EvaluateModern, MirroredPositionsAndLinearFormAgree)
{
    static Position mirror;
    static ModernTrace trace;
    static ModernPawnTable pawns;
    auto check = [&](const Position& pos) {
        mirror.CopyBoardFrom(pos);
        mirror.Mirror();
        const int e = EvaluateModern(pos);
        TraceModern(pos, trace);
        const int linear = EvaluateTrace(trace, ModernWeights);
        char fen[128];
        EXPECT_EQ(e, EvaluateModern(mirror)) << pos.FEN(fen);
        EXPECT_EQ(e, pos.Side() == WHITE ? linear : -linear) << pos.FEN(fen);
        EXPECT_EQ(e, EvaluateModern(pos, pawns)) << pos.FEN(fen);
        return e == EvaluateModern(mirror);
    };
    for (const char* fen : modernFens)
        check(FreshPosition(fen));
    SetRandomSeed(7);
    ForEachPlayedPosition(20000, check);
}

// The side to move has the tempo, and nothing else differs in the start position.
TEST(EvaluateModern, StartPositionIsTheTempo)
{
    const Score tempo = ModernWeights[ModernGroupOffset(G_TEMPO)];
    EXPECT_EQ(EvaluateModern(FreshPosition(START_FEN)), tempo.mg);
    EXPECT_EQ(EvaluateModern(FreshPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1")), tempo.mg);
    EXPECT_EQ(EvaluateModern(FreshPosition("4k3/8/8/8/8/8/8/3NK3 w - - 0 1")), 0);
    EXPECT_EQ(EvaluateModern(FreshPosition("k7/8/8/8/8/8/p7/KB6 w - - 0 1")), 0);
}

// A record gives back the position (without its en-passant square), score, result and counts.
TEST(TrainingData, RecordsRoundTrip)
{
    struct Case {
        const char* fen;
        int score;
        int result;
    };
    const Case cases[] = {
        {START_FEN, 0, RESULT_DRAW},
        {"r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R b Kq - 7 12", -32767, RESULT_BLACK_WINS},
        {"8/8/8/4k3/2B5/8/3PK3/8 w - - 99 200", 32767, RESULT_WHITE_WINS},
        {"6k1/5ppp/8/8/8/8/n7/6K1 b - - 3 45", -1, RESULT_DRAW},
    };
    static Position back;
    for (const Case& c : cases) {
        Position& pos = FreshPosition(c.fen);
        const TrainingRecord r = PackTraining(pos, c.score, c.result);
        const TrainingPosition t = UnpackTraining(r);
        EXPECT_EQ(t.score, c.score) << c.fen;
        EXPECT_EQ(t.result, c.result) << c.fen;
        EXPECT_EQ(t.ply, pos.Ply()) << c.fen;
        ASSERT_TRUE(TrainingToPosition(r, back)) << c.fen;
        EXPECT_EQ(FenOf(back), FenOf(pos));
        EXPECT_EQ(back.Hash(), pos.Hash()) << c.fen;
    }
}

std::vector<unsigned char> Generate(uint64_t seed, DatagenCounts& counts)
{
    DatagenSettings settings;
    settings.games = 2;
    settings.nodes = 2000;
    settings.seed = seed;
    const std::string path = testing::TempDir() + "quelm_datagen.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f == nullptr)
        return {};
    counts = GenerateData(settings, f);
    std::fclose(f);
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

// The same seed makes the same file; another seed other games. Every record is a quiet position
// of a finished game.
TEST(Datagen, ReproducibleFromItsSeed)
{
    EnsureChessTables();
    DatagenCounts a, b, c;
    const std::vector<unsigned char> first = Generate(11, a);
    EXPECT_EQ(a.games, 2);
    ASSERT_GT(a.positions, 0);
    EXPECT_EQ(first.size(), size_t(a.positions) * TRAINING_RECORD_BYTES);
    EXPECT_EQ(Generate(11, b), first);
    EXPECT_NE(Generate(12, c), first);
    static Position pos;
    for (size_t i = 0; i < first.size(); i += TRAINING_RECORD_BYTES) {
        TrainingRecord r;
        std::copy(first.begin() + long(i), first.begin() + long(i + TRAINING_RECORD_BYTES), r.bytes);
        ASSERT_TRUE(TrainingToPosition(r, pos));
        EXPECT_FALSE(pos.InCheck()) << FenOf(pos);
        EXPECT_LE(UnpackTraining(r).result, RESULT_WHITE_WINS);
    }
}

}  // namespace
