#include <fstream>
#include <sstream>

#include "search_fixture.h"

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The thinking lines of a search, times masked.
std::vector<std::string> ThinkingLines(const std::string& output)
{
    std::vector<std::string> lines;
    for (const std::string& l : Lines(output))
        if (l.size() > 3 && l[0] == ' ' && l.find('\t') != std::string::npos)
            lines.push_back(MaskThinkingTime(l));
    return lines;
}

std::string MoveLine(const std::string& output)
{
    size_t at = output.find("\nmove ");
    return at == std::string::npos ? "" : output.substr(at + 6, output.find('\n', at + 6) - at - 6);
}

// Twenty positions from play, each searched to depth 5 by a freshly started engine: every
// iteration's line, failed ones and their re-searches included, and the move played.
TEST_F(SearchTest, IterationsMatchTheConformanceVectors)
{
    std::ifstream file(std::string(QUELM_TEST_DATA) + "/conformance/think.txt");
    ASSERT_TRUE(file.good());
    std::string line, fen, best;
    std::vector<std::string> expected;
    int blocks = 0;
    auto check = [&] {
        SetUp();
        Position& pos = FreshPosition(fen.c_str());
        std::string out = ThinkOutput(pos, 5);
        EXPECT_EQ(ThinkingLines(out), expected) << fen;
        EXPECT_EQ(MoveLine(out), best) << fen;
        blocks++;
    };
    while (std::getline(file, line)) {
        if (line.rfind("FEN ", 0) == 0) {
            fen = line.substr(4);
            expected.clear();
        } else if (line.rfind("bestmove ", 0) == 0) {
            best = line.substr(9);
            check();
        } else if (line.rfind("depth ", 0) != 0) {
            expected.push_back(line);
        }
    }
    EXPECT_EQ(blocks, 20);
}

struct ClaimCase {
    const char* fen;
    int uci;
    const char* output;
};

TEST_F(SearchTest, GameOverIsClaimedWithoutASearch)
{
    const ClaimCase cases[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 0, "1-0 {White mates}\n"},
        {"8/8/8/8/8/6k1/6q1/7K w - - 0 1", 0, "0-1 {Black mates}\n"},
        {"7k/8/6QK/8/8/8/8/8 b - - 0 1", 0, "1/2-1/2 {Draw: stalemate}\n"},
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 1, "info string 1-0 {White mates}\nbestmove 0000\n"},
    };
    for (const ClaimCase& c : cases) {
        SpeakUci(c.uci);
        Position& pos = FreshPosition(c.fen);
        EXPECT_EQ(ThinkOutput(pos, 5), c.output) << c.fen;
        EXPECT_EQ(FenOf(pos), c.fen);
        EXPECT_EQ(worker->NodeCount(), 0);
    }
}

TEST_F(SearchTest, MaterialDrawIsClaimedAndStillPlayed)
{
    Position& pos = FreshPosition("8/8/4k3/8/8/3BK3/8/8 w - - 0 1");
    std::string out = ThinkOutput(pos, 3);
    EXPECT_EQ(out.rfind("1/2-1/2 {Draw: material}\n8/8/4k3/8/8/3BK3/8/8 w - - 0 1\n\n", 0), 0u) << out;
    EXPECT_EQ(ThinkingLines(out).size(), 3u) << out;
    EXPECT_NE(MoveLine(out), "");
    // Every node below the root is a draw at once.
    EXPECT_EQ(ThinkingLines(out)[2].substr(0, 14), "  3         0 ");

    SpeakUci(1);
    Position& again = FreshPosition("8/8/4k3/8/8/3BK3/8/8 w - - 0 1");
    out = ThinkOutput(again, 1);
    EXPECT_EQ(out.rfind("info string 1/2-1/2 {Draw: material}\ninfo multipv 1 depth 1 score cp 0 ", 0), 0u) << out;
}

