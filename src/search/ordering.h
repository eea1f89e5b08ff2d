#pragma once
#include "chess/movegen.h"

constexpr int HASH_MOVE_KEY = 50000;
constexpr int CAPTURE_KEY = 40000;
constexpr int KILLER_KEY = 20000;
constexpr int HISTORY_LIMIT = 8191;

// Brings the best-keyed remaining move to index i, swapping as it scans, and returns it. The
// candidate is held aside and every slot written back, so that the swaps need no branch.
inline Move PickNext(MoveList& list, int i)
{
    MoveEntry* e = list.entries;
    MoveEntry best = e[i];
    for (int j = i + 1; j < list.count; j++) {
        const MoveEntry x = e[j];
        const bool greater = x.score > best.score;
        e[j] = greater ? best : x;
        best = greater ? x : best;
    }
    e[i] = best;
    return best.move;
}
