/*
 * Tests how the main and pawn hash tables are sized, cleared, reported and kept when a new size
 * cannot be had. Each fixture test starts from tables that SetUp allocates with InitHash, then
 * calls ResizeHash and compares entry counts, table addresses and the printed text. The printed
 * size lines depend on a global notes switch, which the fixture turns on before and after each
 * test. The memory failure is provoked for real, by asking for more address space than the process
 * may have.
 */
#include <climits>
#include <cstdlib>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <gtest/gtest.h>

#include "capture.h"
#include "eval/pawns.h"
#include "io/output.h"
#include "search/hash.h"

namespace {

// Tables of the test's own, allocated as at start-up.
struct HashTables : ::testing::Test {
    TransTable transTable;
    PawnTable pawnTable;

    void SetUp() override
    {
        // Set before InitHash, since the tests compare the size lines and the switch is shared by
        // the whole process.
        SetNotesShown(true);
        // Captured only to keep the size lines out of the test's own output.
        CaptureStdout([this] { InitHash(transTable, pawnTable); });
    }
    void TearDown() override
    {
        SetNotesShown(true);
        // The tables are released by hand here, after each test, whatever size it left them with.
        transTable.Free();
        pawnTable.Free();
    }
};

struct SizeCase {
    int32_t megabytes;
    int32_t mainEntries;
    int32_t pawnEntries;
    const char* output;
};

TEST_F(HashTables, ResizeFollowsTheBudgetFormula)
{
    // The main table gets 95 percent of the budget and the pawn table 5: of 32 MB, 30.40 and 1.60.
    // The share is taken from the whole budget before rounding down to entries, so 32 MB gives
    // 1328196 entries and not 32 x 41506 = 1328192.
    const SizeCase cases[] = {
        {1, 41506, 312, "main hash:    41506 nodes = 0.95 MB\npawn hash:      312 nodes = 0.05 MB\n"},
        {32, 1328196, 9986, "main hash:  1328196 nodes = 30.40 MB\npawn hash:     9986 nodes = 1.60 MB\n"},
        {64, 2656392, 19972, "main hash:  2656392 nodes = 60.80 MB\npawn hash:    19972 nodes = 3.20 MB\n"},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.megabytes);
        // An arbitrary mark: a resize clears the entries but must leave the age alone.
        transTable.hashAge = 77;
        EXPECT_EQ(CaptureStdout([&] { ResizeHash(transTable, pawnTable, c.megabytes); }), c.output);
        EXPECT_EQ(transTable.entryCount, c.mainEntries);
        EXPECT_EQ(pawnTable.count, c.pawnEntries);
        EXPECT_EQ(transTable.hashAge, 77);
        EXPECT_EQ(pawnTable.entries[0].key, 1u);
        // The results are gathered in one flag, so a table of millions of entries left uncleared
        // gives one failure and not millions.
        bool zero = true;
        for (int32_t i = 0; i < transTable.entryCount; i++) {
            const HashEntry& e = transTable.entries[i];
            zero = zero && e.lock == 0 && e.move == 0 && e.depth == 0 && e.score == 0 && e.bound == 0;
        }
        // Starts at 1 because slot 0 holds the key 1, checked above, and is not zero.
        for (int32_t i = 1; i < pawnTable.count; i++)
            zero = zero && pawnTable.entries[i].key == 0 && pawnTable.entries[i].score == 0;
        EXPECT_TRUE(zero);
    }
}

TEST_F(HashTables, StartUpAllocationIsTheBuiltInSize)
{
    // This is a second InitHash over the tables from SetUp; its sizes are those of a 32 MB budget.
    EXPECT_EQ(CaptureStdout([this] { InitHash(transTable, pawnTable); }),
        "main hash:  1328196 nodes = 30.40 MB\npawn hash:     9986 nodes = 1.60 MB\n");
    EXPECT_EQ(transTable.entryCount, DEFAULT_HASH_ENTRIES);
    EXPECT_EQ(pawnTable.count, DEFAULT_PAWN_ENTRIES);
    EXPECT_EQ(pawnTable.entries[0].key, 1u);
}

TEST_F(HashTables, NoSizesWhenNotesAreOff)
{
    SetNotesShown(false);
    EXPECT_EQ(CaptureStdout([this] { InitHash(transTable, pawnTable); }), "");
    EXPECT_EQ(CaptureStdout([this] { ResizeHash(transTable, pawnTable, 2); }), "");
    // The resize still took place; only its report was left out.
    EXPECT_EQ(transTable.entryCount, MainEntriesFor(2));
}

