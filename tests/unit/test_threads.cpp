#include <cstring>

#include "search/threads.h"
#include "search_fixture.h"

namespace {

// An entry whose words come from two stores into its slot is not found, in any mixture; each store
// alone reads back whole.
TEST_F(SearchTest, TableEntryTornBetweenTwoStoresIsNotFound)
{
    Position& pos = FreshPosition();
    TransTable& table = tables->transTable;
    HashEntry& slot = table.entries[pos.Key() % uint64_t(table.entryCount)];
    StoreHash(table, pos, 11, 5, 100, BOUND_EXACT, 1, 0);
    const HashEntry first = slot;
    table.hashAge++;
    StoreHash(table, pos, 22, 7, 300, BOUND_LOWER, 2, 0);
    const HashEntry second = slot;
    for (int mix = 0; mix < 8; mix++) {
        SCOPED_TRACE(mix);
        for (int w = 0; w < 3; w++)
            slot.words[w] = (mix >> w & 1) != 0 ? second.words[w] : first.words[w];
        const ProbeResult r = ProbeHash(table, pos, 1, 0, -50, 50);
        if (mix == 0 || mix == 7) {
            EXPECT_EQ(r.move, mix == 0 ? 11u : 22u);
            EXPECT_EQ(r.flags, mix == 0 ? 1 : 2);
            EXPECT_TRUE(r.cutoff);
            EXPECT_EQ(r.score, mix == 0 ? 100 : 50);
        } else {
            EXPECT_EQ(r.move, 0u);
            EXPECT_EQ(r.flags, 0);
            EXPECT_FALSE(r.cutoff);
            EXPECT_EQ(ProbeHashMove(table, pos).move, 0u);
        }
    }
}

// A cleared entry keeps its check: a key whose low 32 bits are 0 still reads it, as an all-zero
// slot is read as depth 0, no move and no bound.
TEST_F(SearchTest, ClearingTheTableTouchesOnlyTheLock)
{
    Position& pos = FreshPosition();
    TransTable& table = tables->transTable;
    HashEntry& slot = table.entries[pos.Key() % uint64_t(table.entryCount)];
    StoreHash(table, pos, 33, 4, 70, BOUND_UPPER, 2, 0);
    table.Forget();
    EXPECT_EQ(ProbeHashMove(table, pos).move, 0u);
    slot.lock = uint32_t(pos.Key());
    EXPECT_EQ(ProbeHashMove(table, pos).move, 33u);
    EXPECT_EQ(ProbeHash(table, pos, 4, 0, 80, 81).score, 80);
}

struct ParallelSearch : SearchTest {};

// Four threads over one table: the move of a clear position, the helpers' nodes in the count, and
// every search after the first starts and ends them again. A search the table settles at once may
// end before a helper has woken, so only the long one must have helper nodes.
TEST_F(ParallelSearch, FourThreadsPlayTheMoveAndCountEveryThread)
{
    SearchThreads threads;
    ASSERT_EQ(threads.Resize(4, tables->transTable), 4);
    worker->helpers = &threads;
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        Position& pos = FreshPosition("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
        const std::string out = ThinkOutput(pos, 20);
        EXPECT_NE(out.find("\nmove d1d8\n"), std::string::npos) << out;
        EXPECT_EQ(worker->NodeCount(), worker->nodes + worker->qnodes + threads.Nodes());
    }
    Position& pos = FreshPosition("r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8");
    const std::string out = ThinkOutput(pos, 8);
    EXPECT_NE(out.find("\nmove "), std::string::npos) << out;
    EXPECT_GT(threads.Nodes(), 0);
    EXPECT_EQ(worker->NodeCount(), worker->nodes + worker->qnodes + threads.Nodes());
    EXPECT_EQ(threads.Resize(2, tables->transTable), 2);
    EXPECT_NE(ThinkOutput(pos, 6).find("\nmove "), std::string::npos);
    worker->helpers = nullptr;
}

}  // namespace
