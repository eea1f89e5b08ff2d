#include "search/ordering.h"

#include <cstring>

#include "chess/see.h"

Move killers[64];
int32_t history[15][64];

void ScoreMoves(MoveList& list, const Position& pos, Move hashMove, Move killer)
{
    for (int i = 0; i < list.count; i++) {
        const Move m = list.entries[i].move;
        int32_t key;
        if (m == hashMove)
            key = HASH_MOVE_KEY;
        else if (MoveCaptured(m) != NOPIECE || MovePromotion(m) != NOPIECE)
            key = SeeKey(pos, m);
        else if (m == killer)
            key = KILLER_KEY;
        else
            key = history[MovePiece(m)][MoveTo(m)];
        list.entries[i].score = key;
    }
}

void UpdateHistory(Move m, int d)
{
    if (MoveCaptured(m) != NOPIECE)
        return;
    int32_t& h = history[MovePiece(m)][MoveTo(m)];
    h += d * d;
    if (h > HISTORY_LIMIT)
        for (int row = 0; row < 14; row++)
            for (int s = 0; s < 64; s++)
                history[row][s] /= 2;
}

void UpdateKiller(Move m, int ply)
{
    if (MoveCaptured(m) == NOPIECE && MovePromotion(m) == NOPIECE)
        killers[ply] = m;
}

void ClearHistory()
{
    memset(killers, 0, sizeof killers);
    memset(history, 0, 14 * sizeof history[0]);
}

void ClearSearchTables()
{
    memset(killers, 0, sizeof killers);
    memset(history, 0, sizeof history);
}
