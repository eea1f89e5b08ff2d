// The modern search through the protocols: chosen every way a user can, and playing with the limits,
// lines, threads and pondering the classic search plays with.
#include <chrono>
#include <sstream>
#include <thread>

#include "support.h"

namespace {

// The xboard "list" of the legal moves of a position holds the move.
void ExpectLegal(Session& e, const std::string& fen, const std::string& move, const std::string& seen)
{
    e.Send("xboard\nforce\nsetboard " + fen + "\nlist\n");
    std::optional<std::string> list = e.ReadLine(5000);
    while (list && list->find(" -- total ") == std::string::npos)
        list = e.ReadLine(5000);
    ASSERT_TRUE(list.has_value()) << seen;
    EXPECT_NE(list->find(move + " "), std::string::npos) << move << " is not in " << *list << "\n" << seen;
}

const std::string AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

// Every way of choosing the search is heard, and a value it does not know changes nothing.
TEST(ModernSearch, ChosenByOptionSwitchAndCommand)
{
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {{}, "search\n", "search classic\n"},
        {{"-search", "modern"}, "search\n", "search modern\n"},
        {{}, "search modern\nsearch\nsearch classic\nsearch\n", "search modern\nsearch classic\n"},
        {{}, "search fast\nsearch\n", "search: classic or modern, not fast\nsearch classic\n"},
        {{}, "uci\nsetoption name Search value Modern\nsearch\n", UCI_ANSWER + "search modern\n"},
        {{}, "uci\nsetoption name Search value modern\nsearch\n", UCI_ANSWER + "search modern\n"},
        {{}, "uci\nsetoption name Search value Quick\nsearch\n",
            UCI_ANSWER + "info string Search must be Classic or Modern, not Quick: unchanged\nsearch classic\n"},
        {{}, "xboard\noption Search=Modern\nsearch\n", FEATURE_LINE + "search modern\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Reply(c.input, c.args), c.expected);
    }
}

// A legal move under each kind of limit, in both protocols, on one thread and on four.
TEST(ModernSearch, PlaysLegalMoves)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string answer;
    };
    const Case cases[] = {
        {"uci depth", {}, "uci\nsetoption name Search value Modern\nposition startpos moves e2e4\ngo depth 9\n",
            "bestmove "},
        {"uci nodes", {}, "uci\nsetoption name Search value Modern\nposition startpos moves e2e4\ngo nodes 30000\n",
            "bestmove "},
        {"uci clock", {},
            "uci\nsetoption name Search value Modern\nposition startpos moves e2e4\ngo wtime 2000 btime 2000\n",
            "bestmove "},
        {"uci 4 threads", {"-threads", "4"},
            "uci\nsetoption name Search value Modern\nposition startpos moves e2e4\ngo depth 11\n", "bestmove "},
        {"xboard depth", {"-search", "modern"}, "xboard\nnew\nsd 8\ne2e4\n", "move "},
        {"xboard time", {}, "xboard\noption Search=Modern\nnew\nst 0.5\ne2e4\n", "move "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session e(c.args);
        e.Send(c.input);
        std::string seen;
        std::optional<std::string> line = e.WaitForLine(c.answer, 30000, &seen);
        ASSERT_TRUE(line.has_value()) << seen;
        ExpectLegal(e, AFTER_E4, line->substr(c.answer.size(), 4), seen);
        e.Send("quit\n");
        ExpectCleanExit(e.Wait(5000));
    }
}

// Mates in one are found and announced, whatever the side.
TEST(ModernSearch, MateInOne)
{
    const std::pair<std::string, std::string> cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8"},
        {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "a8a1"},
        {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", "d8h4"},
    };
    for (const auto& [fen, mate] : cases) {
        SCOPED_TRACE(fen);
        Session e;
        e.Send("uci\nsetoption name Search value Modern\nposition fen " + fen + "\ngo depth 6\n");
        std::string seen;
        std::optional<std::string> line = e.WaitForLine("bestmove ", 20000, &seen);
        ASSERT_TRUE(line.has_value()) << seen;
        EXPECT_EQ(line->substr(9, 4), mate) << seen;
        EXPECT_NE(seen.find("info multipv 1 depth 6 score mate 1 "), std::string::npos) << seen;
        e.Send("quit\n");
        ExpectCleanExit(e.Wait(5000));
    }
}

