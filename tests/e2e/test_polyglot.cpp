#include <algorithm>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

const std::string BOOK = TestData("book/polyglot.bin");

std::vector<std::string> LinesStarting(const std::string& out, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
    return lines;
}

// The fixture's positions with a single book move: castling both ways for both sides, and the three
// en-passant captures, each played from the book without a search.
TEST(PolyglotBook, PlaysCastlingAndEnPassantFromTheBook)
{
    const struct {
        const char* moves;
        const char* best;
    } cases[] = {
        {"e2e4 e7e5 g1f3 b8c6 f1b5 a7a6", "e1g1"},
        {"e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6 d2d3", "e8g8"},
        {"d2d4 d7d5 b1c3 b8c6 c1f4 c8f5 d1d2 d8d7", "e1c1"},
        {"d2d4 d7d5 b1c3 b8c6 c1f4 c8f5 d1d2 d8d7 e1c1", "e8c8"},
        {"e2e4 g8f6 e4e5 d7d5", "e5d6"},
        {"d2d4 g8f6 d4d5 e7e5", "d5e6"},
        {"e2e4 e7e6 e4e5 f7f5 e5f6", "d8f6"},
    };
    std::string input = "uci\nsetoption name BookFile value " + BOOK + "\n";
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        input += std::string("position startpos moves ") + c.moves + "\ngo wtime 60000 btime 60000\n";
        expected.push_back(std::string("bestmove ") + c.best);
    }
    const std::string out = Reply(input + "quit\n");
    EXPECT_EQ(LinesStarting(out, "bestmove"), expected) << out;
    EXPECT_EQ(LinesStarting(out, "info string book move from " + BOOK + ": ").size(), expected.size()) << out;
    // Each move is shown as the variation of depth 1; nothing is searched.
    std::vector<std::string> variations;
    for (const auto& c : cases)
        variations.push_back(std::string("info depth 1 score cp 0 time 1 nodes 0 pv ") + c.best);
    EXPECT_EQ(LinesStarting(out, "info depth"), variations) << out;
    EXPECT_EQ(out.find("info multipv"), std::string::npos) << out;
}

// The Polyglot book comes first, the own book where it has nothing, a search where neither has;
// OwnBook false leaves the own book out.
TEST(PolyglotBook, AskedBeforeTheOwnBook)
{
    TempDir dir;
    dir.Write("book.txt", "e2e4 e7e5 g1f3\nc2c4 e7e5 b1c3\n");
    RunOptions o;
    o.cwd = dir.Path();
    o.input = "setoption name BookFile value " + BOOK +
        "\n"
        "position startpos moves e2e4 e7e5\ngo wtime 60000 btime 60000\n"  // both books: Nf3 from this one
        "position startpos moves c2c4 e7e5\ngo wtime 60000 btime 60000\n"  // only the own book: Nc3
        "setoption name OwnBook value false\n"
        "position startpos moves c2c4 e7e5\ngo depth 2\n"  // a search
        "setoption name BookFile value\n"
        "position startpos moves e2e4 e7e5\ngo depth 2\n"  // no book at all
        "quit\n";
    RunResult r = RunQuelm(o);
    ExpectCleanExit(r);
    const std::vector<std::string> best = LinesStarting(r.out, "bestmove");
    ASSERT_EQ(best.size(), 4u) << r.out;
    EXPECT_EQ(best[0], "bestmove g1f3");
    EXPECT_EQ(best[1], "bestmove b1c3");
    // Each book move names its book.
    const std::vector<std::string> books = LinesStarting(r.out, "info string book move");
    ASSERT_EQ(books.size(), 2u) << r.out;
    EXPECT_EQ(books[0].rfind("info string book move from " + BOOK + ": Nf3 ", 0), 0u) << books[0];
    EXPECT_EQ(books[1], "info string book move from OwnBook: Nc3 100%");
    EXPECT_EQ(LinesStarting(r.out, "info multipv 1 depth 2").size(), 2u) << r.out;
}

