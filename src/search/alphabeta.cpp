#include "chess/bitboards.h"
#include "search/ordering.h"
#include "search/search.h"

namespace {

// One earlier occurrence since the last capture or pawn move is a draw; a null move in the line
// breaks the chain.
inline bool IsRepetition(const Position& pos) { return CountRepetitions(pos) >= 2; }

// A white pawn arriving on the seventh rank or a black one on the second.
inline bool PawnToSeventh(Move m)
{
    const int piece = MovePiece(m), to = MoveTo(m);
    return (piece == WPAWN && Row(to) == 1) || (piece == BPAWN && Row(to) == 6);
}

}  // namespace

bool ExtendsMove(const Position& after, Move m, int moveCount)
{
    return after.InCheck() || moveCount == 1 || PawnToSeventh(m);
}

int SearchWorker::AlphaBeta(int alpha, int beta, int depth, int ply, int nullChild)
{
    pvTable[ply].Clear();
    if ((++nodes + qnodes) % 1024 == 0)
        CheckInput();
    if (ply >= MAX_PLY)
        return 0;

    if (IsInsufficientMaterial(pos))
        return 0;
    if (nullChild == 0 && IsRepetition(pos))
        return 0;

    const ProbeResult probe = ProbeHash(transTable, pos, depth, ply, alpha, beta);
    if (probe.cutoff)
        return probe.score;
    const Move hashMove = probe.move;
    uint8_t flags = probe.flags;

    // The tables answer for positions just reached by a capture or pawn move; their score is exact
    // whatever the depth.
    if (tbCardinality != 0 && pos.Fifty() == 0 && (pos.Castlings() & 15) == 0 &&
        CountBits(pos.Occupied()) <= tbCardinality) {
        int wdl;
        if (ProbeWdl(pos, wdl)) {
            tbHits++;
            const int s = wdl == 2 ? TB_WIN_SCORE - ply : wdl == -2 ? ply - TB_WIN_SCORE : 0;
            StoreHash(transTable, pos, 0, MAX_SEARCH_DEPTH, s, BOUND_EXACT, flags, ply);
            return s;
        }
    }

    const bool inCheck = pos.InCheck();
    if (depth < 1 && !inCheck) {
        // Counted once, as a quiescence node.
        nodes--;
        return Quiescence(alpha, beta, ply, 0);
    }

    const int u = pos.Side();
    if (nullChild == 0 && !inCheck && depth >= 2 && (pos.Count(ROOK | u) != 0 || pos.Count(QUEEN | u) != 0) &&
        beta - alpha <= 1) {
        pos.MakeNullMove();
        const int s = -AlphaBeta(-beta, -beta + 1, depth - 4, ply + 1, 1);
        pos.UnmakeNullMove();
        if (s >= beta)
            return beta;
        if (s <= ply - 32765)
            flags |= FLAG_MATE_THREAT;
    }

    MoveList& list = moveLists[ply];
    GenAllMoves(pos, list);
    ScoreMoves(list, pos, hashMove, killers[ply]);
    const int n = list.count;

    Move bestMove = 0;
    uint8_t bound = BOUND_UPPER;
    int tried = 0;
    int result = alpha;
    bool cutoff = false;
    // The next move is picked before the current one is searched, and the slots of both children
    // fetched: the search of one child hides the memory's delay for the next.
    Move next = n > 0 ? PickNext(list, 0) : 0;
    if (n > 0)
        PrefetchHash(transTable, pos.KeyAfter(next));
    for (int i = 0; i < n; i++) {
        const Move m = next;
        if (i + 1 < n) {
            next = PickNext(list, i + 1);
            PrefetchHash(transTable, pos.KeyAfter(next));
        }
        pos.MakeMove(m);
        tried++;
        const bool givesCheck = pos.InCheck();
        int d = ply < ExtensionPlies(rootDepth) && ExtendsMove(pos, m, n) ? depth : depth - 1;
        if (depth >= 3 && !inCheck && !givesCheck && MoveCaptured(m) == NOPIECE && MovePromotion(m) == NOPIECE &&
            tried >= 3 && beta - alpha <= 1)
            d--;
        const bool shortened = d < depth - 1;

        int s;
        if (tried == 1) {
            s = -AlphaBeta(-beta, -alpha, d, ply + 1, 0);
        } else {
            s = -AlphaBeta(-alpha - 1, -alpha, d, ply + 1, 0);
            if (s > alpha) {
                if (s < beta) {
                    s = -AlphaBeta(-beta, -alpha, d, ply + 1, 0);
                    if (shortened && s > alpha)
                        s = -AlphaBeta(-beta, -alpha, d + 1, ply + 1, 0);
                } else if (shortened) {
                    s = -AlphaBeta(-beta, -alpha, d + 1, ply + 1, 0);
                }
            }
        }
        pos.UnmakeMove();
        if (Stopping())
            return alpha;

        if (s > alpha) {
            bestMove = m;
            UpdateHistory(m, depth);
            bound = BOUND_EXACT;
            if (s >= beta) {
                bound = BOUND_LOWER;
                UpdateKiller(m, ply);
                result = s;
                cutoff = true;
                break;
            }
            alpha = s;
            pvTable[ply].Set(m, pvTable[ply + 1]);
        }
    }
    if (!cutoff)
        result = alpha;

    if (tried == 0) {
        result = inCheck ? MatedIn(ply) : 0;
    } else {
        if (inCheck && tried == 1 && result < beta)
            flags |= FLAG_SINGLE_REPLY;
        if (pos.Fifty() >= 100)
            result = 0;
    }
    StoreHash(transTable, pos, bestMove, depth, result, bound, flags, ply);
    return result;
}
