// What the UCI info lines claim, as front ends and match runners read them: a score that is only a
// bound says so, and a variation ends where the game would.
#include <sstream>
#include <string>
#include <vector>

#include "chess/bitboards.h"
#include "chess/movetext.h"
#include "chess/position.h"
#include "support.h"

namespace {

// What the engine prints for the input up to its move, with the time to search as it asks.
std::string Searched(const std::string& input, const std::string& answer = "bestmove ")
{
    Session e;
    e.Send(input);
    std::string seen;
    EXPECT_TRUE(e.WaitForLine(answer, 60000, &seen)) << seen;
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

// The words of a line after its first "pv".
std::vector<std::string> Variation(const std::string& line)
{
    std::vector<std::string> moves;
    std::istringstream words(line.substr(line.find(" pv ") + 4));
    std::string w;
    while (words >> w)
        moves.push_back(w);
    return moves;
}

// Three lines over a mate in one: the second and third moves fail low by far against the window the
// mate leaves them, and their scores are bounds (a rook up is no 315 pawns). A mate is written as a
// mate, and only the bounds carry a bound word.
TEST(InfoLines, MultiPvBoundsSaySo)
{
    const std::string out =
        Searched("uci\nsetoption name MultiPV value 3\nposition fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1\n"
                 "go depth 8\n");
    int lines = 0;
    for (const std::string& l : InfoLines(out)) {
        // info multipv K depth D score KIND VALUE [BOUND] time ...
        std::istringstream in(l);
        std::string info, multipv, rank, depth, d, score, kind, value, bound;
        in >> info >> multipv >> rank >> depth >> d >> score >> kind >> value >> bound;
        ASSERT_EQ(score, "score") << l;
        lines++;
        if (rank == "1") {
            EXPECT_EQ(kind + " " + value + " " + bound, "mate 1 time") << l;
            EXPECT_EQ(Variation(l).at(0), "d1d8") << l;
        } else {
            EXPECT_EQ(kind, "cp") << l;
            // Anything a rook and pawns could be worth is exact; beyond that only a bound.
            EXPECT_EQ(bound, std::abs(std::stoi(value)) > 2000 ? "upperbound" : "time") << l;
        }
    }
    EXPECT_GE(lines, 3 * 6) << out;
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

// The first move of a variation played past a draw by the fifty-move rule or by threefold
// repetition (the rules match runners judge the variations by), or "" when there is none.
std::string PastADraw(
    const std::string& fen, const std::vector<std::string>& played, const std::vector<std::string>& pv)
{
    ChessModelReady();
    static Position pos;
    pos.SetFEN(fen.c_str());
    std::vector<uint64_t> keys = {pos.Hash()};
    auto make = [&](const std::string& text) {
        const Move m = TextToMove(text.c_str(), pos);
        if (m == 0)
            return false;
        pos.MakeMove(m);
        if (pos.Fifty() == 0)
            keys.clear();
        keys.push_back(pos.Hash());
        return true;
    };
    for (const std::string& m : played)
        if (!make(m))
            return "illegal game move " + m;
    for (const std::string& m : pv) {
        int seen = 0;
        for (uint64_t k : keys)
            seen += k == pos.Hash();
        if (pos.Fifty() >= 100 || seen >= 3)
            return m;
        if (!make(m))
            return "illegal " + m;
    }
    return "";
}

// Variations that would run past the hundredth move without a capture or pawn move, or into a
// position a third time after the game's moves, stop there, in UCI and in the xboard line alike.
TEST(InfoLines, VariationsEndAtADraw)
{
    struct Game {
        std::string fen;
        std::vector<std::string> moves;
    };
    const Game games[] = {
        {"7k/8/8/8/8/8/8/KQ6 w - - 98 80", {}},
        {"8/8/4k3/8/8/3K4/3R4/8 w - - 95 80", {}},
        {"7k/8/8/8/8/8/8/KR6 w - - 97 80", {}},
        {"7k/8/8/8/8/8/8/KQ6 w - - 0 80", {"a1b2", "h8g8", "b2a1", "g8h8", "a1b2", "h8g8", "b2a1"}},
    };
    for (const Game& g : games) {
        std::string position = "position fen " + g.fen;
        if (!g.moves.empty()) {
            position += " moves";
            for (const std::string& m : g.moves)
                position += " " + m;
        }
        SCOPED_TRACE(position);
        const std::string out = Searched("uci\n" + position + "\ngo depth 7\n");
        for (const std::string& l : InfoLines(out))
            EXPECT_EQ(PastADraw(g.fen, g.moves, Variation(l)), "") << l;
    }
    // The xboard line of the first: the king's move and the reply that makes the hundredth.
    const std::string xboard = Searched("xboard\npost\nsetboard 7k/8/8/8/8/8/8/KQ6 w - - 98 80\nsd 5\ngo\n", "move ");
    EXPECT_NE(xboard.find("\t80. Kb2 Kg8 \n"), std::string::npos) << xboard;
}

}  // namespace