// A book that cannot be used says so once, under the name as given, and the engine plays on, searching.
TEST(PolyglotBook, UnusableFileIsOneLine)
{
    const std::string out = Reply("setoption name BookFile value no  such.bin  \nisready\ngo depth 1\n"
                                  "go depth 1\nquit\n");
    EXPECT_EQ(LinesStarting(out, "info string BookFile").size(), 1u) << out;
    EXPECT_EQ(out.substr(0, out.find("readyok")),
        "info string BookFile no  such.bin cannot be opened: no book moves from it\n");
    EXPECT_EQ(LinesStarting(out, "bestmove").size(), 2u) << out;
}

// xboard sets the same options by "option NAME=VALUE": the book's move comes with its listing.
TEST(PolyglotBook, XboardOptions)
{
    const std::string out = Reply("xboard\nprotover 2\noption BookFile=" + BOOK +
        "\nnew\nforce\nd2d4\nd7d5\nb1c3\nb8c6\nc1f4\nc8f5\nd1d2\nd8d7\ngo\n"
        "option UCI_LimitStrength=1\noption UCI_Elo=900\noption UCI_Elo=x\nnew\nforce\nb1c3\ngo\nquit\n");
    EXPECT_NE(out.find(" 0 0 0 0      (O-O-O 1 100%)\n\nmove e1c1\n"), std::string::npos) << out;
    EXPECT_NE(
        out.find("Error (UCI_Elo must be a whole number from 800 to 2240): option UCI_Elo=x\n"), std::string::npos)
        << out;
    // Out of the book at level 900: a search, and a move.
    EXPECT_EQ(LinesStarting(out, "move ").size(), 2u) << out;
}

// Engines started together, as a tournament manager starts its games, draw their Polyglot moves each
// in its own order; the draws still follow the weights (e4 4, d4 2 at the start).
TEST(PolyglotBook, DrawsDifferBetweenEnginesStartedTogether)
{
    constexpr int ENGINES = 6, DRAWS = 24;
    std::vector<std::unique_ptr<Session>> engines;
    for (int i = 0; i < ENGINES; i++)
        engines.push_back(std::make_unique<Session>());
    std::string input = "setoption name BookFile value " + BOOK + "\n";
    for (int i = 0; i < DRAWS; i++)
        input += "position startpos\ngo wtime 60000 btime 60000\n";
    std::vector<std::vector<std::string>> draws;
    int e4 = 0;
    for (auto& engine : engines) {
        engine->Send(input + "quit\n");
        const RunResult r = engine->Wait(30000);
        ExpectCleanExit(r);
        draws.push_back(LinesStarting(r.out, "bestmove "));
        ASSERT_EQ(draws.back().size(), size_t(DRAWS)) << r.out;
        e4 += int(std::count(draws.back().begin(), draws.back().end(), "bestmove e2e4"));
    }
    for (int i = 0; i < ENGINES; i++)
        for (int j = i + 1; j < ENGINES; j++)
            EXPECT_NE(draws[i], draws[j]) << i << " and " << j;
    EXPECT_GT(e4, ENGINES * DRAWS / 2);
    EXPECT_LT(e4, ENGINES * DRAWS * 5 / 6);
}

