// What the UCI info lines claim, as front ends and match runners read them: a score that is only a
// bound says so.
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

// What the engine prints for the input up to its best move, with the time to search as it asks.
std::string Searched(const std::string& input)
{
    Session e;
    e.Send(input);
    std::string seen;
    EXPECT_TRUE(e.WaitForLine("bestmove ", 60000, &seen)) << seen;
    e.Send("quit\n");
    ExpectCleanExit(e.Wait(5000));
    return seen;
}

// The "info multipv" lines of a conversation.
std::vector<std::string> InfoLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("info multipv ", 0) == 0)
            lines.push_back(line);
    return lines;
}

// Three lines over a mate in one: the second and third moves fail low by far against the window the
// mate leaves them, and their scores are bounds (a rook up is no 315 pawns). A mate is written as a
// mate, and only the bounds carry a bound word.
TEST(InfoLines, MultiPvBoundsSaySo)
{
    const std::string out =
        Reply("uci\nsetoption name MultiPV value 3\nposition fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1\n"
              "go depth 8\n");
    const std::regex score(
        R"(info multipv (\d) depth \d+ score (cp|mate) (-?\d+)( upperbound| lowerbound)? time .* pv (\S+) )");
    int lines = 0;
    for (const std::string& l : InfoLines(out)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(l, m, score)) << l;
        lines++;
        if (m[1] == "1") {
            EXPECT_EQ(m[2].str() + " " + m[3].str() + m[4].str() + " " + m[5].str(), "mate 1 d1d8") << l;
        } else {
            EXPECT_EQ(m[2], "cp") << l;
            // Anything a rook and pawns could be worth is exact; beyond that only a bound.
            if (std::abs(std::stoi(m[3])) > 2000) {
                EXPECT_EQ(m[4], " upperbound") << l;
            }
        }
    }
    EXPECT_GE(lines, 3) << out;
    EXPECT_NE(out.find(" upperbound "), std::string::npos) << out;
}

// With several lines over a position of play every score is exact, and the lines look as they
// always did; with one line nothing changes either, bounds of failed iterations included.
TEST(InfoLines, ExactScoresAndSingleLinesCarryNoBoundWord)
{
    for (const std::string lines : {"1", "3"}) {
        const std::string out = Searched("uci\nsetoption name MultiPV value " + lines +
            "\nposition fen r2qkb1r/pp3ppp/n3p3/2P1P3/4p1b1/2Q1B3/PPP1NPPP/R3KB1R b KQkq - 1 10\ngo depth 6\n");
        EXPECT_EQ(out.find("bound"), std::string::npos) << out;
        EXPECT_NE(out.find("info multipv " + lines + " depth 6 "), std::string::npos) << out;
    }
}

}  // namespace
