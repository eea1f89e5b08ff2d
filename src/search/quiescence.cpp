#include "eval/evaluate.h"
#include "search/ordering.h"
#include "search/search.h"

namespace {

// The tail of a capture sequence: only exchanges that do not lose material are followed.
inline bool LosesMaterial(const MoveEntry& e) { return e.score < CAPTURE_KEY; }

}  // namespace

int SearchWorker::Quiescence(int alpha, int beta, int ply, int qply)
{
    pvTable[ply].Clear();
    if ((++qnodes + nodes) % 1024 == 0)
        CheckInput();
    if (ply >= MAX_PLY)
        return 0;

    const bool inCheck = pos.InCheck();
    if (!inCheck) {
        const int e = Evaluate(pos, pawnTable, alpha, beta);
        if (e > alpha) {
            alpha = e;
            if (e >= beta)
                return beta;
        }
    }

    MoveList& list = moveLists[ply];
    if (inCheck) {
        GenAllMoves(pos, list);
    } else {
        GenCaptures(pos, list);
        if (qply == 0)
            GenChecks(pos, list);
    }
    ScoreMoves(list, pos, 0, killers[ply]);

    int tried = 0;
    for (int i = 0; i < list.count; i++) {
        const Move m = PickNext(list, i);
        // Deep in the sequence a capture that loses material is not worth a node.
        if (!inCheck && qply >= 2 && LosesMaterial(list.entries[i]))
            continue;
        pos.MakeMove(m);
        tried++;
        const int s = -Quiescence(-beta, -alpha, ply + 1, qply + 1);
        pos.UnmakeMove();
        if (Stopping())
            return alpha;
        if (s > alpha) {
            if (s >= beta)
                return s;
            alpha = s;
            pvTable[ply].Set(m, pvTable[ply + 1]);
        }
    }
    if (inCheck && tried == 0)
        return MatedIn(ply);
    return alpha;
}