// At the console "book polyglot FILE" sets the book and "bk" lists its moves with their weights.
TEST(PolyglotBook, ConsoleCommandAndListing)
{
    const std::string out = ReplyOnConsole("book polyglot " + BOOK + "\nbk\nbook polyglot\nbk\nquit\n");
    EXPECT_NE(out.find("BookFile " + BOOK + ": 35 entries\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" " + BOOK + ": e4 4 67%, d4 2 33%\n \n\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("info string"), std::string::npos) << out;
}

// A level still plays the mate it sees, with a search of its nodes that the thinking lines show.
TEST(PlayingLevel, LimitedSearchStillMates)
{
    const std::string out = Reply("setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 800\n"
                                  "position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\ngo wtime 60000 btime 60000\n"
                                  "setoption name UCI_Elo value 700\nsetoption name UCI_LimitStrength value yes\n"
                                  "quit\n");
    EXPECT_NE(
        out.find("info string UCI_Elo 800: 500 nodes, a choice of the best 4 moves within 400 cp\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("bestmove a1a8\n"), std::string::npos) << out;
    EXPECT_NE(out.find("info string UCI_Elo must be a whole number from 800 to 2240, not 700: unchanged\n"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("info string UCI_LimitStrength must be true or false, not yes: unchanged\n"), std::string::npos)
        << out;
}

// Every level plays legal moves and stops near its node count, whatever the clock allows; on four
// threads it searches alone, line for line as on one.
TEST(PlayingLevel, StopsAtItsNodes)
{
    for (int elo : {800, 1400, 1850, 2200}) {
        SCOPED_TRACE(elo);
        std::vector<std::string> lines[2];
        for (int four = 0; four < 2; four++) {
            Session engine;
            engine.Send(std::string(four != 0 ? "setoption name Threads value 4\n" : "") +
                "setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value " + std::to_string(elo) +
                "\nposition startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1\n"
                "go wtime 600000 btime 600000\n");
            ASSERT_TRUE(engine.WaitFor("bestmove", 30000));
            engine.Send("quit\n");
            ExpectCleanExit(engine.Wait());
            const std::string out = engine.Output();
            const std::vector<std::string> info = LinesStarting(out, "info string UCI_Elo");
            ASSERT_EQ(info.size(), 1u) << out;
            // Above the classic search's reach the modern one plays.
            EXPECT_EQ(info[0].find(", modern search") != std::string::npos, elo > 1850) << out;
            const long long limit = std::stoll(info[0].substr(info[0].find(": ") + 2));
            long long most = 0;
            for (const std::string& line : LinesStarting(out, "info multipv")) {
                most = std::max(most, std::stoll(line.substr(line.find(" nodes ") + 7)));
                // Without the time and the rate.
                lines[four].push_back(std::regex_replace(line, std::regex(" (time|nps) [0-9]+"), ""));
            }
            EXPECT_GT(most, 0);
            EXPECT_LT(most, limit + 2048) << out;
            const std::vector<std::string> best = LinesStarting(out, "bestmove");
            ASSERT_EQ(best.size(), 1u) << out;
            // The level's random choice differs from run to run; where it is not the move of the
            // last first line shown, one line of the move played comes last, after a full set of
            // lines. It is not the search's.
            std::vector<std::string>& seen = lines[four];
            const std::string played = "info multipv 1 ";
            if (seen.size() >= 2 && seen.back().rfind(played, 0) == 0 && seen[seen.size() - 2].rfind(played, 0) != 0 &&
                seen.back().find(" pv " + best[0].substr(9, 4)) != std::string::npos)
                seen.pop_back();
        }
        EXPECT_EQ(lines[0], lines[1]);
    }
}

}  // namespace

namespace {

// A book with 20 000 entries for the start position: the move's line lists the first of them and how
// many more there are, not all of them.
TEST(PolyglotBook, LongListingIsCut)
{
    TempDir dir;
    // Every entry the start position's key (0x463b96181691fc9c) with e2e4 (0x031c) and weight 1.
    const std::string entry("\x46\x3b\x96\x18\x16\x91\xfc\x9c\x03\x1c\x00\x01\x00\x00\x00\x00", 16);
    std::string bytes;
    for (int i = 0; i < 20000; i++)
        bytes += entry;
    dir.Write("many.bin", bytes);
    RunOptions o;
    o.cwd = dir.Path();
    o.input = "uci\nsetoption name BookFile value many.bin\nposition startpos\ngo wtime 60000 btime 60000\nquit\n";
    RunResult r = RunQuelm(o);
    ExpectCleanExit(r);
    std::string listing;
    for (int i = 0; i < 40; i++)
        listing += i == 0 ? "e4 1 0%" : ", e4 1 0%";
    const std::vector<std::string> lines = LinesStarting(r.out, "info string book move from many.bin: ");
    ASSERT_EQ(lines.size(), 1u) << r.out.substr(0, 2000);
    EXPECT_EQ(lines[0], "info string book move from many.bin: " + listing + " ... and 19960 more");
    EXPECT_EQ(LinesStarting(r.out, "bestmove"), std::vector<std::string> {"bestmove e2e4"});
}

}  // namespace
