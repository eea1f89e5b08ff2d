#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool IsJudgement(const std::string& line) { return line.rfind(" yes ", 0) == 0 || line.rfind("  no ", 0) == 0; }

// The time column of a judged xboard thinking line (centiseconds, 7 wide) and the mean squared
// time of solved positions depend on the clock.
std::string MaskTime(std::string line)
{
    if (IsJudgement(line) && line.size() > 27)
        line.replace(20, 7, "      T");
    if (line.rfind("<Sq. time> = ", 0) == 0)
        line = "<Sq. time> = T";
    return line;
}

// Runs "epdtest" with the input kept open, so that the end of input does not stop it, until the
// given score line and the time line after it; then quits. What it printed after the feature line.
std::string EpdTest(const std::string& arguments, const std::string& last)
{
    Conversation c;
    c.Send("xboard\nepdtest " + arguments + "\n");
    EXPECT_TRUE(c.Expect(last));
    EXPECT_TRUE(c.Expect("<Sq. time> = "));
    c.Send("quit\n");
    c.ExpectCleanEnd();
    const size_t start = c.seen.find("done=1\n\n");
    return start == std::string::npos ? "" : c.seen.substr(start + 8);
}

// Long line, CR LF, blank and comment lines, impossible positions, a mated one, an "am" line, a line
// without "bm" or "am", and a "bm" against a move whose text is in the placement.
TEST(EpdTest, CasesFile)
{
    const std::string out = EpdTest(TestData("epd/cases.epd") + " 0.5", "Score: 2 / 3");
    const std::string pad = [] {
        std::string p;
        for (int i = 0; i < 60; i++)
            p += "a long comment ";
        return p.substr(0, p.size() - 1);
    }();
    const std::vector<std::string> expected = {
        "6k1/5ppp/8/8/8/8/8/R5K1 w - - c0 \"" + pad + "\"; bm Ra8#",
        "",
        " yes   1     32766        T            21 \t1. Ra8# {+Mate in 1} ",
        " yes   2     32766        T            88 \t1. Ra8# {+Mate in 1} ",
        " yes   3     32766        T           622 \t1. Ra8# {+Mate in 1} ",
        "",
        "Score: 1 / 1",
        "<Sq. time> = T",
        "",
        "line 6 skipped: not a legal position",
        "line 7 skipped: not a position",
        "line 8 skipped: not a legal position",
        "line 9 skipped: no legal move",
        "6k1/5ppp/8/8/8/8/8/R5K1 w - - am Kf1; id \"am line\";",
        "",
        " yes   1     32766        T            18 \t1. Ra8# {+Mate in 1} ",
        " yes   2     32766        T            36 \t1. Ra8# {+Mate in 1} ",
        " yes   3     32766        T            54 \t1. Ra8# {+Mate in 1} ",
        "",
        "Score: 2 / 2",
        "<Sq. time> = T",
        "",
        "line 11 skipped: no bm or am operation",
        "1b3r2/8/8/7R/k7/2K5/1P6/2B5 w - - bm Rh4+; id \"b3 in the placement\";",
        "",
    };
    std::vector<std::string> got = Lines(out);
    ASSERT_GT(got.size(), expected.size() + 3);
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(MaskTime(got[i]), expected[i]) << "line " << i;
    // The engine mates with b3 at every depth: never the answer, whatever the clock allows.
    size_t i = expected.size();
    EXPECT_TRUE(IsJudgement(got[i]));
    for (; i < got.size() && IsJudgement(got[i]); i++)
        EXPECT_EQ(got[i].substr(0, 5) + got[i].substr(got[i].find('\t') + 1), "  no 1. b3# {+Mate in 1} ");
    ASSERT_LT(i + 2, got.size());
    EXPECT_EQ(got[i], "");
    EXPECT_EQ(got[i + 1], "Score: 2 / 3");
    // The unsolved position counts with the full 0.5 s: at least 0.25 over 3 positions.
    ASSERT_EQ(MaskTime(got[i + 2]), "<Sq. time> = T");
    const double mean = std::stod(got[i + 2].substr(13));
    EXPECT_GE(mean, 0.083333);
    EXPECT_LT(mean, 0.09);
}

