#pragma once
#include "chess/movegen.h"

constexpr int HASH_MOVE_KEY = 50000;
constexpr int CAPTURE_KEY = 40000;
constexpr int KILLER_KEY = 20000;
constexpr int HISTORY_LIMIT = 8191;

extern Move killers[64];
extern int32_t history[15][64];

void ScoreMoves(MoveList& list, const Position& pos, Move hashMove, Move killer);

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

// A move that raised alpha at remaining depth d.
void UpdateHistory(Move m, int d);
// A move that reached beta at this ply.
void UpdateKiller(Move m, int ply);
// Killers and history rows 0..13.
void ClearHistory();
// Killers and every history row, at the start of a search.
void ClearSearchTables();
