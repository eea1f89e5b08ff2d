/*
 * Gives moves the sort keys that PickNext orders by, and keeps the killer and history tables that
 * rank quiet moves. The search reports good moves through UpdateKiller and UpdateHistory, and
 * lists scored afterwards reflect them.
 */
#include "search/ordering.h"

#include <cstring>

#include "chess/see.h"
#include "search/search.h"

void SearchWorker::ScoreMoves(MoveList& list, const Position& position, Move hashMove, Move killer) const
{
    for (int i = 0; i < list.count; i++) {
        const Move m = list.entries[i].move;
        int32_t key;
        if (m == hashMove)
            key = HASH_MOVE_KEY;
        else if (MoveCaptured(m) != NOPIECE || MovePromotion(m) != NOPIECE)
            key = SeeKey(position, m);
        else if (m == killer)
            key = KILLER_KEY;
        else
            key = history[MovePiece(m)][MoveTo(m)];
        list.entries[i].score = key;
    }
}

void SearchWorker::UpdateHistory(Move m, int d)
{
    if (MoveCaptured(m) != NOPIECE)
        return;
    int32_t& h = history[MovePiece(m)][MoveTo(m)];
    // Example: 8150 at depth 8 becomes 8214, over 8191, so the table is halved and this entry ends
    // at 4107. History keys thus stay below KILLER_KEY.
    h += d * d;
    // Piece codes run to 13: the rows above are never used.
    if (h > HISTORY_LIMIT)
        for (int row = 0; row < 14; row++)
            for (int s = 0; s < 64; s++)
                history[row][s] /= 2;
}

void SearchWorker::UpdateKiller(Move m, int ply)
{
    if (MoveCaptured(m) == NOPIECE && MovePromotion(m) == NOPIECE)
        killers[ply] = m;
}

void SearchWorker::ClearHistory()
{
    memset(killers, 0, sizeof killers);
    memset(history, 0, sizeof history);
}
