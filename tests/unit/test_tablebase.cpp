#include "search/tablebase.h"

#include "search_fixture.h"

namespace {

const std::string TABLES = QUELM_TEST_DATA "/syzygy";

// Loading reports what was found, and a build without the library says it has none; an empty path
// ends probing, and a path after it loads the tables again.
TEST(Tablebase, LoadingReports)
{
    EnsureChessTables();
    Tablebases tables;
    SetInfoPrefix("info string ");
    const std::string out = CaptureStdout([&] { SetTablebasePath(tables, TABLES); });
    SetInfoPrefix("");
    if (TablebasesAvailable()) {
        EXPECT_EQ(out, "info string Syzygy tablebases: 35 tables, up to 4 pieces\n");
        EXPECT_EQ(tables.Cardinality(), 4);
    } else {
        EXPECT_EQ(out, "info string Syzygy tablebases are not available in this build\n");
        EXPECT_EQ(tables.Cardinality(), 0);
    }
    EXPECT_EQ(CaptureStdout([&] { SetTablebasePath(tables, ""); }), "Syzygy path empty: no tablebases\n");
    EXPECT_EQ(tables.Cardinality(), 0);
    // The tables again after none, and a probe with them.
    CaptureStdout([&] { SetTablebasePath(tables, TABLES); });
    Position pos;
    pos.SetFEN("8/8/8/4k3/8/8/8/R3K3 b - - 0 1");
    int wdl = 0;
    EXPECT_EQ(ProbeWdl(pos, wdl), TablebasesAvailable());
    if (TablebasesAvailable()) {
        EXPECT_EQ(wdl, -2);
    }
}

// Five pieces, so the root is not in the tables: Qxd2 or Kxd2 leaves KQ v KP, won. The search
// probes the position after the capture at ply 1, scores it exactly and keeps it in the table.
struct ProbeCase {
    const char* name;
    bool withTables;
    int probeLimit;
    bool probed;
};

TEST_F(SearchTest, CaptureIntoTheTablesScoresTheWin)
{
    if (!TablebasesAvailable())
        GTEST_SKIP() << "this build has no tablebases";
    static Tablebases loaded;
    if (loaded.largest == 0)
        CaptureStdout([&] { SetTablebasePath(loaded, TABLES); });
    const ProbeCase cases[] = {
        {"with the tables", true, TB_PROBE_LIMIT_MAX, true},
        {"without tables", false, TB_PROBE_LIMIT_MAX, false},
        {"probe limit below the pieces", true, 3, false},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        loaded.probeLimit = c.probeLimit;
        worker->tablebases = c.withTables ? &loaded : nullptr;
        Position pos;
        pos.SetFEN("4k3/p7/8/8/8/8/3r4/3QK3 w - - 0 1");
        SearchLimits limits;
        limits.SetInfinite();
        worker->Begin(ModeThink, limits, pos);
        const int score = worker->SearchRoot(worker->root, -INFINITE_SCORE, INFINITE_SCORE, 2);
        Position after;
        after.SetFEN("4k3/p7/8/8/8/8/3Q4/4K3 b - - 0 1");
        const ProbeResult stored =
            ProbeHash(worker->transTable, after, MAX_SEARCH_DEPTH, 1, -INFINITE_SCORE, INFINITE_SCORE);
        if (c.probed) {
            EXPECT_EQ(score, TB_WIN_SCORE - 1);
            EXPECT_GT(worker->tbHits, 0);
            EXPECT_TRUE(stored.cutoff);
            EXPECT_EQ(stored.score, 1 - TB_WIN_SCORE);
        } else {
            EXPECT_LT(score, 3000);
            EXPECT_FALSE(stored.cutoff);
            if (!c.withTables) {
                EXPECT_EQ(worker->tbHits, 0);
            }
        }
    }
    loaded.probeLimit = TB_PROBE_LIMIT_MAX;
}

}  // namespace
