#pragma once
#include <cstdint>

#include "chess/movegen.h"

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

// A depth limit as the search can take it: 1 to the deepest iteration.
inline int ClampDepth(int64_t depth)
{
    return depth < 1 ? 1 : depth > MAX_SEARCH_DEPTH ? MAX_SEARCH_DEPTH : int(depth);
}

// The words of one "go" line as read, for the side to move; each has* says the word came with a value.
// xboard's "go" has none.
struct GoRequest {
    // The clock and the increment, the last of each on the line.
    int64_t time = 0;
    bool hasTime = false;
    int64_t increment = 0;
    bool hasIncrement = false;
    // The last increment given before the (last) clock word: the budget is planned with it. Without
    // one it is planned with the increment the previous "go" left.
    int64_t incrementBeforeTime = 0;
    bool hasIncrementBeforeTime = false;
    // Read, not planned with.
    int64_t movesToGo = 0;
    bool hasMovesToGo = false;
    int64_t moveTime = 0;
    bool hasMoveTime = false;
    int64_t depth = 0;
    bool hasDepth = false;
    int64_t nodes = 0;
    bool hasNodes = false;
    bool infinite = false;
    bool ponder = false;
    // The legal moves of "searchmoves"; none for all.
    MoveList searchMoves {};
};

// What one "go" searches with.
struct GoPlan {
    SearchLimits limits;
    // "go ponder": the search runs without a limit until "ponderhit" puts hitLimits in force.
    bool ponder = false;
    SearchLimits hitLimits;
};

// Plans a "go": the clock settings take the line's clock words (and keep them for the next "go"),
// then the line's own limits apply to this search alone. A clock word without an increment word sets
// the increment to 0 (none carried over from an earlier game); a clock at zero or below has only the
// increment to spend, the one of this line also when it comes after the clock word. limits.searchMoves
// points into the request.
GoPlan PlanGo(SearchLimits& clock, const GoRequest& go);