// A last line without a line end is followed by one line end only; with n = 0 a position is left
// after its first judged iteration.
TEST(EpdTest, LastLineWithoutLineEndAndNoRepeats)
{
    TempDir dir;
    const std::string line = "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#; id \"last\";";
    dir.Write("last.epd", line);
    const std::vector<std::string> expected = {
        line,
        " yes   1     32766        T            21 \t1. Ra8# {+Mate in 1} ",
        "",
        "Score: 1 / 1",
        "<Sq. time> = T",
    };
    std::vector<std::string> got = Lines(EpdTest(dir.File("last.epd") + " 5 0", "Score: 1 / 1"));
    ASSERT_GE(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(MaskTime(got[i]), expected[i]) << "line " << i;
}

// With no time at all every position still shows its first iteration: the best line of the
// position before must not let the input check stop it early.
TEST(EpdTest, FirstIterationOfEveryPosition)
{
    Conversation c;
    c.Send("xboard\nepdtest " + TestData("epd/wac.epd") + " 0\n");
    for (int i = 0; i < 300; i++)
        ASSERT_TRUE(c.Expect("Score: "));
    c.Send("quit\n");
    c.ExpectCleanEnd();
    int positions = 0, firstIterations = 0;
    std::string last;
    for (const std::string& line : Lines(c.seen)) {
        positions += line.find("; id \"WAC.") != std::string::npos;
        firstIterations += IsJudgement(line) && line.substr(5, 3) == "  1";
        if (line.rfind("Score: ", 0) == 0)
            last = line;
    }
    EXPECT_EQ(positions, 300);
    EXPECT_EQ(firstIterations, 300);
    EXPECT_EQ(last.substr(last.find('/')), "/ 300");
}

// "isready" is answered while the test runs, "exit" ends it after the position it stops (which is
// counted), and the game position is the one from before.
TEST(EpdTest, InputDuringTheRun)
{
    // Never solved: each position would take the whole minute.
    TempDir dir;
    const std::string trap = "1b3r2/8/8/7R/k7/2K5/1P6/2B5 w - - bm Rh4+;\n";
    dir.Write("trap.epd", trap + trap);
    Conversation c;
    c.Send("xboard\nforce\ne2e4\nst 30\nepdtest " + dir.File("trap.epd") + " 60\n");
    ASSERT_TRUE(c.Expect(trap.substr(0, trap.size() - 1)));
    ASSERT_TRUE(c.Thinking());
    c.Send("isready\n");
    ASSERT_TRUE(c.Expect("readyok"));
    c.Send("exit\nfen\n");
    EXPECT_EQ(c.Expect("Score: "), "Score: 0 / 1");
    ASSERT_TRUE(c.Expect("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"));
    c.Send("quit\n");
    c.ExpectCleanEnd();
    EXPECT_EQ(c.seen.find(trap), c.seen.rfind(trap));
}

TEST(EpdTest, Arguments)
{
    const std::string usage = "usage: epdtest <file.epd> <seconds>\n";
    const std::string cases = TestData("epd/cases.epd");
    const struct {
        std::string input;
        std::string expected;
    } table[] = {
        {"epdtest\n", usage},
        {"epdtest " + cases + " -1\n", usage},
        {"epdtest " + cases + " nan\n", usage},
        {"epdtest " + cases + " inf\n", usage},
        {"epdtest " + cases + " 1e999\n", usage},
        {"epdtest " + cases + " two\n", usage},
        {"epdtest " + cases + " 1s\n", usage},
        {"epdtest " + cases + " 1 -1\n", usage},
        {"epdtest " + cases + " 1 x\n", usage},
        {"epdtest missing.epd\n", "Unable to open file: missing.epd\n"},
        {"epdtest missing.epd 0.5 2\n", "Unable to open file: missing.epd\n"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Reply(c.input), c.expected);
    }
}

TEST(Load, LinesAndPositions)
{
    TempDir dir;
    const std::string longLine(10000, 'x');
    dir.Write("positions.epd",
        longLine +
            "\n4k3/8/8/8/8/8/8/4K2R w K - bm O-O; id \"line 2\";\r\n\n"
            "4k3/8/8/8/8/8/8/8 w - - bm Kd7;\n8/8/8/8/8/2k5/8/KB6 b - - 3 40");
    const std::string file = dir.File("positions.epd");
    const std::string line2 = "4k3/8/8/8/8/8/8/4K2R w K - bm O-O; id \"line 2\";\n";
    const std::string fen2 = "4k3/8/8/8/8/8/8/4K2R w K - 0 1\n";
    const std::string REFUSED = "tellusererror Illegal position\n";
    const struct {
        std::string input;
        std::string expected;
    } table[] = {
        {"load " + file + " 2\nfen\n", line2 + fen2},
        {"load " + file + " 5\nfen\n", "8/8/8/8/8/2k5/8/KB6 b - - 3 40\n8/8/8/8/8/2k5/8/KB6 b - - 3 40\n"},
        // No position, or an impossible one: refused, the game position stays.
        {"load " + file + "\nfen\n", longLine + "\n" + REFUSED + START_FEN_LINE},
        {"load " + file + " 2\nload " + file + " 4\nfen\n",
            line2 + "4k3/8/8/8/8/8/8/8 w - - bm Kd7;\n" + REFUSED + fen2},
        {"load " + file + " 3\nfen\n", "\n" + REFUSED + START_FEN_LINE},
        // A loaded position ends the refusal to search that a refused "position fen" began.
        {"position fen 8/8/8/8/8/8/8/8 w - - 0 1\nload " + file + " 2\nforce\ne1g1\nfen\n",
            "info string Illegal position\n" + line2 + "4k3/8/8/8/8/8/8/5RK1 b - - 1 1\n"},
        {"load " + file + " 6\n", "Incorrect line number\n"},
        {"load " + file + " 0\n", "Incorrect line number\n"},
        {"load " + file + " -2\n", "Incorrect line number\n"},
        {"load " + file + " 2.5\n", "Incorrect line number\n"},
        {"load " + file + " two\n", "Incorrect line number\n"},
        {"load " + file + " 99999999999999999999999\n", "Incorrect line number\n"},
        {"load missing.epd 2\n", "Can't open file: missing.epd\n"},
        {"load\n", "usage: load <file.epd> <line>\n"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Reply(c.input), c.expected);
    }
}

}  // namespace
