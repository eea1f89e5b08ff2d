/*
 * Searches the root position to one depth within an alpha-beta window and leaves the result in
 * shared worker state. Root moves are generated, narrowed by the front end's list and then by the
 * tables, scored, and picked best first. Each is made, searched by AlphaBeta at ply 1 and unmade;
 * the line left in pvTable[1] is then joined behind it for pvTable[0] and its root record.
 */
#include "search/ordering.h"
#include "search/search.h"

void PvLine::Set(Move m, const PvLine& rest)
{
    moves[0] = m;
    // Capping at MAX_PLY leaves room for m: at most 64 moves are copied, which fills the 65 slots.
    int n = rest.count < MAX_PLY ? rest.count : MAX_PLY;
    for (int i = 0; i < n; i++)
        moves[i + 1] = rest.moves[i];
    count = n + 1;
}

namespace {

// Drops the moves that are not in the allowed list, keeping the order of the rest.
void KeepOnly(MoveList& list, const MoveList& allowed)
{
    // Compacts in place: kept never passes i, so no unread entry is overwritten. The break keeps
    // that true when a move is listed twice in allowed.
    int kept = 0;
    for (int i = 0; i < list.count; i++)
        for (int j = 0; j < allowed.count; j++)
            if (list.Move(i) == allowed.Move(j)) {
                list.entries[kept++] = list.entries[i];
                break;
            }
    list.count = kept;
}

// Keeps the moves the tables rank best, unless the front end allowed none of them.
void KeepTablebaseMoves(MoveList& list, const RootTablebase& tablebase)
{
    int kept = 0;
    for (int i = 0; i < list.count; i++)
        if (tablebase.Allows(list.Move(i)))
            list.entries[kept++] = list.entries[i];
    if (kept > 0)
        list.count = kept;
}

}  // namespace

// Returns the passed alpha when no move beats it, and a score that may exceed beta on a cutoff. A
// stop returns the alpha reached so far and skips the hash store.
int SearchWorker::SearchRoot(const Position& rootPosition, int alpha, int beta, int depth)
{
    CopyPosition(pos, rootPosition);
    rootDepth = depth;
    const bool inCheck = pos.InCheck();
    // The helpers search within the first thread's age.
    if (!isHelper)
        transTable.NewSearch();
    pvTable[0].Clear();
    nodes++;
    // Moves left unsearched after a cutoff or stop keep this lowest score and an empty line.
    for (RootMove& r : rootMoves) {
        r.score = -INFINITE_SCORE;
        r.bound = BOUND_UPPER;
        r.pv.Clear();
    }

    const ProbeResult probe = ProbeHashMove(transTable, pos);
    MoveList& list = moveLists[0];
    GenAllMoves(pos, list);
    // A forced reply and the end of the game go by the legal moves, whatever the front end restricts.
    const int legalCount = list.count;
    if (limits.searchMoves != nullptr)
        KeepOnly(list, *limits.searchMoves);
    if (rootTablebase.active)
        KeepTablebaseMoves(list, rootTablebase);
    ScoreMoves(list, pos, probe.move, killers[0]);
    const int n = list.count;

    Move bestMove = 0;
    uint8_t bound = BOUND_UPPER;
    for (int k = 1; k <= n; k++) {
        const Move m = PickNext(list, k - 1);
        pos.MakeMove(m);
        ReportCurrentMove(m, k);
        const int d = ExtendsMove(pos, m, legalCount) ? depth : depth - 1;
        int s;
        // The window of the move's last search.
        int low = alpha, high = beta;
        if (multiPv < 2) {
            if (k == 1) {
                s = -AlphaBeta(-beta, -alpha, d, 1, 0);
            } else {
                // Later moves only have to be proved no better than alpha. With alpha 20 and beta
                // 70 the window is 20 to 21: a score of 20 is an upper bound, while 35 is searched
                // again with 20 to 70 to become exact.
                s = -AlphaBeta(-alpha - 1, -alpha, d, 1, 0);
                high = alpha + 1;
                if (alpha < s && s < beta) {
                    s = -AlphaBeta(-beta, -alpha, d, 1, 0);
                    high = beta;
                }
            }
        } else {
            // The wider window gives exact scores to moves below the best: with alpha 20, a move
            // at -300 is still above -1180.
            low = alpha - 1200;
            high = beta + 1200;
            s = -AlphaBeta(-high, -low, d, 1, 0);
        }
        pos.UnmakeMove();
        if (Stopping())
            return alpha;

        // The first move stands as best even if every move fails low.
        if (k == 1) {
            bestMove = m;
            pvTable[0].Set(m, pvTable[1]);
        }
        if (k < ROOT_MOVES) {
            rootMoves[k - 1].score = s;
            rootMoves[k - 1].bound = s <= low ? BOUND_UPPER : s >= high ? BOUND_LOWER : BOUND_EXACT;
            rootMoves[k - 1].pv.Set(m, pvTable[1]);
        }
        if (s > alpha) {
            bestMove = m;
            UpdateHistory(m, depth);
            bound = BOUND_EXACT;
            pvTable[0].Set(m, pvTable[1]);
            alpha = s;
            if (s >= beta) {
                bound = BOUND_LOWER;
                UpdateKiller(m, 0);
                break;
            }
        }
    }
    // The loop never ran, so alpha is replaced by the mate or stalemate score.
    if (legalCount == 0)
        alpha = inCheck ? MatedIn(0) : 0;
    StoreHash(transTable, pos, bestMove, depth, alpha, bound, probe.flags, 0);
    return alpha;
}
