#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "support.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The moves of the variation of an xboard thinking line, without move numbers.
std::vector<std::string> Variation(const std::string& line)
{
    std::vector<std::string> moves;
    const size_t tab = line.find('\t');
    std::regex word(R"(\S+)");
    const std::string pv = tab == std::string::npos ? "" : line.substr(tab + 1);
    for (auto it = std::sregex_iterator(pv.begin(), pv.end(), word); it != std::sregex_iterator(); ++it) {
        const std::string w = it->str();
        if (w.back() != '.' && w != "...")
            moves.push_back(w);
    }
    return moves;
}

// Depth, score, nodes and variation of each iteration of a UCI search, and its best move: what does
// not depend on the clock.
std::string Iterations(const std::string& out)
{
    static const std::regex line(R"(info multipv 1 (depth \d+ score \S+ \S+) .*(nodes \d+) .*(pv .*)|bestmove .*)");
    std::string summary;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
        summary += ((*it)[1].matched ? (*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str() : it->str()) + "\n";
    return summary;
}

// An xboard game in which the engine ponders; the search depth keeps every answer quick and the
// pondering finished by the time the opponent moves.
struct PonderingGame {
    Session engine;
    std::string seen;
    // The reply the engine expects (from its last variation), in SAN.
    std::string guess;

    PonderingGame()
    {
        engine.Send("xboard\nprotover 2\nhard\npost\nnew\nlevel 0 1 0\nsd 4\ntime 6000\notim 6000\ngo\n");
        std::string thinking;
        std::optional<std::string> line;
        while ((line = engine.ReadLine(20000)) && line->rfind("move ", 0) != 0) {
            seen += *line + "\n";
            if (line->find('\t') != std::string::npos)
                thinking = *line;
        }
        EXPECT_TRUE(line.has_value()) << seen;
        const std::vector<std::string> pv = Variation(thinking);
        EXPECT_GE(pv.size(), 2u) << thinking;
        guess = pv.size() >= 2 ? pv[1] : "";
    }

    // A legal reply to the engine's first move that it did not expect.
    std::string OtherReply() const { return guess == "a6" ? "h6" : "a6"; }

    // The game's position once the engine has stopped pondering.
    std::string Fen()
    {
        engine.Send("force\nfen\n");
        // Two moves into the game black's rook is still on a8.
        return engine.WaitForLine("r", 10000, &seen).value_or("");
    }
};

// The expected reply is answered from the pondering, at once, and the game goes on from it; any other
// reply ends the pondering and gets a search of its own. Nothing is printed while the engine ponders,
// and "ping" is answered there at once.
TEST(Ponder, XboardHitMissAndPing)
{
    {
        PonderingGame g;
        ASSERT_NE(g.guess, "");
        g.engine.Send("ping 5\n");
        std::string before;
        EXPECT_TRUE(g.engine.WaitForLine("pong 5", 5000, &before));
        EXPECT_EQ(before, "\npong 5\n") << "printed while pondering";
        g.engine.Send("time 5900\notim 5800\n" + g.guess + "\n");
        std::string between;
        EXPECT_TRUE(g.engine.WaitForLine("move ", 10000, &between)) << between;
        // The engine's second move stands on the board, after the reply it expected.
        const std::string fen = g.Fen();
        EXPECT_NE(fen.find(" b "), std::string::npos) << fen;
        EXPECT_EQ(fen.substr(fen.rfind(' ')), " 2") << fen;
        g.engine.Send("quit\n");
        ExpectCleanExit(g.engine.Wait(5000));
    }
    {
        PonderingGame g;
        g.engine.Send("time 5900\notim 5800\n" + g.OtherReply() + "\n");
        std::string between;
        EXPECT_TRUE(g.engine.WaitForLine("move ", 10000, &between)) << between;
        // A search of its own, from its first iteration.
        EXPECT_NE(between.find("  1 "), std::string::npos) << between;
        const std::string fen = g.Fen();
        const std::string square = g.OtherReply() == "a6" ? "/p7/" : "/7p/";
        EXPECT_NE(fen.find(square), std::string::npos) << fen;
        g.engine.Send("quit\n");
        ExpectCleanExit(g.engine.Wait(5000));
    }
}

// The end of input while the engine ponders ends the program without another move.
TEST(Ponder, XboardEndOfInputWhilePondering)
{
    PonderingGame g;
    g.engine.CloseInput();
    RunResult r = g.engine.Wait(10000);
    ExpectCleanExit(r);
    EXPECT_EQ(g.engine.Rest().find("move "), std::string::npos) << g.engine.Rest();
}

// "go ponder" searches without a limit. A ponderhit past the soft limit (3 s clock: 100 ms) plays at
// once; one before it (60 s clock: 2 s) lets the search go on to its limit; "stop" plays at once.
// With "Ponder" on, the best move names the reply expected.
TEST(Ponder, UciPonderhitAndStop)
{
    const std::string start = "uci\nsetoption name Ponder value true\nposition startpos moves e2e4 e7e5\n";
    {
        Session e;
        e.Send(start + "go ponder wtime 3000 btime 3000\n");
        std::string seen;
        // Well past the soft limit before the hit.
        const auto t0 = Clock::now();
        while (MillisecondsSince(t0) < 400)
            ASSERT_TRUE(e.ReadLine(5000)) << seen;
        e.Send("ponderhit\n");
        auto best = e.WaitForLine("bestmove ", 5000, &seen);
        ASSERT_TRUE(best) << seen;
        EXPECT_TRUE(std::regex_match(*best, std::regex("bestmove [a-h][1-8][a-h][1-8] ponder [a-h][1-8][a-h][1-8]")))
            << *best;
        e.Send("quit\n");
        ExpectCleanExit(e.Wait(5000));
    }
    {
        Session e;
        e.Send(start + "go ponder wtime 60000 btime 60000\nponderhit\n");
        const auto t0 = Clock::now();
        std::string seen;
        EXPECT_TRUE(e.WaitForLine("bestmove ", 20000, &seen)) << seen;
        EXPECT_GE(MillisecondsSince(t0), 1900) << seen;
        e.Send("quit\n");
        ExpectCleanExit(e.Wait(5000));
    }
    {
        Session e;
        e.Send(start + "go ponder wtime 1000 btime 1000\n");
        std::string seen;
        ASSERT_TRUE(e.WaitForLine("info multipv 1 depth 3 ", 10000, &seen)) << seen;
        e.Send("isready\n");
        EXPECT_TRUE(e.WaitForLine("readyok", 5000, &seen)) << seen;
        EXPECT_EQ(seen.find("bestmove"), std::string::npos) << "the pondering ended by itself:\n" << seen;
        e.Send("stop\n");
        auto best = e.WaitForLine("bestmove ", 5000, &seen);
        ASSERT_TRUE(best) << seen;
        EXPECT_NE(best->find(" ponder "), std::string::npos) << *best;
        e.Send("quit\n");
        ExpectCleanExit(e.Wait(5000));
    }
}

// A search again of a position the table knows: the variation stops at the table after the move.
// With Ponder on, the expected reply then comes from the table; with it off the answer is as ever.
TEST(Ponder, UciReplyFromTheTableWhenTheVariationEndsWithTheMove)
{
    const std::string fen = "8/4K3/3N2k1/1p1PP2p/3n4/1p6/5r2/2R5 w - - 12 53";
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "Ponder on" : "Ponder off");
        Session e;
        e.Send(std::string("uci\nsetoption name Ponder value ") + (on ? "true" : "false") + "\n");
        std::string seen;
        std::optional<std::string> best;
        for (int search = 0; search < 2; search++) {
            seen.clear();
            e.Send("position fen " + fen + "\ngo depth 5\n");
            best = e.WaitForLine("bestmove ", 20000, &seen);
            ASSERT_TRUE(best) << seen;
        }
        EXPECT_NE(seen.find("info multipv 1 depth 5 score cp -66 time "), std::string::npos) << seen;
        EXPECT_NE(seen.find(" pv c1g1 \n"), std::string::npos) << seen;
        EXPECT_EQ(*best, on ? "bestmove c1g1 ponder g6h7" : "bestmove c1g1") << seen;
        e.Send("quit\n");
        ExpectCleanExit(e.Wait(5000));
    }
}

// "go searchmoves": only the legal moves listed are searched; the other entries are named and skipped.
TEST(Ponder, UciSearchmovesSkipsIllegalEntries)
{
    const std::string out = Reply("uci\nposition startpos\ngo depth 4 searchmoves h2h3 e2e5 a2a3 xyz h2h3\n");
    EXPECT_NE(out.find("info string searchmoves: e2e5 is not a legal move, skipped\n"
                       "info string searchmoves: xyz is not a legal move, skipped\n"),
        std::string::npos)
        << out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("bestmove (\\S+)"))) << out;
    EXPECT_TRUE(m[1] == "h2h3" || m[1] == "a2a3") << out;
    // Nothing legal in the list: every move is searched, as without it.
    const std::string all = Reply("uci\nposition startpos\ngo depth 4 searchmoves e2e5\n");
    EXPECT_NE(all.find("info string searchmoves: e2e5 is not a legal move, skipped\n"), std::string::npos) << all;
    EXPECT_EQ(Iterations(all), Iterations(Reply("uci\nposition startpos\ngo depth 4\n")));
}

}  // namespace