// Several lines: one a rank at each depth, best first, each from a different move; the best move
// leads the first.
TEST(ModernSearch, MultiPv)
{
    Session e;
    e.Send("uci\nsetoption name Search value Modern\nsetoption name MultiPV value 3\nposition startpos\ngo depth 8\n");
    std::string seen;
    std::optional<std::string> line = e.WaitForLine("bestmove ", 30000, &seen);
    ASSERT_TRUE(line.has_value()) << seen;
    std::istringstream lines(seen);
    std::string text, first;
    std::vector<std::string> moves;
    std::vector<int> scores;
    while (std::getline(lines, text)) {
        if (text.rfind("info multipv ", 0) != 0 || text.find(" depth 8 ") == std::string::npos)
            continue;
        const size_t cp = text.find(" score cp "), pv = text.find(" pv ");
        ASSERT_NE(cp, std::string::npos) << text;
        ASSERT_NE(pv, std::string::npos) << text;
        scores.push_back(std::stoi(text.substr(cp + 10)));
        moves.push_back(text.substr(pv + 4, 4));
    }
    ASSERT_EQ(moves.size(), 3u) << seen;
    EXPECT_GE(scores[0], scores[1]);
    EXPECT_GE(scores[1], scores[2]);
    EXPECT_NE(moves[0], moves[1]);
    EXPECT_NE(moves[1], moves[2]);
    EXPECT_NE(moves[0], moves[2]);
    EXPECT_EQ(line->substr(9, 4), moves[0]) << seen;
    e.Send("quit\n");
    ExpectCleanExit(e.Wait(5000));
}

// With pondering on, the move always comes with a reply to ponder on, even from a shallow search,
// and the pondering search ends with a move at the hit.
TEST(ModernSearch, PonderMoveAndHit)
{
    Session e;
    e.Send("uci\nsetoption name Search value Modern\nsetoption name Ponder value true\nposition startpos\ngo depth "
           "1\n");
    std::string seen;
    std::optional<std::string> line = e.WaitForLine("bestmove ", 20000, &seen);
    ASSERT_TRUE(line.has_value()) << seen;
    const size_t ponder = line->find(" ponder ");
    ASSERT_NE(ponder, std::string::npos) << *line;
    const std::string moves = line->substr(9, 4) + " " + line->substr(ponder + 8, 4);
    e.Send("position startpos moves " + moves + "\ngo ponder wtime 3000 btime 3000\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    e.Send("ponderhit\n");
    line = e.WaitForLine("bestmove ", 20000, &seen);
    ASSERT_TRUE(line.has_value()) << seen;
    EXPECT_NE(line->find(" ponder "), std::string::npos) << *line;
    e.Send("quit\n");
    ExpectCleanExit(e.Wait(5000));
}

// Analysis in both protocols, a test suite, Chess960 and the endgame tables: each conversation ends
// as it does with the classic search.
TEST(ModernSearch, AnalysisSuitesChess960AndTables)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        // Sent after a pause, when not empty.
        std::string then;
        std::string answer;
        // Somewhere in the output before the answer.
        std::string shown;
    };
    std::vector<Case> cases = {
        {"uci infinite", {"-search", "modern"}, "uci\nposition startpos\ngo infinite\n", "stop\n", "bestmove ",
            "info multipv 1 depth 8 "},
        {"xboard analyze", {"-search", "modern"}, "xboard\npost\nanalyze\n", "exit\nping 1\n", "pong 1", "  8 "},
        {"epdtest", {"-search", "modern"}, "xboard\nepdtest " + TestData("epd/cases.epd") + " 0.5\n", "",
            "Score: 2 / 3", " yes "},
        {"chess960", {},
            "uci\nsetoption name UCI_Chess960 value true\nsetoption name Search value Modern\nposition fen "
            "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9\ngo depth 9\n",
            "", "bestmove ", "info multipv 1 depth 9 "},
    };
#ifdef QUELM_SYZYGY
    cases.push_back({"tables", {"-search", "modern"},
        "uci\nsetoption name SyzygyPath value " + TestData("syzygy") +
            "\nposition fen 8/8/8/4k3/8/8/8/KBN5 w - - 0 1\ngo "
            "depth 12\n",
        "", "bestmove ", " tbhits "});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session e(c.args);
        e.Send(c.input);
        std::string seen;
        if (!c.then.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            e.Send(c.then);
        }
        ASSERT_TRUE(e.WaitForLine(c.answer, 30000, &seen).has_value()) << seen;
        EXPECT_NE(seen.find(c.shown), std::string::npos) << seen;
        e.Send("quit\n");
        ExpectCleanExit(e.Wait(5000));
    }
}

}  // namespace
