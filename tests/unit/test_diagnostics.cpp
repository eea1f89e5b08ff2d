#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "eval/evaluate.h"
#include "eval_fixture.h"
#include "tools/diagnostics.h"

namespace {

// Everything printed through Out while f runs.
template <class F> std::string Printed(F f)
{
    // Captures cannot be nested in gtest, so f must not start one of its own.
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

std::string TempFile(const std::string& name, const std::string& content)
{
    std::string path = testing::TempDir() + "quelm_" + name;
    // Binary mode keeps line ends as given, which the CRLF case depends on. The stream is a
    // temporary that is destroyed at the end of the statement, so the file is flushed and closed
    // before its path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string Repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; i++)
        r += s;
    return r;
}

// Must stay ahead of START_BOARD: objects in one file are initialised in order of definition, and
// START_BOARD is built from this text at run time.
const std::string EMPTY_ROW = " - - - - - - - -\n";
const std::string START_BOARD =
    "\n r n b q k b n r\n p p p p p p p p\n" + Repeat(EMPTY_ROW, 4) + " P P P P P P P P\n R N B Q K B N R\n";

}  // namespace

TEST(Diagnostics, BoardWithAndWithoutMoves)
{
    Position& pos = FreshPosition();
    EXPECT_EQ(Printed([&] { PrintBoard(pos); }), START_BOARD + "\n");
    ASSERT_TRUE(PlayMoves(pos, {"e2e4", "e7e5"}));
    EXPECT_EQ(Printed([&] { PrintBoard(pos); }),
        "\n r n b q k b n r\n p p p p - p p p\n" + EMPTY_ROW + " - - - - p - - -\n - - - - P - - -\n" + EMPTY_ROW +
            " P P P P - P P P\n R N B Q K B N R\n"
            "\n e2e4 e7e5 \n \n");
}

TEST(Diagnostics, AttackCountsOfTheStartPosition)
{
    // Both boards print from rank 8 down, White's attacks on the left and Black's on the right,
    // with a dash for zero. On d7 Black has 4: the knight b8, bishop c8, queen d8 and king e8. On
    // c6 the 3 are the knight b8 and the pawns b7 and d7.
    Position& pos = FreshPosition();
    const std::string none = " - - - - - - - -";
    std::string expected = "\n";
    expected += none + "\t - 1 1 1 1 1 1 -\n";
    expected += none + "\t 1 1 1 4 4 1 1 1\n";
    expected += none + "\t 2 2 3 2 2 3 2 2\n";
    expected += none + "\t" + none + "\n";
    expected += none + "\t" + none + "\n";
    expected += " 2 2 3 2 2 3 2 2\t" + none + "\n";
    expected += " 1 1 1 4 4 1 1 1\t" + none + "\n";
    expected += " - 1 1 1 1 1 1 -\t" + none + "\n";
    expected += "\n";
    EXPECT_EQ(Printed([&] { PrintAttacks(pos); }), expected);
}

TEST(Diagnostics, MoveList)
{
    Position& pos = FreshPosition();
    EXPECT_EQ(Printed([&] { PrintMoveList(pos); }),
        "h2h3 h2h4 g2g3 g2g4 f2f3 f2f4 e2e3 e2e4 d2d3 d2d4 c2c3 c2c4 b2b3 b2b4 a2a3 a2a4 "
        "g1h3 g1f3 b1c3 b1a3  -- total 20 moves\n");
    EXPECT_EQ(FenOf(pos), START_FEN);
    Position& mated = FreshPosition("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(Printed([&] { PrintMoveList(mated); }), " -- total 0 moves\n");
}

TEST(Diagnostics, Repetitions)
{
    // The count includes the position on the board, so it is 1 with no moves played. Four knight
    // moves bring the start position back for 2, eight for 3, and a pawn move after the first four
    // makes a new position, back to 1. In the last case the queen returns to d5 after the capture
    // there, so the position after the fourth half-move occurs twice.
    const struct {
        std::vector<std::string> moves;
        int count;
    } cases[] = {
        {{}, 1},
        {{"g1f3", "g8f6", "f3g1", "f6g8"}, 2},
        {{"g1f3", "g8f6", "f3g1", "f6g8", "e2e4"}, 1},
        {{"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"}, 3},
        // The repetitions before a capture are not looked at.
        {{"e2e4", "d7d5", "e4d5", "d8d5", "g1f3", "d5d8", "f3g1", "d8d5"}, 2},
    };
    for (const auto& c : cases) {
        Position& pos = FreshPosition();
        ASSERT_TRUE(PlayMoves(pos, c.moves));
        EXPECT_EQ(CountRepetitions(pos), c.count) << c.moves.size() << " moves";
    }
    // A null move on the way back ends the scan with 0.
    Position& pos = FreshPosition();
    ASSERT_TRUE(PlayMoves(pos, {"g1f3", "g8f6"}));
    pos.MakeNullMove();
    EXPECT_EQ(CountRepetitions(pos), 0);
}

// The mirror image has every derived field as SetFEN would compute it for the mirrored text,
// and mirroring twice gives the position back.
TEST(Diagnostics, MirrorImage)
{
    FreshPawnTable pawns;
    const struct {
        const char* fen;
        const char* mirrored;
    } cases[] = {
        {START_FEN, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w Kq e6 7 12",
            "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR b Qk e3 7 12"},
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "R3k3/8/8/8/8/8/8/4K3 b - - 0 1"},
        {"8/8/8/8/8/8/8/8 b - - 0 1", "8/8/8/8/8/8/8/8 w - - 0 1"},
        {"2kr3r/pbpq1p2/1pn2n1p/8/8/1PN2N1P/PBPQ1P2/2KR3R b - - 5 20",
            "2kr3r/pbpq1p2/1pn2n1p/8/8/1PN2N1P/PBPQ1P2/2KR3R w - - 5 20"},
    };
    static Position pos, expected, twice;
    for (const auto& c : cases) {
        pos.SetFEN(c.fen);
        twice.CopyBoardFrom(pos);
        pos.Mirror();
        EXPECT_EQ(FenOf(pos), c.mirrored) << c.fen;
        expected.SetFEN(c.mirrored);
        expected.SetPly(pos.Ply());
        EXPECT_EQ(StateDifferences(pos, expected), "") << c.fen;
        EXPECT_EQ(Evaluate(pos, pawns, -50000, 50000), Evaluate(twice, pawns, -50000, 50000)) << c.fen;
        pos.Mirror();
        EXPECT_EQ(StateDifferences(pos, twice), "") << c.fen;
    }
}

TEST(Diagnostics, MirrorSwapsCastledMarksAndCheckers)
{
    Position& pos = FreshPosition("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    ASSERT_TRUE(PlayMoves(pos, {"e1g1", "e8c8", "f1f7"}));
    ASSERT_EQ(pos.Castlings(), CASTLED_WHITE_SHORT | CASTLED_BLACK_LONG);
    pos.Mirror();
    EXPECT_EQ(pos.Castlings(), CASTLED_BLACK_SHORT | CASTLED_WHITE_LONG);
    EXPECT_EQ(pos.UndoCount(), 0);
    EXPECT_EQ(pos.Ply(), 3);
    EXPECT_EQ(pos.Side(), WHITE);

    // White in check from a1; in the image Black is in check from a8.
    Position& check = FreshPosition("4k3/8/8/8/8/8/8/r3K3 w - - 0 1");
    check.Mirror();
    EXPECT_EQ(check.Side(), BLACK);
    EXPECT_EQ(check.Checkers(), SquareMask[A8]);
    EXPECT_EQ(check.King(BLACK), E8);
    EXPECT_EQ(check.King(WHITE), E1);
}

TEST(MirrorTest, SymmetricFileEchoesEveryLine)
{
    FreshPawnTable pawns;
    const std::string lines = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
                              "r3k2r/B1pq1ppB/1pn2np1/4p3/4P3/1PN2NP1/b1PQ1PPb/R3K2R w KQkq - 0 1\n"
                              "8/1P3k2/8/3r4/8/5K2/6p1/8 b - - 0 50\n";
    std::string path = TempFile("mt_symmetric.txt", lines + "7k/P7/8/8/8/8/8/K7 w - - 0 1");
    Position& pos = FreshPosition();
    EXPECT_EQ(Printed([&] { MirrorTest(pos, path.c_str(), pawns); }), lines + "7k/P7/8/8/8/8/8/K7 w - - 0 1\n");
    // The game position is left as the image of the last line.
    EXPECT_EQ(FenOf(pos), "k7/8/8/8/8/8/p7/7K b - - 0 1");
}

// Without a black king its square stays a8, whose image is no king at a1: the knights' tropism
// differs, 810 against 817, and the test stops there.
TEST(MirrorTest, FirstAsymmetricLineEndsTheTest)
{
    FreshPawnTable pawns;
    std::string path = TempFile("mt_asymmetric.txt",
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1\n"
        "8/8/8/8/8/8/8/NN2K3 w - - 0 1\n"
        "4k3/8/8/8/8/8/8/4K3 b - - 0 1\n");
    Position& pos = FreshPosition();
    // The failing line is echoed before its two values are reported, and the third line is missing
    // because the test has already stopped.
    EXPECT_EQ(Printed([&] { MirrorTest(pos, path.c_str(), pawns); }),
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1\n"
        "8/8/8/8/8/8/8/NN2K3 w - - 0 1\n"
        "Incorrect evaluation:\ne1 = 810\ne2 = 817\n");
}

TEST(MirrorTest, BadFilesAndLines)
{
    FreshPawnTable pawns;
    std::string garbage;
    SetRandomSeed(7);
    for (int i = 0; i < 20000; i++)
        garbage += char(Rand32() >> 24);
    std::string dir = testing::TempDir() + "quelm_mt_dir";
    std::filesystem::create_directories(dir);
    std::string missing = testing::TempDir() + "quelm_no_such_file.txt";
    std::filesystem::remove(missing);
    const std::string crlf = "4k3/8/8/8/8/8/8/4K3 w - - 0 1\r\n";

    // An empty name prints nothing, while one that cannot be read as a file gets a message. The
    // 10000 characters of the long line come out as 4095 + 4095 + 1810, each piece echoed as a
    // line of its own.
    const struct {
        const char* name;
        std::string file;
        std::string expected;  // "*": any output, as long as nothing breaks
    } cases[] = {
        {"no file name", "", ""},
        {"missing file", missing, "Can't open file: " + missing + "\n"},
        {"directory", dir, "Can't open file: " + dir + "\n"},
        {"empty file", TempFile("mt_empty.txt", ""), ""},
        // A long line is read in pieces of 4095 characters.
        {"long line", TempFile("mt_long.txt", std::string(10000, 'x') + "\n"),
            std::string(4095, 'x') + "\n" + std::string(4095, 'x') + "\n" + std::string(1810, 'x') + "\n"},
#ifdef _WIN32
        // The file is read as text, which on Windows makes CR LF the line end.
        {"crlf", TempFile("mt_crlf.txt", crlf), "4k3/8/8/8/8/8/8/4K3 w - - 0 1\n"},
#else
        // Only the LF is taken off a CRLF line end.
        {"crlf", TempFile("mt_crlf.txt", crlf), crlf},
#endif
        {"binary garbage", TempFile("mt_garbage.bin", garbage), "*"},
    };
    for (const auto& c : cases) {
        Position& pos = FreshPosition();
        std::string out = Printed([&] { MirrorTest(pos, c.file.c_str(), pawns); });
        if (c.expected != "*") {
            EXPECT_EQ(out, c.expected) << c.name;
        }
    }
    Position& pos = FreshPosition();
    EXPECT_EQ(Printed([&] { MirrorTest(pos, nullptr, pawns); }), "");
}

// "mt" over a file of 100 000 positions from play. A FEN line carries no castled flags, so the
// in-memory test of the evaluation covers those.
TEST(MirrorTest, RandomGamesFile)
{
    FreshPawnTable pawns;
    SetRandomSeed(99);
    std::string text;
    char fen[128];
    ForEachPlayedPosition(100000, [&](const Position& pos) {
        text += pos.FEN(fen);
        text += '\n';
        return true;
    });
    std::string path = TempFile("mt_games.txt", text);
    Position& game = FreshPosition();
    std::string out = Printed([&] { MirrorTest(game, path.c_str(), pawns); });
    // Looked at separately so that an asymmetric position is reported plainly; the next check also
    // proves that the run reached the last line.
    EXPECT_EQ(out.find("Incorrect"), std::string::npos);
    EXPECT_EQ(out, text);
}