// A refused size says so in one line, in either mode, and keeps the tables as they were.
TEST_F(HashTables, OutOfRangeBudgetsAreRefused)
{
    const std::pair<int32_t, const char*> cases[] = {
        {0, "hash: 0 MB is below the minimum of 1 MB, tables unchanged\n"},
        {-5, "hash: -5 MB is below the minimum of 1 MB, tables unchanged\n"},
        {INT32_MIN, "hash: -2147483648 MB is below the minimum of 1 MB, tables unchanged\n"},
        {51739, "hash: 51739 MB is above the maximum of 51738 MB, tables unchanged\n"},
        {INT32_MAX, "hash: 2147483647 MB is above the maximum of 51738 MB, tables unchanged\n"},
    };
    // A size other than the start-up one, so that tables put back to their default would not pass
    // for unchanged.
    ResizeHash(transTable, pawnTable, 1);
    // Comparing addresses as well as counts also catches a table that was allocated anew at the
    // same size.
    const HashEntry* entries = transTable.entries;
    const PawnEntry* pawns = pawnTable.entries;
    for (int mode : {0, 1}) {
        SetNotesShown(mode == 0);
        for (const auto& [megabytes, message] : cases) {
            SCOPED_TRACE(megabytes);
            EXPECT_EQ(CaptureStdout([&] { ResizeHash(transTable, pawnTable, megabytes); }), message);
            EXPECT_EQ(transTable.entries, entries);
            EXPECT_EQ(transTable.entryCount, 41506);
            EXPECT_EQ(pawnTable.entries, pawns);
            EXPECT_EQ(pawnTable.count, 312);
        }
    }
}

// The largest accepted budget is the last whose entry count fits the signed 32-bit count.
TEST(HashSizing, MaximumIsTheLastBudgetThatFitsThirtyTwoBits)
{
    // A megabyte holds about 41506 main entries. 51738 MB gives about 2147444000, just under the
    // limit of 2147483647, and one more megabyte goes past it. The second check can only hold if
    // the function returns a type wider than 32 bits.
    EXPECT_LE(MainEntriesFor(MAX_HASH_MEGABYTES), INT32_MAX);
    EXPECT_GT(MainEntriesFor(MAX_HASH_MEGABYTES + 1), INT32_MAX);
}

#if defined(_WIN32) && !defined(_WIN64)
// A 32-bit Windows program has 2 GB of address space: 2048 MB cannot be had, a small table can.
TEST_F(HashTables, FailedAllocationKeepsTheOldTables)
{
    ResizeHash(transTable, pawnTable, 1);
    const HashEntry* entries = transTable.entries;
    EXPECT_EQ(CaptureStdout([this] { ResizeHash(transTable, pawnTable, 2048); }),
        "hash: not enough memory for 2048 MB, tables unchanged\n");
    EXPECT_EQ(transTable.entries, entries);
    EXPECT_EQ(transTable.entryCount, 41506);
    EXPECT_EQ(CaptureStdout([this] { ResizeHash(transTable, pawnTable, 2); }),
        "main hash:    83012 nodes = 1.90 MB\npawn hash:      624 nodes = 0.10 MB\n");
    EXPECT_EQ(transTable.entryCount, 83012);
}
#else
TEST_F(HashTables, FailedAllocationKeepsTheOldTables)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
#elif defined(_WIN32)
    GTEST_SKIP() << "a 64-bit Windows process has no address-space limit to set";
#else
    ResizeHash(transTable, pawnTable, 1);
    const HashEntry* entries = transTable.entries;
    rlimit saved;
    getrlimit(RLIMIT_AS, &saved);
    // Room for what the process has now plus a little, far from the 2 GB asked for.
    long pages = 0;
    // The first number in statm is the total size of the process in pages.
    if (FILE* f = fopen("/proc/self/statm", "r")) {
        if (fscanf(f, "%ld", &pages) != 1)
            pages = 0;
        fclose(f);
    }
    // Without a page count the limit would be just 256 MB, whatever the process already uses.
    ASSERT_GT(pages, 0);
    rlimit limit = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards. The 256 MB on
    // top are far too little for the 2048 MB table and ample for the 2 MB one.
    limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    std::string failed = CaptureStdout([this] { ResizeHash(transTable, pawnTable, 2048); });
    // Results are only stored while the limit holds and are checked once it is lifted, so a
    // failing check cannot leave the later tests short of memory.
    const HashEntry* afterFailure = transTable.entries;
    int32_t countAfterFailure = transTable.entryCount;
    std::string small = CaptureStdout([this] { ResizeHash(transTable, pawnTable, 2); });
    setrlimit(RLIMIT_AS, &saved);

    EXPECT_EQ(failed, "hash: not enough memory for 2048 MB, tables unchanged\n");
    EXPECT_EQ(afterFailure, entries);
    EXPECT_EQ(countAfterFailure, 41506);
    // The limit still allows a small table: the engine goes on with usable tables.
    EXPECT_EQ(small, "main hash:    83012 nodes = 1.90 MB\npawn hash:      624 nodes = 0.10 MB\n");
    EXPECT_NE(transTable.entries, entries);
    EXPECT_EQ(transTable.entryCount, 83012);
#endif
}
#endif

}  // namespace
