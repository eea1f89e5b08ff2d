#include <climits>
#include <cstdint>

#include <gtest/gtest.h>

#include "capture.h"
#include "chess_fixture.h"
#include "frontend/commands.h"
#include "frontend/game.h"
#include "io/output.h"
#include "search/search.h"

namespace {

// The budget from a clock reading: the ordinary figures, the move overhead near the end of the clock,
// and the clamps of huge and negative clocks. An overhead of 0 gives the budget without one.
TEST(TimeBudget, FromTheClock)
{
    constexpr int32_t O = DEFAULT_MOVE_OVERHEAD;
    const struct {
        int64_t clock, increment;
        int32_t overhead, soft, hard;
    } cases[] = {
        {30000, 0, O, 1000, 2000},
        {300000, 0, O, 10000, 20000},
        {30000, 2000, O, 3000, 4000},
        {300000, 2000, O, 12000, 22000},
        {4000, 2000, O, 133, 266},  // nearly out: the increment is not spent
        {1000, 2000, O, 33, 66},
        {1000, 20, O, 53, 86},
        // Never past the clock less a reserve, never negative, never beyond what fits.
        {100, 0, 0, 3, 6},
        {0, 0, O, 0, 0},
        {-5000, 0, O, 0, 0},
        {-5000, 1000, O, 0, 0},
        {INT64_MAX, 0, O, INT32_MAX, INT32_MAX},
        {5000000000, 0, O, 166666666, 333333332},
        {200, 90, 0, 96, 102},
        {40, 10, 0, 11, 12},
        // The overhead stays on the clock, and the increment builds it up again above it.
        {200, 90, O, 6, 12},
        {150, 20, O, 5, 10},
        {250, 20, O, 8, 16},
        {260, 20, O, 28, 36},
        {100, 0, O, 0, 0},
        {40, 10, O, 0, 0},
        {400, 0, 380, 13, 20},
        {400, 10, MAX_MOVE_OVERHEAD, 0, 0},
    };
    for (const auto& c : cases) {
        SearchLimits limits;
        limits.time.increment = int32_t(c.increment);
        limits.moveOverhead = c.overhead;
        limits.SetTimeBudget(c.clock);
        EXPECT_EQ(limits.time.softLimit, c.soft) << c.clock << " + " << c.increment << " overhead " << c.overhead;
        EXPECT_EQ(limits.time.hardLimit, c.hard) << c.clock << " + " << c.increment << " overhead " << c.overhead;
        EXPECT_EQ(limits.HardStop(), c.hard);
        EXPECT_LE(limits.time.hardLimit, c.clock < 0 ? 0 : c.clock);
        EXPECT_TRUE(limits.clockBudget);
    }
}

// A clock at zero or below lives on its increment: at most the increment less the overhead, and no
// iteration begun after half of it; with no more than the overhead to spend, nothing.
TEST(TimeBudget, FromTheIncrementAlone)
{
    constexpr int32_t O = DEFAULT_MOVE_OVERHEAD;
    const struct {
        int32_t increment, overhead, soft, hard;
    } cases[] = {
        {1000, O, 450, 900},
        {1000, 0, 500, 1000},
        {60000, O, 29950, 59900},
        {101, O, 0, 1},
        {100, O, 0, 0},
        {0, O, 0, 0},
        {INT32_MAX, 0, INT32_MAX / 2, INT32_MAX},
        {3000, MAX_MOVE_OVERHEAD, 0, 0},
    };
    for (const auto& c : cases) {
        SearchLimits limits;
        limits.SetFixedTime(5000);
        limits.time.increment = c.increment;
        limits.moveOverhead = c.overhead;
        limits.SetIncrementBudget();
        EXPECT_EQ(limits.time.softLimit, c.soft) << c.increment << " overhead " << c.overhead;
        EXPECT_EQ(limits.time.hardLimit, c.hard) << c.increment << " overhead " << c.overhead;
        EXPECT_EQ(limits.HardStop(), c.hard);
        EXPECT_TRUE(limits.clockBudget);
    }
}

// A fixed time per move ends a little early, so that the move is out within the allowance.
TEST(TimeBudget, FixedTimeEndsEarly)
{
    const struct {
        int64_t ms;
        int32_t limit;
        int64_t stop;
    } cases[] = {
        {1000, 1000, 980},
        {100, 100, 90},
        {5, 5, 5},
        {0, 0, 0},
        {-1, 0, 0},
        {INT64_MAX, INT32_MAX, int64_t(INT32_MAX) - 20},
    };
    SearchLimits limits;
    for (const auto& c : cases) {
        limits.SetFixedTime(c.ms);
        EXPECT_EQ(limits.time.softLimit, c.limit) << c.ms;
        EXPECT_EQ(limits.time.hardLimit, c.limit) << c.ms;
        EXPECT_EQ(limits.HardStop(), c.stop) << c.ms;
    }
    // "st" gives seconds: fractions, rubbish, negative and absurd values.
    const std::pair<const char*, int32_t> typed[] = {
        {"2.5", 2500}, {"0.0015", 1}, {"x", 0}, {"-3", 0}, {"1e30", INT32_MAX}, {"nan", 0},
    };
    for (const auto& [text, limit] : typed) {
        limits.SetFixedTime(SecondsToMilliseconds(text));
        EXPECT_EQ(limits.time.hardLimit, limit) << text;
    }
    limits.infinite = true;
    EXPECT_EQ(limits.HardStop(), INT64_MAX);
}

// The plan of a "go" from its words and the clock settings the time commands left: the increment
// a clock word is planned with (the previous line's unless this one gave it first), the empty clock
// living on this line's increment, fixed limits for this search alone, and pondering. For a ponder
// search soft and hard are those in force from the hit.
TEST(GoPlan, FromTheRequestAndTheClockSettings)
{
    constexpr int32_t I = INFINITE_TIME;
    const struct {
        const char* what;
        int32_t storedIncrement;
        GoRequest go;
        int32_t soft, hard, increment;
        bool clockBudget = true;
        int maxDepth = MAX_SEARCH_DEPTH;
        int64_t nodeLimit = 0;
        bool infinite = false, ponder = false;
    } cases[] = {
        {"a clock alone drops the old increment", 3000, {.time = 30000, .hasTime = true}, 1000, 2000, 0},
        {"an increment after the clock: planned with the old one", 0,
            {.time = 30000, .hasTime = true, .increment = 2000, .hasIncrement = true}, 1000, 2000, 2000},
        {"the old one is the previous go's", 2000,
            {.time = 30000, .hasTime = true, .increment = 2000, .hasIncrement = true}, 3000, 4000, 2000},
        {"an increment before the clock: planned with it", 0,
            {.time = 30000,
                .hasTime = true,
                .increment = 2000,
                .hasIncrement = true,
                .incrementBeforeTime = 2000,
                .hasIncrementBeforeTime = true},
            3000, 4000, 2000},
        {"an empty clock spends this line's increment", 0,
            {.time = 0, .hasTime = true, .increment = 1000, .hasIncrement = true}, 450, 900, 1000},
        {"no more increment than overhead: nothing", 0,
            {.time = -50, .hasTime = true, .increment = 50, .hasIncrement = true}, 0, 0, 50},
        {"movetime, the settings kept", 3000, {.moveTime = 500, .hasMoveTime = true}, 500, 500, 3000, false},
        {"a negative movetime", 0, {.moveTime = -5, .hasMoveTime = true}, 0, 0, 0, false},
        {"a depth alone", 0, {.depth = 5, .hasDepth = true}, INT32_MAX, INT32_MAX, 0, false, 5},
        {"a depth below 1", 0, {.depth = 0, .hasDepth = true}, INT32_MAX, INT32_MAX, 0, false, 1},
        {"a depth past the deepest", 0, {.depth = 1000, .hasDepth = true}, INT32_MAX, INT32_MAX, 0, false,
            MAX_SEARCH_DEPTH},
        {"a depth beside a clock", 0, {.time = 30000, .hasTime = true, .depth = 4, .hasDepth = true}, 1000, 2000, 0,
            true, 4},
        {"nodes below 1", 0, {.nodes = 0, .hasNodes = true}, INT32_MAX, INT32_MAX, 0, false, MAX_SEARCH_DEPTH, 1},
        {"infinite", 0, {.infinite = true}, I, I, 0, false, MAX_SEARCH_DEPTH, 0, true},
        {"ponder on a clock", 0, {.time = 30000, .hasTime = true, .ponder = true}, 1000, 2000, 0, true,
            MAX_SEARCH_DEPTH, 0, false, true},
        {"ponder with infinite is an analysis", 0, {.infinite = true, .ponder = true}, I, I, 0, false, MAX_SEARCH_DEPTH,
            0, true},
        {"xboard's go: the settings as they are", 3000, {}, 2000, 2000, 3000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SearchLimits clock;
        clock.time.increment = c.storedIncrement;
        const GoPlan plan = PlanGo(clock, c.go);
        const SearchLimits& limits = c.ponder ? plan.hitLimits : plan.limits;
        EXPECT_EQ(limits.time.softLimit, c.soft);
        EXPECT_EQ(limits.time.hardLimit, c.hard);
        EXPECT_EQ(limits.clockBudget, c.clockBudget);
        EXPECT_EQ(limits.maxDepth, c.maxDepth);
        EXPECT_EQ(limits.nodeLimit, c.nodeLimit);
        EXPECT_EQ(limits.infinite, c.infinite);
        EXPECT_EQ(clock.time.increment, c.increment);
        EXPECT_EQ(plan.ponder, c.ponder);
        if (c.ponder) {
            EXPECT_TRUE(plan.limits.infinite);
            EXPECT_EQ(plan.limits.time.hardLimit, I);
        }
        // The clock words stay in the settings for the next line; the fixed limits do not.
        if (c.go.hasTime)
            EXPECT_EQ(clock.time.hardLimit, c.hard);
        else
            EXPECT_EQ(clock.time.hardLimit, 2000);
    }
}

// Only the clock word of the side to move, with its value and before "infinite", stands for a new
// game's clock without increment; an increment word after it sets the increment.
TEST(GoWords, WhichClockWordsResetTheIncrement)
{
    EnsureChessTables();
    const struct {
        const char* line;
        int32_t increment;
    } cases[] = {
        {"go btime 5000", 0},
        {"go btime 5000 binc 20", 20},
        {"go wtime 5000", 3000},  // the other side's clock
        {"go btime", 3000},  // no value
        {"go depth 1 btime", 3000},
        {"go infinite btime 5000", 3000},  // nothing after "infinite" counts
    };
    // Black is mated: every search ends at once.
    ASSERT_TRUE(engine.game.SetFEN("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"));
    const SearchLimits saved = engine.clock;
    // "go infinite" holds its null move until the front end says "stop".
    StdinPipe in;
    in.Send("stop\n");
    engine.protocol = Protocol::Uci;
    SetUciOutput(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        engine.clock.time.increment = 3000;
        std::string line = c.line;
        CaptureStdout([&] { RunCommand(line.data()); });
        EXPECT_EQ(engine.clock.time.increment, c.increment);
    }
    engine.protocol = Protocol::Console;
    SetUciOutput(false);
    engine.clock = saved;
}

}  // namespace
