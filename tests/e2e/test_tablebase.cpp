#include <unistd.h>

#include <cstdint>
#include <random>
#include <sstream>

#include "chess/bitboards.h"
#include "chess/movetext.h"
#include "chess/position.h"
#include "support.h"

namespace {

#ifdef QUELM_SYZYGY
constexpr bool HAS_TABLES = true;
#else
constexpr bool HAS_TABLES = false;
#endif

const char* const FATHOM = "/usr/games/fathom";

std::string Tables() { return TestData("syzygy"); }

// The material of every table in the test data, strong side first.
const char* const MATERIALS[] = {"KBBvK", "KBNvK", "KBPvK", "KBvK", "KBvKB", "KBvKN", "KBvKP", "KNNvK", "KNPvK", "KNvK",
    "KNvKN", "KNvKP", "KPPvK", "KPvK", "KPvKP", "KQBvK", "KQNvK", "KQPvK", "KQQvK", "KQRvK", "KQvK", "KQvKB", "KQvKN",
    "KQvKP", "KQvKQ", "KQvKR", "KRBvK", "KRNvK", "KRPvK", "KRRvK", "KRvK", "KRvKB", "KRvKN", "KRvKP", "KRvKR"};

// Positions of three and four pieces drawn from a fixed seed: either colour strong, either to move,
// only playable positions with a legal move.
std::vector<std::string> RandomPositions(int count)
{
    std::mt19937 random(20261221);
    std::vector<std::string> fens;
    char fen[128];
    while (int(fens.size()) < count) {
        const std::string material = MATERIALS[random() % std::size(MATERIALS)];
        const bool swap = random() % 2 == 1;
        Position pos;
        pos.Clear();
        bool good = true;
        int colour = swap ? BLACK : WHITE;
        for (char c : material) {
            if (c == 'v') {
                colour ^= 1;
                continue;
            }
            const int type = c == 'K' ? KING
                : c == 'Q'            ? QUEEN
                : c == 'R'            ? ROOK
                : c == 'B'            ? BISHOP
                : c == 'N'            ? KNIGHT
                                      : PAWN;
            int s;
            do
                s = int(random() % 64);
            while (pos.Board(s) != NOPIECE);
            if (type == PAWN && (Row(s) == 0 || Row(s) == 7))
                good = false;
            pos.PutPiece(s, type | colour);
        }
        const char* side = random() % 2 == 0 ? "w" : "b";
        if (!good)
            continue;
        // The placement through FEN, so that the position's derived state is built as the engine builds it.
        std::string placement = pos.FEN(fen);
        placement = placement.substr(0, placement.find(' '));
        const std::string text = placement + " " + side + " - - 0 1";
        if (!pos.SetFEN(text.c_str()) || !IsPlayablePosition(pos) || CountLegalMoves(pos) == 0)
            continue;
        fens.push_back(text);
    }
    return fens;
}

// The moves of one of fathom's lists ("WinningMoves", ...) as the engine's coordinate text.
std::vector<std::string> FathomMoves(const std::string& report, const std::string& list, const Position& pos)
{
    std::vector<std::string> moves;
    const std::string key = "[" + list + " \"";
    const size_t start = report.find(key);
    if (start == std::string::npos)
        return moves;
    std::istringstream words(
        report.substr(start + key.size(), report.find('"', start + key.size()) - start - key.size()));
    std::string san;
    char text[16];
    while (std::getline(words, san, ',')) {
        san.erase(0, san.find_first_not_of(' '));
        // fathom disambiguates by rank or by the whole square where a file would do: its move is the
        // one legal move the text can mean.
        MoveList legal;
        GenAllMoves(pos, legal);
        int meant = 0;
        for (int i = 0; i < legal.count; i++)
            if (TextMatchesMove(san.c_str(), legal.Move(i))) {
                meant++;
                MoveToText(legal.Move(i), text);
            }
        EXPECT_EQ(meant, 1) << san;
        moves.push_back(text);
    }
    return moves;
}

bool Contains(const std::vector<std::string>& moves, const std::string& m)
{
    return std::find(moves.begin(), moves.end(), m) != moves.end();
}

// Quelm with the tables, searching 0.1 s and a single ply, against fathom's verdicts on the same
// tables: a won position is answered by a winning move, a drawn one by a move that does not lose, in
// 200 positions where some legal move would throw the result away.
TEST(Tablebase, MovesKeepFathomsResult)
{
    if (!HAS_TABLES)
        GTEST_SKIP() << "this build has no tablebases";
    ASSERT_EQ(access(FATHOM, X_OK), 0) << FATHOM << " is missing (Debian package fathom)";
    InitTables();
    InitHashKeys();
    Session e;
    e.Send("uci\nsetoption name SyzygyPath value " + Tables() + "\n");
    ASSERT_TRUE(e.WaitForLine("info string Syzygy tablebases: 35 tables, up to 4 pieces", 10000));
    int won = 0, drawn = 0;
    for (const std::string& fen : RandomPositions(3000)) {
        if (won + drawn == 200)
            break;
        SCOPED_TRACE(fen);
        RunOptions fathom;
        fathom.binary = FATHOM;
        fathom.args = {"--path=" + Tables(), fen};
        fathom.timeoutMs = 20000;
        const RunResult report = RunQuelm(fathom);
        ASSERT_EQ(report.exitCode, 0) << report.err;
        Position pos;
        pos.SetFEN(fen.c_str());
        const std::vector<std::string> winning = FathomMoves(report.out, "WinningMoves", pos);
        const std::vector<std::string> drawing = FathomMoves(report.out, "DrawingMoves", pos);
        const std::vector<std::string> losing = FathomMoves(report.out, "LosingMoves", pos);
        // Only positions where some move throws the result away show anything.
        if (winning.empty() ? drawing.empty() || losing.empty() : drawing.empty() && losing.empty())
            continue;
        (winning.empty() ? drawn : won)++;
        // A search of one ply, where the tables alone choose, and one of 0.1 s.
        for (const char* go : {"go depth 1", "go movetime 100"}) {
            SCOPED_TRACE(go);
            e.Send("position fen " + fen + "\n" + go + "\n");
            const std::optional<std::string> line = e.WaitForLine("bestmove ", 10000);
            ASSERT_TRUE(line.has_value());
            const std::string move = line->substr(9, line->find(' ', 9) - 9);
            if (!winning.empty())
                EXPECT_TRUE(Contains(winning, move)) << move << " does not win";
            else
                EXPECT_TRUE(Contains(drawing, move)) << move << " loses";
        }
    }
    // The sample holds both kinds, and all of them.
    EXPECT_EQ(won + drawn, 200);
    EXPECT_GT(won, 20);
    EXPECT_GT(drawn, 20);
    e.Send("quit\n");
    ExpectCleanExit(e.Wait(5000));
}

// What the engine says to a path and how the search goes on: with the tables or as without them.
struct PathCase {
    const char* name;
    std::string path;  // relative to a directory made for the case
    std::string answer;  // the line that reports it
    bool tables;  // some tables are loaded
};

TEST(Tablebase, PathsAreReportedAndBadOnesChangeNothing)
{
    TempDir dir;
    // A folder of other files, and one whose tables are cut short.
    mkdir(dir.File("other").c_str(), 0755);
    dir.Write("other/notes.txt", "no tables here\n");
    mkdir(dir.File("cut").c_str(), 0755);
    const std::string data = Tables();
    for (const char* name : {"KQvK.rtbw", "KQvK.rtbz", "KRvK.rtbw"}) {
        RunOptions copy;
        copy.binary = "cp";
        copy.args = {data + "/" + name, dir.File(std::string("cut/") + name)};
        ASSERT_EQ(RunQuelm(copy).exitCode, 0);
    }
    dir.Write("cut/KRvK.rtbz", std::string(1000, 'x'));

    const std::string unavailable = "info string Syzygy tablebases are not available in this build";
    const std::string separator = WindowsProgram() ? ";" : ":";
    const std::string truncated = dir.File("cut") + (WindowsProgram() ? "\\" : "/") + "KRvK.rtbz";
    const PathCase cases[] = {
        {"empty", "", "info string Syzygy path empty: no tablebases", false},
        {"missing folder", dir.File("none"),
            HAS_TABLES ? "info string Syzygy folder does not exist: " + dir.File("none") : unavailable, false},
        {"other files", dir.File("other"),
            HAS_TABLES ? "info string No Syzygy tablebases found in " + dir.File("other") : unavailable, false},
        {"a missing and a good folder", dir.File("none") + separator + data,
            HAS_TABLES ? "info string Syzygy tablebases: 35 tables, up to 4 pieces" : unavailable, true},
        {"truncated table", dir.File("cut"),
            HAS_TABLES ? "info string Syzygy table incomplete, not used: " + truncated : unavailable, true},
    };
    // KRvK to a fixed depth: without tables the node count is the plain search's.
    const std::string search = "position fen 8/8/8/3k4/8/8/8/K6R w - - 0 1\ngo depth 6\n";
    // The node count of the last line.
    auto nodes = [](const std::string& out) {
        const size_t at = out.rfind(" nodes ") + 7;
        return out.substr(at, out.find(' ', at) - at);
    };
    const std::string plain = nodes(Reply("uci\n" + search));
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = Reply("uci\nsetoption name SyzygyPath value " + c.path + "\n" + search);
        EXPECT_NE(out.find(c.answer + "\n"), std::string::npos) << out;
        const bool loaded = HAS_TABLES && c.tables;
        EXPECT_EQ(out.find("tbhits") != std::string::npos, loaded) << out;
        if (!loaded) {
            EXPECT_EQ(nodes(out), plain) << out;
        }
    }
    // The cut folder still serves the complete table beside the broken one.
    if (HAS_TABLES) {
        const std::string out = Reply("uci\nsetoption name SyzygyPath value " + dir.File("cut") + "\n");
        EXPECT_NE(out.find("info string Syzygy tablebases: 2 tables, up to 3 pieces\n"), std::string::npos) << out;
    }
}

