#pragma once
#include "chess/movegen.h"

constexpr int HASH_MOVE_KEY = 50000;
constexpr int CAPTURE_KEY = 40000;
constexpr int KILLER_KEY = 20000;
constexpr int HISTORY_LIMIT = 8191;

// Brings the best-keyed remaining move to index i, swapping as it scans, and returns it.
inline Move PickNext(MoveList& list, int i)
{
    MoveEntry* e = list.entries;
    for (int j = i + 1; j < list.count; j++)
        if (e[j].score > e[i].score) {
            MoveEntry t = e[i];
            e[i] = e[j];
            e[j] = t;
        }
    return e[i].move;
}