// A mate inside the window ends the search once depth 6 is done, whatever the time.
TEST_F(SearchTest, MateEndsTheSearchFromDepthSix)
{
    Position& pos = FreshPosition("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    std::string out = ThinkOutput(pos, 20);
    std::vector<std::string> lines = ThinkingLines(out);
    ASSERT_EQ(lines.size(), 6u) << out;
    for (const std::string& l : lines)
        EXPECT_NE(l.find("    32766 "), std::string::npos) << l;
    EXPECT_NE(lines[5].find("\t1. Rd8# {+Mate in 1} "), std::string::npos) << lines[5];
    EXPECT_EQ(MoveLine(out), "d1d8");
    EXPECT_EQ(FenOf(pos), "3R2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 1 1");
}

// After a deep search and the two moves of its line, the mate is read from table entries that
// were stored two plies further from the root: its distance must be counted from the new root.
TEST_F(SearchTest, MateFromTheTableHasTheRightDistance)
{
    const char* fen = "k7/8/4K3/8/8/8/8/7R w - - 0 1";
    Position& pos = FreshPosition(fen);
    ThinkOutput(pos, 9);
    ASSERT_GE(worker->bestPv.count, 2);
    const Move reply = worker->bestPv.moves[1];
    pos.MakeMove(reply);
    static Position later;
    CopyPosition(later, pos);

    // A fresh engine's deep search of the new root gives the true distance.
    SetUp();
    std::string fresh = ThinkOutput(later, 14);
    const int expected = atoi(ThinkingLines(fresh).back().substr(3, 10).c_str());
    ASSERT_GT(expected, MATE_SCORE_LIMIT) << fresh;

    SetUp();
    Position& first = FreshPosition(fen);
    ThinkOutput(first, 9);
    first.MakeMove(reply);
    std::string reused = ThinkOutput(first, 3);
    const int fromTable = atoi(ThinkingLines(reused).back().substr(3, 10).c_str());
    EXPECT_EQ(fromTable, expected) << reused;
}

TEST_F(SearchTest, RepetitionAndFiftyMovesDrawBelowTheRoot)
{
    // The start position again after four knight moves: once is enough.
    Position& pos = FreshPosition();
    ASSERT_TRUE(PlayMoves(pos, {"g1f3", "g8f6", "f3g1", "f6g8"}));
    CopyPosition(worker->pos, pos);
    EXPECT_EQ(worker->AlphaBeta(-INFINITE_SCORE, INFINITE_SCORE, 3, 1, 0), 0);
    // Across a null move it does not count.
    EXPECT_NE(worker->AlphaBeta(-INFINITE_SCORE, INFINITE_SCORE, 1, 1, 1), 0);

    // Queen up, but the fifty moves are over; a mate is still a mate.
    CopyPosition(worker->pos, FreshPosition("7k/8/8/8/8/8/8/KQ6 w - - 100 80"));
    EXPECT_EQ(worker->AlphaBeta(-INFINITE_SCORE, INFINITE_SCORE, 2, 1, 0), 0);
    CopyPosition(worker->pos, FreshPosition("7k/6Q1/6K1/8/8/8/8/8 b - - 100 80"));
    EXPECT_EQ(worker->AlphaBeta(-INFINITE_SCORE, INFINITE_SCORE, 2, 3, 0), MatedIn(3));
    CopyPosition(worker->pos, FreshPosition("7k/6Q1/6K1/8/8/8/8/8 b - - 0 80"));
    EXPECT_EQ(worker->Quiescence(-INFINITE_SCORE, INFINITE_SCORE, 5, 0), MatedIn(5));
    EXPECT_EQ(worker->Quiescence(-INFINITE_SCORE, INFINITE_SCORE, MAX_PLY, 0), 0);
}

TEST_F(SearchTest, RootWithoutMovesScoresAndStoresMateOrStalemate)
{
    const std::pair<const char*, int> cases[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", -MATE},
        {"7k/8/6QK/8/8/8/8/8 b - - 0 1", 0},
    };
    for (const auto& [fen, score] : cases) {
        Position& pos = FreshPosition(fen);
        EXPECT_EQ(worker->SearchRoot(pos, -INFINITE_SCORE, INFINITE_SCORE, 3), score);
        const TransTable& table = tables->transTable;
        const HashEntry& e = table.entries[pos.Key() % uint64_t(table.entryCount)];
        EXPECT_EQ(e.bound, BOUND_UPPER);
        EXPECT_EQ(e.move, 0u);
        EXPECT_EQ(e.lock, uint32_t(pos.Key()));
    }
}

// Several lines under UCI, best first; ranks past the root moves print nothing.
TEST_F(SearchTest, MultiPvLinesInUciStyle)
{
    SpeakUci(1);
    worker->multiPv = 3;
    Position& pos = FreshPosition("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
    std::vector<std::string> lines = Lines(ThinkOutput(pos, 2));
    std::vector<int> scores;
    for (const std::string& l : lines)
        if (l.rfind("info multipv ", 0) == 0 && l.find(" depth 2 ") != std::string::npos) {
            EXPECT_EQ(l.substr(13, 2), std::to_string(scores.size() + 1) + " ") << l;
            scores.push_back(atoi(l.substr(l.find(" cp ") + 4).c_str()));
            EXPECT_EQ(l.back(), ' ');
        }
    ASSERT_EQ(scores.size(), 3u);
    EXPECT_GE(scores[0], scores[1]);
    EXPECT_GE(scores[1], scores[2]);

    SetUp();
    SpeakUci(1);
    worker->multiPv = 5;
    Position& three = FreshPosition("7k/8/8/8/8/8/P7/K7 b - - 0 1");
    std::string out = ThinkOutput(three, 1);
    EXPECT_NE(out.find("info multipv 3 depth 1 "), std::string::npos) << out;
    EXPECT_EQ(out.find("info multipv 4 "), std::string::npos) << out;
}

// An iteration that failed low showed another move on top, and the stop came before its search
// again ended: before the best move, one line of the move played, from the iteration that chose it.
// When the last line already begins with the move, nothing is added.
TEST_F(SearchTest, MovePlayedGetsTheLastLineUnderUci)
{
    SpeakUci(true);
    Position& pos = FreshPosition();
    SearchLimits limits;
    worker->Begin(ModeThink, limits, pos);
    const Move e4 = TextToMove("e2e4", pos), d4 = TextToMove("d2d4", pos);
    static Position after;
    CopyPosition(after, pos);
    after.MakeMove(e4);
    const Move e5 = TextToMove("e7e5", after);
    PvLine reply;
    reply.Set(e5, PvLine());
    worker->bestPv.Set(e4, reply);
    worker->bestScore = 35;
    worker->bestDepth = 3;
    // The failed iteration's records: the old best move's bound below another's.
    worker->rootMoves[0] = {worker->bestPv, 10, BOUND_UPPER};
    worker->rootMoves[1] = {PvLine(), 20, BOUND_UPPER};
    worker->rootMoves[1].pv.Set(d4, PvLine());
    ForgetShownLines();
    const std::string out = CaptureStdout([&] {
        PrintThinking(worker->Report(4, 20, BOUND_UPPER));
        PrintPlayedLine(worker->FinishedReport(), e4);
        PrintPlayedLine(worker->FinishedReport(), e4);
    });
    const std::vector<std::string> lines = Lines(out);
    ASSERT_GE(lines.size(), 2u) << out;
    EXPECT_EQ(lines[0].substr(0, 35), "info multipv 1 depth 4 score cp 20 ") << out;
    EXPECT_EQ(lines[0].substr(lines[0].find(" pv ")), " pv d2d4 ") << out;
    EXPECT_EQ(lines.back().substr(0, 35), "info multipv 1 depth 3 score cp 35 ") << out;
    EXPECT_EQ(lines.back().substr(lines.back().find(" pv ")), " pv e2e4 e7e5 ") << out;
    EXPECT_EQ(out.find("depth 3"), out.rfind("depth 3")) << out;

    // The line shown begins with the move: nothing more.
    const std::string same = CaptureStdout([&] {
        ForgetShownLines();
        worker->rootMoves[0].score = 30;
        PrintThinking(worker->Report(4, 30, BOUND_UPPER));
        PrintPlayedLine(worker->FinishedReport(), e4);
    });
    EXPECT_EQ(same.find("depth 3"), std::string::npos) << same;
}

// 218 legal moves, more than the root records hold: with 128 lines asked for, the records list the
// first 127 moves searched; with one, the search runs over them all and finds the mate. (Deeper,
// each iteration costs many times the one before: the seven queens' checks keep the depth.)
TEST_F(SearchTest, RootWithMoreMovesThanItsRecords)
{
    SpeakUci(1);
    worker->multiPv = 128;
    Position& pos = FreshPosition("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1");
    std::vector<std::string> lines = Lines(ThinkOutput(pos, 1));
    int listed = 0;
    for (const std::string& l : lines)
        listed += l.rfind("info multipv ", 0) == 0 && l.find(" depth 1 ") != std::string::npos;
    EXPECT_EQ(listed, 127);
    EXPECT_NE(lines.back().rfind("bestmove ", 0), std::string::npos) << lines.back();

    SetUp();
    SpeakUci(1);
    Position& single = FreshPosition("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1");
    const std::string out = ThinkOutput(single, 1);
    EXPECT_NE(out.find("score mate 1 "), std::string::npos) << out;
}

}  // namespace
