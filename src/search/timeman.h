#pragma once
#include <cstdint>

struct MoveList;

// The deepest iteration any search goes to.
constexpr int MAX_SEARCH_DEPTH = 63;
// 24 hours: "go infinite".
constexpr int32_t INFINITE_TIME = 86400000;

// The time a move is assumed to need to reach the front end: the default and the most a front end
// may set.
constexpr int32_t DEFAULT_MOVE_OVERHEAD = 100;
constexpr int32_t MAX_MOVE_OVERHEAD = 5000;

// All times in milliseconds.
struct TimeControl {
    int32_t softLimit;
    int32_t hardLimit;
    int32_t increment;
};

// What one search may spend. The front end keeps one as its clock settings, changed by the time
// commands, and copies it for each search with that search's own words applied.
struct SearchLimits {
    TimeControl time = {2000, 2000, 0};
    // Kept back from a fixed time per move so that the move is out before the allowance ends.
    int32_t fixedMargin = 0;
    // "go infinite": no time limit and no book, and the move waits for "stop" even when the search
    // has ended by itself.
    bool infinite = false;
    // Kept on the clock for the move's way to the front end.
    int32_t moveOverhead = DEFAULT_MOVE_OVERHEAD;
    // The limits come from a clock reading, not a fixed time a move or "go infinite".
    bool clockBudget = false;
    // Deepest iteration.
    int maxDepth = MAX_SEARCH_DEPTH;
    // The search stops at the first input check past this many nodes; 0 for no limit.
    int64_t nodeLimit = 0;
    // "go searchmoves": the only root moves searched (the list outlives the search); nullptr for all.
    const MoveList* searchMoves = nullptr;

    // The budget for a clock with this much time left (and the increment set before).
    void SetTimeBudget(int64_t remaining);
    // The budget of a clock at zero or below that gets the increment (Knights sends "wtime 0 winc
    // 1000"): the increment less the move overhead at most, and no iteration started after half of it.
    // Without more increment than overhead, that of an empty clock: the first iteration only.
    void SetIncrementBudget();
    void SetIncrement(int64_t milliseconds);
    // Both limits to a fixed time per move.
    void SetFixedTime(int64_t milliseconds);
    void SetInfinite();

    // The hard limit as the input check applies it.
    int64_t HardStop() const { return infinite ? INT64_MAX : int64_t(time.hardLimit) - fixedMargin; }
    // An iteration that ends this long after the start is the last one of a game move.
    bool SoftLimitReached(int64_t elapsed) const
    {
        return !infinite && elapsed >= int64_t(time.softLimit) - fixedMargin;
    }
};
