#include <fstream>
#include <sstream>

#include "chess/bitboards.h"
#include "chess/movetext.h"
#include "chess/position.h"
#include "support.h"

// Much material against a bare king: checks after checks and single replies, each of which keeps the
// depth, must still end every iteration, and the engine must never pass over the mate.
namespace {

// Whether the move (coordinates) mates in the position.
bool Mates(const std::string& fen, const std::string& move)
{
    ChessModelReady();
    static Position pos;
    if (!pos.SetFEN(fen.c_str()))
        return false;
    const Move m = TextToMove(move.c_str(), pos);
    if (m == 0)
        return false;
    pos.MakeMove(m);
    MoveList replies;
    GenAllMoves(pos, replies);
    return replies.count == 0 && pos.InCheck();
}

// The move of a "bestmove" line.
std::string BestMove(const std::string& line)
{
    std::istringstream words(line);
    std::string word, move;
    words >> word >> move;
    return move;
}

struct LimitedSearch {
    const char* fen;
    const char* go;
    // The move played must mate.
    bool mates;
};

// The positions users met: each search of a depth or a number of nodes answers, the ones with a mate
// in one with the mate. Without a bound on the extensions the first two never finished depth 1, the
// others their depth.
const LimitedSearch LIMITED[] = {
    {"3k2nr/5ppp/1np1b3/8/3b2q1/8/7K/q7 b - - 1 40", "go depth 2", true},
    {"3k4/8/1n2b3/8/3b2q1/8/7K/8 b - - 0 1", "go depth 1", true},
    {"3k4/8/1n2b3/8/3b2q1/8/7K/8 b - - 0 1", "go depth 3", true},
    // Stopped before its first iteration ends: the mate is played all the same.
    {"3k4/8/1n2b3/8/3b2q1/8/7K/8 b - - 0 1", "go nodes 1000", true},
    {"bnnbqkrr/8/8/8/8/8/8/BNNBQKRR w - - 0 1", "go depth 3", false},
    {"rknrbrqb/8/8/8/8/8/8/RKNRBRQB w - - 0 1", "go depth 2", false},
};

TEST(Extensions, LimitedSearchesOfChecksAfterChecksAnswer)
{
    Session e;
    e.Send("uci\n");
    for (const LimitedSearch& s : LIMITED) {
        SCOPED_TRACE(std::string(s.fen) + " " + s.go);
        std::string seen;
        e.Send(std::string("position fen ") + s.fen + "\n" + s.go + "\n");
        // A hang guard: the searches take a fraction of a second.
        const std::optional<std::string> best = e.WaitForLine("bestmove ", 60000, &seen);
        ASSERT_TRUE(best) << seen;
        if (s.mates) {
            EXPECT_TRUE(Mates(s.fen, BestMove(*best))) << seen;
        }
    }
    e.Send("quit\n");
    ExpectCleanExit(e.Wait(5000));
}

// "go infinite" shows its iterations, and "stop" plays the mate it found, never the stalemate
// (f7f5) that the unfinished first iteration used to give.
TEST(Extensions, StoppedAnalysisPlaysTheMate)
{
    const std::string fen = "3k2nr/5ppp/1np1b3/8/3b2q1/8/7K/q7 b - - 1 40";
    Session e;
    e.Send("uci\nposition fen " + fen + "\ngo infinite\n");
    std::string seen;
    ASSERT_TRUE(e.WaitForLine("info multipv 1 depth 2 ", 60000, &seen)) << seen;
    e.Send("stop\n");
    const std::optional<std::string> best = e.WaitForLine("bestmove ", 60000, &seen);
    ASSERT_TRUE(best) << seen;
    EXPECT_TRUE(Mates(fen, BestMove(*best))) << seen;
    e.Send("quit\n");
    ExpectCleanExit(e.Wait(5000));
}

// Four threads in a small table, analysing a game whose king is bare but for pawns: the analysis
// once stayed at depth 5, every thread near ply 55 of a mate-level window, and the searches of depth
// 3 after it never answered. Now it goes deep, and each of them answers.
TEST(Extensions, ThreadsInASmallTableAnswerDepthSearches)
{
    Session e;
    e.Send("uci\nsetoption name Threads value 4\nsetoption name Hash value 2\n"
           "position startpos moves c2c3 d7d6 d2d3 e8d7 d1d2 f7f6 d3d4 g8h6 a2a4 f6f5 d2c2 d8e8 g1f3 h6f7 c1h6 "
           "d7e6 h6g7 f7h6 f3g5 e6d5 g5h7 e8f7 h7f8 b7b6 c2d2 e7e6\ngo infinite\n");
    std::string seen;
    ASSERT_TRUE(e.WaitForLine("info multipv 1 depth 8 ", 60000, &seen)) << seen;
    e.Send("stop\n");
    ASSERT_TRUE(e.WaitForLine("bestmove ", 60000, &seen)) << seen;
    for (int i = 0; i < 20; i++) {
        e.Send("go depth 3\n");
        ASSERT_TRUE(e.WaitForLine("bestmove ", 60000, &seen)) << "search " << i << "\n" << seen;
    }
    e.Send("quit\n");
    ExpectCleanExit(e.Wait(5000));
}

// Positions of much material against a bare or nearly bare king with a mate in one, the strong side
// to move (tests/data/mate_in_one.txt, judged by another engine): under a budget of nodes each one
// finishes its first iteration and plays a mate.
TEST(Extensions, MateInOneAgainstABareKing)
{
    std::ifstream file(TestData("mate_in_one.txt"));
    ASSERT_TRUE(file) << "mate_in_one.txt";
    Session e;
    e.Send("uci\n");
    std::string line;
    int positions = 0;
    while (std::getline(file, line)) {
        const size_t semicolon = line.find(';');
        ASSERT_NE(semicolon, std::string::npos) << line;
        const std::string fen = line.substr(0, semicolon);
        const std::string mates = " " + line.substr(semicolon + 1) + " ";
        SCOPED_TRACE(fen);
        positions++;
        std::string seen;
        e.Send("position fen " + fen + "\ngo nodes 100000\n");
        const std::optional<std::string> best = e.WaitForLine("bestmove ", 60000, &seen);
        ASSERT_TRUE(best) << seen;
        EXPECT_NE(seen.find("info multipv 1 depth 1 score mate 1 "), std::string::npos) << seen;
        EXPECT_NE(mates.find(" " + BestMove(*best) + " "), std::string::npos) << seen;
    }
    EXPECT_GE(positions, 20);
    e.Send("quit\n");
    ExpectCleanExit(e.Wait(5000));
}

}  // namespace
