#include <string>
#include <vector>

#include "support.h"

namespace {

const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const std::string ITALIAN = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
const std::string AFTER_BB5 = "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3";
const std::string AFTER_BC4 = "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3";
const std::string AFTER_NF6 = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
const std::string AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
const std::string AFTER_E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2";
const std::string ENDGAME = "8/5k2/3p4/1p1Pp2p/pP2Pp1P/P4P1K/8/8 b - - 0 1";
const std::string KBK = "8/8/8/8/8/2k5/8/KB6 w - - 0 1";
const std::string KBK_AFTER_BC2 = "8/8/8/8/8/2k5/2B5/K7 b - - 1 1";
const std::string MATED = "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1";

bool PrintsMove(const std::string& out) { return out.find("\nmove ") != std::string::npos; }

// Moves and take-backs (two in one write), new positions and a reset during an analysis: each restarts
// it on the right position (the position line it prints), "ping" is answered while it runs, and
// nothing is ever played.
TEST(Analysis, FollowsEveryChangeUnderXboard)
{
    Conversation c;
    c.Send("xboard\nforce\nsetboard " + ITALIAN + "\nanalyze\n");
    ASSERT_TRUE(c.Expect(ITALIAN));
    const struct {
        std::string input;
        std::vector<std::string> restarts;
    } steps[] = {
        {"Bb5\n", {AFTER_BB5}},
        {"undo\n", {ITALIAN}},
        {"f1c4\n", {AFTER_BC4}},
        {"Nf6\n", {AFTER_NF6}},
        {"undo\nundo\n", {AFTER_BC4, ITALIAN}},
        {"e9e5\nboard x\n", {}},  // an illegal move is dropped, "board" answered
        {"setboard " + ENDGAME + "\n", {ENDGAME}},
        {"remove\n", {ENDGAME}},  // nothing to take back
        {"new\n", {START}},
        {"e2e4\ne7e5\n", {AFTER_E4, AFTER_E5}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.input);
        // The analysis has shown its first iteration, so the line is read by the search.
        ASSERT_TRUE(c.Thinking());
        c.Send(step.input);
        for (const std::string& fen : step.restarts)
            ASSERT_TRUE(c.Expect(fen)) << c.seen;
    }
    c.Send("ping 7\n");
    ASSERT_TRUE(c.Expect("pong 7"));
    c.Send("exit\nfen\n");
    ASSERT_TRUE(c.Expect(AFTER_E5));
    c.ExpectCleanEnd();
    EXPECT_FALSE(PrintsMove(c.seen));
    EXPECT_EQ(c.seen.find("Unknown command"), std::string::npos);
}

// With nothing left to search (a material draw, a mated side) the analysis still takes its input
// by the analysis rules until "exit"; out of force mode a move is analysed, not answered.
TEST(Analysis, StaysAfterDepth63)
{
    const struct {
        std::string fen;
        std::string input;  // sent once depth 63 is done
        std::string restart;  // the position analysed next
    } cases[] = {
        {KBK, "Bc2\n", KBK_AFTER_BC2},
        {MATED, "new\n", START},
        {KBK, "setboard " + MATED + "\n", MATED},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.fen + " then " + t.input);
        Conversation c;
        c.Send("xboard\nnew\nsetboard " + t.fen + "\nanalyze\n");
        ASSERT_TRUE(c.Expect(t.fen));
        ASSERT_TRUE(c.Expect(" 63 "));
        c.Send("ping 1\nisready\n");
        ASSERT_TRUE(c.Expect("pong 1"));
        ASSERT_TRUE(c.Expect("readyok"));
        c.Send(t.input);
        ASSERT_TRUE(c.Expect(t.restart)) << c.seen;
        c.Send("ping 2\n");
        ASSERT_TRUE(c.Expect("pong 2"));
        c.Send("exit\nisready\n");
        ASSERT_TRUE(c.Expect("readyok"));
        c.ExpectCleanEnd();
        EXPECT_FALSE(PrintsMove(c.seen));
    }
}

// A refused "setboard" leaves the analysis on the position it had. An impossible position (the image
// a mirror test leaves of a line without a white king) is not analysed: the analysis waits, without
// a thinking line, for the next position.
TEST(Analysis, RefusedAndImpossiblePositions)
{
    const std::string kingless = "8/8/8/8/8/8/8/k7 w - - 0 1";
    TempDir dir;
    dir.Write("kingless.fen", kingless + "\n");
    Conversation c;
    c.Send("xboard\nsetboard " + KBK + "\nanalyze\n");
    ASSERT_TRUE(c.Expect(KBK));
    c.Send("setboard " + kingless + "\n");
    ASSERT_TRUE(c.Expect("tellusererror Illegal position: " + kingless));
    ASSERT_TRUE(c.Expect(KBK));
    c.Send("exit\nmt " + dir.File("kingless.fen") + "\nanalyze\n");
    ASSERT_TRUE(c.Expect("K7/8/8/8/8/8/8/8 b - - 0 1"));
    const size_t from = c.seen.size();
    c.Send("a8a7\nping 3\nsetboard " + KBK + "\n");
    ASSERT_TRUE(c.Expect("pong 3"));
    ASSERT_TRUE(c.Expect(KBK));
    EXPECT_EQ(c.seen.find('\t', from), std::string::npos);
    c.Send("exit\n");
    c.ExpectCleanEnd();
}

// Closing the input ends the engine, while it searches and while it waits with nothing to search.
TEST(Analysis, EndOfInputEndsTheEngine)
{
    const std::vector<std::string> inputs = {"xboard\nanalyze\n", "xboard\nsetboard " + MATED + "\nanalyze\n",
        "analyze\n", "xboard\nepdtest " + TestData("epd/wac.epd") + " 5\n"};
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        RunResult r = RunPipe(input);
        ExpectCleanExit(r);
        EXPECT_FALSE(PrintsMove(r.out));
    }
}

}  // namespace