// xboard announces the tables and takes their folder by "egtpath"; its lines are plain, and the
// thinking line keeps its form.
TEST(Tablebase, XboardEgtPath)
{
    const std::string out = Reply("xboard\nprotover 2\negtpath syzygy " + Tables() +
        "\npost\nsetboard 8/8/8/8/8/2k5/8/K6R w - - 0 1\nsd 2\ngo\n");
    EXPECT_NE(out.find(" egt=\"syzygy\" "), std::string::npos) << out;
    if (!HAS_TABLES) {
        EXPECT_NE(out.find("\nSyzygy tablebases are not available in this build\n"), std::string::npos) << out;
        return;
    }
    EXPECT_NE(out.find("\nSyzygy tablebases: 35 tables, up to 4 pieces\n"), std::string::npos) << out;
    // Won with the rook 27 plies from mate, shown below the mate scores.
    EXPECT_NE(out.find("\n  1     31973 "), std::string::npos) << out;
    EXPECT_EQ(out.find("tbhits"), std::string::npos) << out;
    EXPECT_NE(out.find("move "), std::string::npos) << out;
    // The probe limit is an xboard option; below the root's three pieces the search scores it alone.
    // The folders come by egtpath only.
    const std::string limited = Reply("xboard\nprotover 2\negtpath syzygy " + Tables() +
        "\noption SyzygyProbeLimit=2\noption SyzygyPath=" + Tables() +
        "\npost\nsetboard 8/8/8/8/8/2k5/8/K6R w - - 0 1\nsd 2\ngo\n");
    EXPECT_NE(limited.find("\nError (unknown option): option SyzygyPath="), std::string::npos) << limited;
    EXPECT_EQ(limited.find(" 31973 "), std::string::npos) << limited;
    EXPECT_NE(limited.find("move "), std::string::npos) << limited;
}

// KRvK with the fifty-move count at 80: no move mates within the rule any more, and the engine plays
// one of the two that come nearest, as fathom ranks them.
TEST(Tablebase, FiftyMoveCountNarrowsTheRoot)
{
    if (!HAS_TABLES)
        GTEST_SKIP() << "this build has no tablebases";
    const std::string out = Reply("uci\nsetoption name SyzygyPath value " + Tables() +
        "\nposition fen 8/8/8/8/8/2k5/8/K6R w - - 80 60\ngo depth 4\n");
    const size_t at = out.find("bestmove ");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_TRUE(Contains({"h1d1", "h1h4"}, out.substr(at + 9, 4))) << out;
    // A draw under the rule.
    EXPECT_NE(out.find("score cp 0 "), std::string::npos) << out;
}

}  // namespace
