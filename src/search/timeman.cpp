#include "search/timeman.h"

#include <climits>

namespace {

inline int32_t ClampMilliseconds(int64_t v) { return v < 0 ? 0 : v > INT32_MAX ? INT32_MAX : int32_t(v); }

}  // namespace

void SearchLimits::SetTimeBudget(int64_t remaining)
{
    // Clocks are read in 64 bits; a negative clock plans for nothing and a huge one for what fits.
    const int64_t t = remaining < 0 ? 0 : remaining;
    const int64_t q = t / 30;
    const int64_t inc = time.increment;
    int64_t soft, hard;
    // The increment is spent only while the clock, less twice the overhead, stays above two increments
    // and two thirtieths: below that the clock builds up again, and stays well clear of the overhead.
    if (t - 2 * moveOverhead > 2 * q + 2 * inc) {
        soft = q + inc;
        hard = 2 * q + inc;
    } else {
        soft = q;
        hard = 2 * q;
    }
    // The clock never runs down past a reserve for sending the move: 50 ms, or a fifth of a short
    // clock, and never less than the move overhead.
    int64_t reserve = t >= 250 ? 50 : t / 5;
    if (reserve < moveOverhead)
        reserve = moveOverhead;
    if (hard > t - reserve)
        hard = t - reserve;
    if (soft > hard)
        soft = hard;
    time.softLimit = ClampMilliseconds(soft);
    time.hardLimit = ClampMilliseconds(hard);
    fixedMargin = 0;
    clockBudget = true;
}

void SearchLimits::SetIncrementBudget()
{
    const int64_t usable = int64_t(time.increment) - moveOverhead;
    if (usable <= 0) {
        SetTimeBudget(0);
        return;
    }
    time.hardLimit = ClampMilliseconds(usable);
    time.softLimit = time.hardLimit / 2;
    fixedMargin = 0;
    clockBudget = true;
}

void SearchLimits::SetIncrement(int64_t milliseconds) { time.increment = ClampMilliseconds(milliseconds); }

void SearchLimits::SetFixedTime(int64_t milliseconds)
{
    time.softLimit = time.hardLimit = ClampMilliseconds(milliseconds);
    // The search ends a little early: a tenth of the time, at most 20 ms.
    const int32_t t = time.hardLimit;
    fixedMargin = t / 10 < 20 ? t / 10 : 20;
    clockBudget = false;
}

void SearchLimits::SetInfinite()
{
    time.softLimit = time.hardLimit = INFINITE_TIME;
    fixedMargin = 0;
    clockBudget = false;
}

GoPlan PlanGo(SearchLimits& clock, const GoRequest& go)
{
    if (go.hasTime && !go.hasIncrement)
        clock.time.increment = 0;
    // The words in their order: the budget of the clock word with the increment in force when it is read.
    if (go.hasIncrementBeforeTime)
        clock.SetIncrement(go.incrementBeforeTime);
    if (go.hasTime)
        clock.SetTimeBudget(go.time);
    if (go.hasIncrement)
        clock.SetIncrement(go.increment);
    if (go.hasTime && go.time <= 0)
        clock.SetIncrementBudget();

    GoPlan plan;
    SearchLimits& limits = plan.limits;
    limits = clock;
    if (go.infinite)
        limits.SetInfinite();
    else if (go.hasMoveTime)
        limits.SetFixedTime(go.moveTime < 0 ? 0 : go.moveTime);
    else if ((go.hasDepth || go.hasNodes) && !go.hasTime)
        limits.SetFixedTime(INT32_MAX);  // a depth or node count alone is the only limit
    if (go.hasDepth)
        limits.maxDepth = ClampDepth(go.depth);
    if (go.hasNodes)
        limits.nodeLimit = go.nodes < 1 ? 1 : go.nodes;
    if (go.searchMoves.count > 0)
        limits.searchMoves = &go.searchMoves;
    limits.infinite = go.infinite;
    // Pondering searches without a limit until "ponderhit" puts these limits in force, or "stop".
    if (go.ponder && !go.infinite) {
        plan.ponder = true;
        plan.hitLimits = limits;
        limits.SetInfinite();
        limits.infinite = true;
    }
    return plan;
}
