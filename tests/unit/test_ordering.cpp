/*
 * Checks the order in which the search tries moves and the way its transposition table adjusts,
 * returns and replaces entries. The ordering tests plant keys, history or killers directly in a
 * list or in the fixture's worker, run one step and read the resulting numbers. The table tests
 * store through StoreHash at one ply and probe at another, some also reading the raw slot to
 * separate what is kept from what a probe hands back.
 */
#include "frontend/commands.h"
#include "search_fixture.h"

namespace {

TEST_F(SearchTest, PickNextTakesTheFirstOfEqualKeys)
{
    MoveList list;
    const int keys[] = {0, 5, 0, 0};
    for (int i = 0; i < 4; i++) {
        list.Add(Move(i + 1));
        list.Score(i) = keys[i];
    }
    // PickNext must be called with rising i: each call chooses among slots i onwards. Key 5 brings
    // move 2 out first; the three zeros then follow in list order, which needs a strict
    // comparison.
    std::vector<Move> order;
    for (int i = 0; i < 4; i++)
        order.push_back(PickNext(list, i));
    EXPECT_EQ(order, (std::vector<Move>{2, 1, 3, 4}));
}

TEST_F(SearchTest, KeysRankHashMoveCapturesKillerHistory)
{
    Position& pos = FreshPosition("4k3/1P6/8/3p4/4P3/8/8/4K1N1 w - - 0 1");
    MoveList list;
    GenAllMoves(pos, list);
    auto find = [&](const char* text) { return TextToMove(text, pos); };
    const Move promote = find("b7b8q"), capture = find("e4d5"), killer = find("g1f3"), quiet = find("g1h3");
    const Move hash = find("e1d2");
    // History is indexed by moving piece and target square, so g1h3 should receive exactly 77; it
    // must be planted before ScoreMoves reads it.
    worker->history[WKNIGHT][H3] = 77;
    worker->ScoreMoves(list, pos, hash, killer);
    auto key = [&](Move m) {
        for (int i = 0; i < list.Size(); i++)
            if (list.Move(i) == m)
                return list.Score(i);
        // -1 marks a move missing from the list, distinct from the 0 of a quiet move without
        // history.
        return -1;
    };
    EXPECT_EQ(key(hash), HASH_MOVE_KEY);
    EXPECT_EQ(key(promote), 41100);  // gain 1200 - 100, nothing recaptures on b8
    EXPECT_EQ(key(capture), 40100);  // a pawn won, nothing recaptures
    EXPECT_EQ(key(killer), KILLER_KEY);
    EXPECT_EQ(key(quiet), 77);
}

TEST_F(SearchTest, HistoryIsHalvedPastItsLimitAndKillersAreQuietMoves)
{
    const Move quiet = MakeMoveWord(G1, F3, WKNIGHT);
    SearchWorker& w = *worker;
    w.history[WKNIGHT][F3] = 8150;
    w.history[WPAWN][E4] = 9;
    w.history[14][0] = 9;
    w.UpdateHistory(quiet, 9);
    // Consistent with 8150 + 9 * 9 = 8231, halved with the fraction dropped. Passing the limit
    // halves other entries too, so 9 becomes 4 below.
    EXPECT_EQ(w.history[WKNIGHT][F3], 4115);
    EXPECT_EQ(w.history[WPAWN][E4], 4);
    EXPECT_EQ(w.history[14][0], 9);  // the unused last row is left alone

    w.UpdateHistory(MakeMoveWord(E4, D5, WPAWN, BPAWN), 9);
    EXPECT_EQ(w.history[WPAWN][D5], 0);
    w.UpdateKiller(MakeMoveWord(E4, D5, WPAWN, BPAWN), 3);
    w.UpdateKiller(MakeMoveWord(B7, B8, WPAWN, NOPIECE, WQUEEN), 3);
    // Neither the capture nor the promotion without capture may take the killer slot.
    EXPECT_EQ(w.killers[3], 0u);
    w.UpdateKiller(quiet, 3);
    EXPECT_EQ(w.killers[3], quiet);
    w.ClearHistory();
    EXPECT_EQ(w.killers[3], 0u);
    EXPECT_EQ(w.history[WKNIGHT][F3], 0);
}

TEST_F(SearchTest, TableKeepsMateDistancesRelativeToTheStoringNode)
{
    Position& pos = FreshPosition();
    TransTable& table = tables->transTable;
    const HashEntry& slot = table.entries[pos.Key() % uint64_t(table.entryCount)];
    StoreHash(table, pos, 0, 5, 32757, BOUND_EXACT, 0, 4);
    // Stored at ply 4, the mate score becomes 32757 + 4 = 32761; probing at ply 2 gives 32761 - 2
    // = 32759. Negative scores mirror this.
    EXPECT_EQ(slot.score, 32761);
    ProbeResult r = ProbeHash(table, pos, 5, 2, -100, 100);
    EXPECT_TRUE(r.cutoff);
    EXPECT_EQ(r.score, 32759);
    StoreHash(table, pos, 0, 5, -32757, BOUND_EXACT, 0, 4);
    EXPECT_EQ(slot.score, -32761);
    EXPECT_EQ(ProbeHash(table, pos, 5, 2, -100, 100).score, -32759);
    // These scores are still ordinary, so no ply is added or subtracted.
    for (int s : {32717, -32717}) {
        StoreHash(table, pos, 0, 5, s, BOUND_EXACT, 0, 4);
        EXPECT_EQ(slot.score, s);
        EXPECT_EQ(ProbeHash(table, pos, 5, 2, -100, 100).score, s);
    }
}

// One stored bound probed with one window; score is compared only when cutoff is true. An upper
// bound of -500 cuts at alpha -400 and returns alpha, not -500; a lower bound of 500 cuts at beta
// 400 and returns beta.
struct BoundCase {
    uint8_t bound;
    int stored, alpha, beta;
    bool cutoff;
    int score;
};

TEST_F(SearchTest, TableBoundsCutOnlyOutsideTheMateRange)
{
    const BoundCase cases[] = {
        {BOUND_UPPER, -500, -400, -399, true, -400},
        {BOUND_UPPER, -500, -32717, -32716, false, 0},
        {BOUND_UPPER, -300, -400, -399, false, 0},
        {BOUND_LOWER, 500, 399, 400, true, 400},
        {BOUND_LOWER, 500, 32716, 32717, false, 0},
        {BOUND_LOWER, 300, 399, 400, false, 0},
        {BOUND_EXACT, 123, -50000, 50000, true, 123},
    };
    Position& pos = FreshPosition();
    TransTable& table = tables->transTable;
    for (const BoundCase& c : cases) {
        StoreHash(table, pos, 77, 4, c.stored, c.bound, 3, 0);
        ProbeResult r = ProbeHash(table, pos, 4, 0, c.alpha, c.beta);
        EXPECT_EQ(r.cutoff, c.cutoff) << int(c.bound) << " " << c.stored;
        if (c.cutoff) {
            EXPECT_EQ(r.score, c.score);
        }
        // The move comes back even without a cutoff, so it can still serve for ordering.
        EXPECT_EQ(r.move, 77u);
        EXPECT_EQ(r.flags, 3);
        // Too shallow for a cutoff, but the move and flags still count.
        ProbeResult shallow = ProbeHash(table, pos, 5, 0, c.alpha, c.beta);
        EXPECT_FALSE(shallow.cutoff);
        EXPECT_EQ(shallow.move, 77u);
    }
}

TEST_F(SearchTest, TableReplacesByAgeAndDepth)
{
    Position& pos = FreshPosition();
    TransTable& table = tables->transTable;
    const HashEntry& slot = table.entries[pos.Key() % uint64_t(table.entryCount)];
    table.hashAge = 9;
    StoreHash(table, pos, 1, 5, 10, BOUND_EXACT, 0, 0);
    StoreHash(table, pos, 2, 3, 20, BOUND_EXACT, 0, 0);
    EXPECT_EQ(slot.move, 1u);  // shallower, same search: kept
    StoreHash(table, pos, 3, 5, 30, BOUND_EXACT, 0, 0);
    EXPECT_EQ(slot.move, 3u);  // as deep replaces
    // Raising the age lets a depth 1 entry displace the depth 5 one.
    table.hashAge = 10;
    StoreHash(table, pos, 4, 1, 40, BOUND_EXACT, 0, 0);
    EXPECT_EQ(slot.move, 4u);  // an older search's entry goes
    table.Forget();
    EXPECT_EQ(ProbeHashMove(table, pos).move, 0u);
}

}  // namespace
