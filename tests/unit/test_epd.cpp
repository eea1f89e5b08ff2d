/*
 * Tests how EPD lines are split, how lines come out of a file, and what running a test file leaves
 * behind. The splitting test works on plain strings, while the other two write a scratch file and
 * read it through InputFile. The runner test also changes the clock in the global engine object
 * and puts it back at the end.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/files.h"
#include "io/input.h"
#include "scratch.h"
#include "search_fixture.h"
#include "tools/epd.h"

namespace {

using Texts = std::vector<std::string>;

// Only the position fields and the operands of "bm" and "am" count; quotes hide what they hold.
TEST(Epd, LineParts)
{
    // An operation without operands still counts as present: "bm;" sets hasBm and leaves bm empty.
    // Two numbers after the en passant field stay in the FEN, as in "12 40". A missing field, a
    // side other than w or b, castling letters like KX, the square e4 or only seven ranks refuse
    // the whole line.
    const struct {
        const char* line;
        bool position;
        const char* fen;
        bool hasBm, hasAm;
        Texts bm, am;
    } cases[] = {
        {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; id \"WAC.001\";", true,
            "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - -", true, false, {"Qg6"}, {}},
        {"8/8/8/8/8/8/8/K6k b - e3 bm Kg2 Kh2;am Kg1", true, "8/8/8/8/8/8/8/K6k b - e3", true, true, {"Kg2", "Kh2"},
            {"Kg1"}},
        {"8/8/8/8/8/8/8/K6k w - - 12 40 bm Kb2;", true, "8/8/8/8/8/8/8/K6k w - - 12 40", true, false, {"Kb2"}, {}},
        {"8/8/8/8/8/8/8/K6k w - -\tc0 \"am Kb1; bm Ka2\"; id \"Hamburg\"; xbm Kb2; bmx Ka2;", true,
            "8/8/8/8/8/8/8/K6k w - -", false, false, {}, {}},
        {"8/8/8/8/8/8/8/K6k w - - bm;", true, "8/8/8/8/8/8/8/K6k w - -", true, false, {}, {}},
        {"8/8/8/8/8/8/8/K6k w KQkq -", true, "8/8/8/8/8/8/8/K6k w KQkq -", false, false, {}, {}},
        {"8/8/8/8/8/8/8/K6k w - bm Kb2;", false, "", false, false, {}, {}},
        {"8/8/8/8/8/8/8/K6k x - - bm Kb2;", false, "", false, false, {}, {}},
        {"8/8/8/8/8/8/8/K6k w KX - bm Kb2;", false, "", false, false, {}, {}},
        {"8/8/8/8/8/8/8/K6k w - e4 bm Kb2;", false, "", false, false, {}, {}},
        {"8/8/8/8/8/8/K6k w - - bm Kb2;", false, "", false, false, {}, {}},
        {"", false, "", false, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EpdRecord r;
        ASSERT_EQ(ParseEpd(c.line, r), c.position);
        if (!c.position)
            continue;
        EXPECT_EQ(r.fen, c.fen);
        EXPECT_EQ(r.hasBm, c.hasBm);
        EXPECT_EQ(r.hasAm, c.hasAm);
        EXPECT_EQ(r.bm, c.bm);
        EXPECT_EQ(r.am, c.am);
    }
}

TEST(Epd, WholeLinesWithoutTheirEnds)
{
    const std::string longLine(70000, 'x');
    ScratchDir dir;
    InputFile f;
    ASSERT_TRUE(f.Open(dir.Write("lines.txt", "a\r\n\r\n" + longLine + "\nb\r\rc\r"), ANY_SIZE));
    Texts lines;
    for (std::string line; f.ReadLine(line);)
        lines.push_back(line);
    // The carriage return at a line's end goes, even on the last line, which has no newline; the
    // two inside "b\r\rc" stay.
    EXPECT_EQ(lines, (Texts {"a", "", longLine, "b\r\rc"}));
}

// The runner leaves the game position, its history and the front end's time settings as they were.
TEST(Epd, RunnerRestoresPositionAndLimits)
{
    StartUpTables tables;
    SearchWorker worker(tables.transTable, tables.pawnTable);
    static Position game;
    game.SetInitial();
    ASSERT_TRUE(PlayMoves(game, {"e4", "e5", "Nf3"}));
    const std::string before = FenOf(game);
    const SearchLimits saved = engine.clock;
    // Four different values, so that a swapped or defaulted field shows up below.
    engine.clock.time = {1234, 5678, 90};
    engine.clock.fixedMargin = 17;

    ScratchDir dir;
    InputFile f;
    // Mate in one, found at every depth: the runner leaves it after three iterations.
    ASSERT_TRUE(f.Open(dir.Write("mate.epd", "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#;\n"), EPD_FILE_MAX_BYTES));
    const std::string out = CaptureStdout([&] { RunEpdTest(worker, game, f, 100, 3); });
    EXPECT_NE(out.find("Score: 1 / 1\n"), std::string::npos) << out;
    EXPECT_EQ(FenOf(game), before);
    // One undo entry for each half-move played above; the FEN alone would not show a lost history.
    EXPECT_EQ(game.UndoCount(), 3);
    EXPECT_EQ(engine.clock.time.softLimit, 1234);
    EXPECT_EQ(engine.clock.time.hardLimit, 5678);
    EXPECT_EQ(engine.clock.time.increment, 90);
    EXPECT_EQ(engine.clock.fixedMargin, 17);
    // The engine object is global, so later tests in this process would otherwise inherit these
    // limits.
    engine.clock = saved;
}

}  // namespace
