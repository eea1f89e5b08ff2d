#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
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
    ChessModelReady();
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

namespace {

namespace fs = std::filesystem;

// The tables of the test data copied into a folder, then damaged as users found them: names swapped,
// one byte in 200 overwritten, a random body after a good header, cut to half their length (a length
// the library takes), wrong magic bytes at the right length, a named pipe under a table's name. Each
// damaged file is named and left out; the rest are used, a folder given twice or with empty parts
// counts once, and a good copy in a later folder stands in for a damaged one.
TEST(Tablebase, DamagedTablesAreNamedAndLeftOut)
{
    if (!HAS_TABLES)
        GTEST_SKIP() << "this build has no tablebases";
    TempDir dir;
    const std::string damaged = dir.File("damaged"), good = Tables();
    fs::create_directory(damaged);
    for (const char* material : MATERIALS)
        for (const char* kind : {".rtbw", ".rtbz"})
            fs::copy_file(good + "/" + material + kind, damaged + "/" + material + kind);
    auto bytes = [&](const std::string& name) { return dir.Read("damaged/" + name); };
    auto write = [&](const std::string& name, const std::string& data) { dir.Write("damaged/" + name, data); };
    std::mt19937 random(5);
    const std::string kqk = bytes("KQvK.rtbw"), krk = bytes("KRvK.rtbw");
    write("KQvK.rtbw", krk);
    write("KRvK.rtbw", kqk);
    std::string sparse = bytes("KPvKP.rtbw");
    for (size_t i = 100; i < sparse.size(); i += 200)
        sparse[i] = char(sparse[i] ^ (1 + random() % 255));
    write("KPvKP.rtbw", sparse);
    std::string body = bytes("KRvKN.rtbw");
    for (size_t i = body.size() / 2; i + 16 < body.size(); i++)
        body[i] = char(random());
    write("KRvKN.rtbw", body);
    for (const char* name : {"KQvKQ.rtbw", "KRvKR.rtbw"}) {
        const std::string whole = bytes(name);
        const size_t half = whole.size() / 2;
        write(name, whole.substr(0, half - half % 64 + 16));
    }
    std::string magic = bytes("KBvKN.rtbz");
    magic[0] = char(magic[0] ^ 1);
    write("KBvKN.rtbz", magic);
    fs::remove(damaged + "/KNNvK.rtbz");
    ASSERT_EQ(mkfifo((damaged + "/KNNvK.rtbz").c_str(), 0600), 0);

    // A Windows program joins a folder and a name with a backslash, and sees the pipe as a file it
    // cannot read.
    const std::string in = damaged + (WindowsProgram() ? "\\" : "/");
    const std::string pipe = WindowsProgram()
        ? "info string Syzygy table damaged, not used: " + in + "KNNvK.rtbz (cannot be read)\n"
        : "info string Syzygy table not a file, not used: " + in + "KNNvK.rtbz (a named pipe)\n";
    const std::string named = "info string Syzygy table damaged, not used: " + in +
        "KBvKN.rtbz (not a table of its kind: wrong magic bytes)\n" + pipe +
        "info string Syzygy table damaged, not used: " + in + "KPvKP.rtbw (its header cannot be read)\n" +
        "info string Syzygy table damaged, not used: " + in + "KQvK.rtbw (its pieces are not those of its name)\n" +
        "info string Syzygy table damaged, not used: " + in +
        "KQvKQ.rtbw (its length is not the one its header gives)\n" +
        "info string Syzygy table damaged, not used: " + in + "KRvK.rtbw (its pieces are not those of its name)\n" +
        "info string Syzygy table damaged, not used: " + in + "KRvKN.rtbw (its checksum does not match)\n" +
        "info string Syzygy table damaged, not used: " + in +
        "KRvKR.rtbw (its length is not the one its header gives)\n";
    const std::string sep = WindowsProgram() ? ";" : ":";
    const struct {
        std::string path;
        std::string answer;
    } cases[] = {
        {damaged, named + "info string Syzygy tablebases: 29 tables, up to 4 pieces\n"},
        {damaged + sep + damaged + sep + sep, named + "info string Syzygy tablebases: 29 tables, up to 4 pieces\n"},
        {damaged + sep + good, named + "info string Syzygy tablebases: 35 tables, up to 4 pieces\n"},
        {good + sep + good, "info string Syzygy tablebases: 35 tables, up to 4 pieces\n"},
        {good + sep, "info string Syzygy tablebases: 35 tables, up to 4 pieces\n"},
        {sep + sep + good + sep + sep + good + "/.", "info string Syzygy tablebases: 35 tables, up to 4 pieces\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        RunOptions o;
        o.input = "setoption name SyzygyPath value " + c.path + "\nquit\n";
        o.timeoutMs = 20000;
        const RunResult r = RunQuelm(o);
        ExpectCleanExit(r);
        EXPECT_EQ(AfterStartup(r.out), c.answer);
    }

    // Without its tables a position is searched, not looked up: KQ v K is won by the evaluation, not
    // by the tables; KR v KR is neither side's.
    const struct {
        const char* fen;
        int low, high;
    } positions[] = {
        {"8/8/8/4k3/8/8/8/3QK3 w - - 0 1", 500, 20000},
        {"8/1k6/8/3r4/8/8/5R2/6K1 w - - 0 1", -500, 500},
    };
    for (const auto& p : positions) {
        SCOPED_TRACE(p.fen);
        const std::string out = Reply(
            "uci\nsetoption name SyzygyPath value " + damaged + "\nposition fen " + p.fen + "\ngo depth 1\nquit\n");
        const size_t last = out.rfind("info multipv 1 depth 1 ");
        ASSERT_NE(last, std::string::npos) << out;
        const std::string line = out.substr(last, out.find('\n', last) - last);
        EXPECT_NE(line.find(" tbhits 0 "), std::string::npos) << line;
        const int score = std::stoi(line.substr(line.find("score cp ") + 9));
        EXPECT_GT(score, p.low) << line;
        EXPECT_LT(score, p.high) << line;
    }
}

}  // namespace

namespace {

// The library reads a private folder of links in the temporary folder: gone when the engine ends, and
// one left by an engine that was killed is removed by the next engine; nothing else is touched.
TEST(Tablebase, PrivateFolderIsRemoved)
{
    if (!HAS_TABLES)
        GTEST_SKIP() << "this build has no tablebases";
    // Under wine a Unix link and a process number are not what a Windows program sees.
    if (WindowsProgram())
        GTEST_SKIP() << "a folder left by a Windows program is told by its links as Windows makes them";
    TempDir dir;
    const std::string tmp = dir.File("tmp");
    fs::create_directories(tmp + "/quelm-syzygy-2147483000-abandoned");
    fs::create_symlink(Tables() + "/KQvK.rtbw", tmp + "/quelm-syzygy-2147483000-abandoned/KQvK.rtbw");
    fs::create_directories(tmp + "/quelm-syzygy-2147483001-files");
    dir.Write("tmp/quelm-syzygy-2147483001-files/notes", "kept");
    RunOptions o;
    o.env = {"TMPDIR=" + tmp};
    o.input =
        "setoption name SyzygyPath value " + Tables() + "\nsetoption name SyzygyPath value " + Tables() + "\nquit\n";
    const RunResult r = RunQuelm(o);
    ExpectCleanExit(r);
    EXPECT_EQ(AfterStartup(r.out),
        "info string Syzygy tablebases: 35 tables, up to 4 pieces\n"
        "info string Syzygy tablebases: 35 tables, up to 4 pieces\n");
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(tmp))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string> {"quelm-syzygy-2147483001-files"});
}

}  // namespace
