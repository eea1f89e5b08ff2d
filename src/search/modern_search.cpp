/*
 * Searches chess positions by iterative deepening, each result going into the shared hash table.
 * Iterate, or DeepenAsHelper without the reports, has PrepareRoot build the root list, then calls
 * Root with a growing depth and SortRoot after it. Root calls Search, which recurses and falls
 * into Quiescence when the depth runs out. Scores are from the side to move's view, so a parent
 * negates its child's. Frames carry moves, evaluations and histories between plies, so a node must
 * fill its frame before it recurses. Once the worker is stopping, returned scores mean nothing and
 * callers drop them.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "chess/bitboards.h"
#include "chess/see.h"
#include "eval/evaluate.h"
#include "search/modern.h"
#include "search/ordering.h"

namespace {

// A frame before the root: its move is no null move and has no history of its own.
constexpr Move NO_PREVIOUS_MOVE = 1;

// Ordering keys: the table's move, good captures, killers, quiet moves by history, bad captures.
constexpr int32_t KEY_TT = 1 << 30;
// A quiet move's key is the sum of three histories of at most 16384, so it stays within 49152 of
// zero, well inside these bands. Search relies on the gaps: it reads a negative key on a capture
// as a losing exchange, and a quiet move's key of KEY_KILLER or more as a killer, counter move or
// table move.
constexpr int32_t KEY_GOOD_CAPTURE = 1 << 28;
constexpr int32_t KEY_KILLER = 1 << 27;
constexpr int32_t KEY_BAD_CAPTURE = -(1 << 28);

inline bool IsQuiet(Move m) { return MoveCaptured(m) == NOPIECE && MovePromotion(m) == NOPIECE; }

// True when the side has more than king and pawns. Without such pieces, having to move can itself
// be the disadvantage, so Search then neither tries a null move nor prunes moves.
inline bool HasPieces(const Position& pos, int side)
{
    return pos.Count(KNIGHT | side) + pos.Count(BISHOP | side) + pos.Count(ROOK | side) + pos.Count(QUEEN | side) != 0;
}

inline bool IsMateScore(int s) { return s > MATE_SCORE_LIMIT || s < -MATE_SCORE_LIMIT; }

// Scores from the tables or mates: no static pruning may stand on them.
inline bool IsDecisive(int s) { return s >= TB_WIN_SCORE - MAX_PLY || s <= MAX_PLY - TB_WIN_SCORE; }

// Depth 1 gives 16 + 64 - 32 = 48 and depth 9 gives 1840; from depth 10 on the cap of 2000 holds.
// Depth 0 would give a negative bonus, so callers pass at least 1.
inline int StatBonus(int depth) { return std::min(2000, 16 * depth * depth + 64 * depth - 32); }

// Moves the entry towards the bound by the bonus, less the more it already holds.
inline void Gravity(int16_t& entry, int bonus, int limit)
{
    // An entry of 8000 with a bonus of 2000 and a limit of 16384 becomes 8000 + 2000 - 976 = 9024.
    // At the limit a further bonus cancels out exactly, so an entry cannot leave the range and the
    // cast to 16 bits loses nothing.
    bonus = std::clamp(bonus, -limit, limit);
    entry = int16_t(entry + bonus - entry * std::abs(bonus) / limit);
}

// Most valuable victim first, the cheaper attacker first among equal victims.
inline int CaptureValue(Move m)
{
    return PieceValue[MoveCaptured(m)] * 8 + (MovePromotion(m) != NOPIECE ? PieceValue[MovePromotion(m)] : 0) -
        PieceValue[MovePiece(m)] / 64;
}

bool Contains(const MoveList& list, Move m)
{
    for (int i = 0; i < list.count; i++)
        if (list.Move(i) == m)
            return true;
    return false;
}

}  // namespace

ModernSearch::ModernSearch(SearchWorker& worker)
    : w(worker)
{
    // Row and column 0 are set apart because the logarithm of 0 is not finite. Depth 10 and move
    // 10 give 0.75 + 2.30 * 2.30 / 2.25 = 3.1, stored as 3. Readers cap both indices to stay in
    // the table.
    for (int d = 0; d < MAX_PLY; d++)
        for (int n = 0; n < 64; n++)
            reductions[d][n] = d == 0 || n == 0 ? 0 : uint8_t(0.75 + std::log(d) * std::log(n) / 2.25);
    NewSearch();
}

void ModernSearch::NewSearch()
{
    // Zeroed frames hold null history pointers, so PrepareRoot must fill the frames before the
    // root before any move is scored.
    memset(frames, 0, sizeof frames);
    memset(mainHistory, 0, sizeof mainHistory);
    memset(captureHistory, 0, sizeof captureHistory);
    memset(counterMoves, 0, sizeof counterMoves);
    memset(contHistory, 0, sizeof contHistory);
    nmpMinPly = 0;
}

int ModernSearch::Evaluate()
{
    // One short of what IsDecisive accepts, so a static evaluation cannot pass for a tablebase or
    // mate score, however large the network's output.
    constexpr int LIMIT = TB_WIN_SCORE - MAX_PLY - 1;
    return std::clamp(accumulators.Evaluate(w.pos), -LIMIT, LIMIT);
}

// Adds how the move has done for its colour to how it has done as a reply to the last two moves
// made. It needs the frames of the two plies above to hold a valid cont pointer, at the root too.
int ModernSearch::QuietHistory(Move m, int ply) const
{
    const int piece = MovePiece(m), to = MoveTo(m);
    return mainHistory[Colour(piece)][MoveFrom(m)][to] + frames[ply + FRAME_BASE - 1].cont[piece][to] +
        frames[ply + FRAME_BASE - 2].cont[piece][to];
}

void ModernSearch::ScoreMoves(MoveList& list, Move ttMove, int ply)
{
    const Frame& f = At(ply);
    const Move previous = At(ply - 1).move;
    const Move counter = counterMoves[MovePiece(previous)][MoveTo(previous)];
    for (int i = 0; i < list.count; i++) {
        const Move m = list.entries[i].move;
        int32_t key;
        if (m == ttMove) {
            key = KEY_TT;
        } else if (!IsQuiet(m)) {
            const int type = MovePromotion(m) != NOPIECE ? Type(MovePromotion(m)) : QUEEN;
            // The history shifts the exchange test: a capture with history 3200 still counts as
            // good when it loses up to 100, while one with -3200 must win at least 100.
            const int history = captureHistory[MovePiece(m)][MoveTo(m)][MoveCaptured(m) >> 1];
            // Promotions to less than a queen go last.
            if (type != QUEEN)
                key = KEY_BAD_CAPTURE - 1000000 + CaptureValue(m);
            else
                key = (SeeAtLeast(w.pos, m, -history / 32) ? KEY_GOOD_CAPTURE : KEY_BAD_CAPTURE) + CaptureValue(m) +
                    history;
        } else if (m == f.killers[0]) {
            key = KEY_KILLER + 2;
        } else if (m == f.killers[1]) {
            key = KEY_KILLER + 1;
        } else if (m == counter) {
            key = KEY_KILLER;
        } else {
            key = QuietHistory(m, ply);
        }
        list.entries[i].score = key;
    }
}

// Orders captures without an exchange test, which Quiescence makes for the moves it reaches. The
// history part is at most 1024 either way, while the victim's value counts 32 times, so history
// mostly settles near ties.
void ModernSearch::ScoreCaptures(MoveList& list)
{
    for (int i = 0; i < list.count; i++) {
        const Move m = list.entries[i].move;
        list.entries[i].score = IsQuiet(m)
            ? 0
            : CaptureValue(m) * 4 + captureHistory[MovePiece(m)][MoveTo(m)][MoveCaptured(m) >> 1] / 16 + 100000;
    }
}

// Rewards the quiet move that caused a cutoff and lowers the quiet moves searched before it
// without success. The quiets passed in must not contain best, or it would be both punished and
// rewarded.
void ModernSearch::UpdateQuietHistory(Move best, const Move* quiets, int quietCount, int depth, int ply)
{
    Frame& f = At(ply);
    // The test keeps the two killers different; storing the same move twice would push out the
    // second one.
    if (f.killers[0] != best) {
        f.killers[1] = f.killers[0];
        f.killers[0] = best;
    }
    const Move previous = At(ply - 1).move;
    // After a null move, or at a frame before the root, there is no real move to answer, so no
    // counter move is recorded.
    if (previous != 0 && previous != NO_PREVIOUS_MOVE)
        counterMoves[MovePiece(previous)][MoveTo(previous)] = best;
    const int bonus = StatBonus(depth);
    // The loop runs one step past the list, and that last step is best with the positive bonus.
    for (int i = 0; i <= quietCount; i++) {
        const Move m = i < quietCount ? quiets[i] : best;
        const int b = i < quietCount ? -bonus : bonus;
        const int piece = MovePiece(m), to = MoveTo(m);
        Gravity(mainHistory[Colour(piece)][MoveFrom(m)][to], b, HISTORY_MAX);
        Gravity(At(ply - 1).cont[piece][to], b, HISTORY_MAX);
        Gravity(At(ply - 2).cont[piece][to], b, HISTORY_MAX);
    }
}

// best is 0 when a quiet move caused the cutoff; the captures tried before it are still lowered,
// since they failed to do so.
void ModernSearch::UpdateCaptureHistory(Move best, const Move* captures, int captureCount, int depth)
{
    const int bonus = StatBonus(depth);
    if (best != 0)
        Gravity(captureHistory[MovePiece(best)][MoveTo(best)][MoveCaptured(best) >> 1], bonus, HISTORY_MAX);
    for (int i = 0; i < captureCount; i++) {
        const Move m = captures[i];
        Gravity(captureHistory[MovePiece(m)][MoveTo(m)][MoveCaptured(m) >> 1], -bonus, HISTORY_MAX);
    }
}

// Settles captures and queen promotions, or every evasion when in check, until the position is
// quiet. Out of check the side may decline to capture, so the static evaluation is a floor for the
// score. In check there is no such floor, and no move is filtered out.
template <bool Pv> int ModernSearch::Quiescence(int alpha, int beta, int ply)
{
    Position& pos = w.pos;
    w.pvTable[ply].Clear();
    // Both node counts are added, so input is polled by the total of the two searches rather than
    // by either alone.
    if ((++w.qnodes + w.nodes) % 1024 == 0)
        w.CheckInput();
    if (IsInsufficientMaterial(pos))
        return 0;
    const bool inCheck = pos.InCheck();
    // Stops before the per-ply arrays run out: the code below uses ply + 1. In check the static
    // evaluation is not used, so the score is a draw's.
    if (ply >= MAX_PLY - 1)
        return inCheck ? 0 : Evaluate();

    HashHit hit;
    const bool found = ReadHash(w.transTable, pos, ply, hit);
    // No depth is compared, since any stored entry is at least as deep as this search. Pv nodes go
    // on searching so that their line is not cut short.
    if (!Pv && found &&
        (hit.bound == BOUND_EXACT || (hit.bound == BOUND_LOWER && hit.score >= beta) ||
            (hit.bound == BOUND_UPPER && hit.score <= alpha)))
        return hit.score;

    int bestScore = -INFINITE_SCORE;
    int standPat = -INFINITE_SCORE;
    const int oldAlpha = alpha;
    MoveList& list = lists[ply][0];
    if (!inCheck) {
        standPat = Evaluate();
        // A bound can correct the evaluation in its own direction only. With a static 30, a lower
        // bound of 80 makes it 80, but an upper bound of 80 says nothing new and leaves 30.
        if (found && !IsDecisive(hit.score) &&
            ((hit.bound == BOUND_LOWER && hit.score > standPat) || (hit.bound == BOUND_UPPER && hit.score < standPat)))
            standPat = hit.score;
        if (standPat >= beta)
            return standPat;
        if (standPat > alpha)
            alpha = standPat;
        bestScore = standPat;
        GenCaptures(pos, list);
        ScoreCaptures(list);
    } else {
        GenAllMoves(pos, list);
        ScoreMoves(list, found ? hit.move : 0, ply);
    }

    Move bestMove = 0;
    int tried = 0;
    for (int i = 0; i < list.count; i++) {
        const Move m = PickNext(list, i);
        if (!inCheck) {
            if (MovePromotion(m) != NOPIECE && Type(MovePromotion(m)) != QUEEN)
                continue;
            // A capture that cannot bring the score up to alpha even unanswered.
            const int futility = standPat + PieceValue[MoveCaptured(m)] + 150;
            // With a stand-pat of -500, a victim worth 300 and alpha 0, the estimate is -50 and
            // the move is skipped. Raising bestScore to -50 keeps the returned value an upper
            // bound that allows for the skipped capture.
            if (MovePromotion(m) == NOPIECE && futility <= alpha) {
                bestScore = std::max(bestScore, futility);
                continue;
            }
            if (!SeeAtLeast(pos, m, 0))
                continue;
        }
        PrefetchHash(w.transTable, pos.KeyAfter(m));
        // The frame is filled before the move is made, because the child finds its previous move
        // and continuation history here.
        At(ply).move = m;
        At(ply).cont = contHistory[MovePiece(m)][MoveTo(m)];
        MakeMove(m);
        tried++;
        const int s = -Quiescence<Pv>(-beta, -alpha, ply + 1);
        UnmakeMove();
        // Checked after the move is taken back, so the position is restored on the way out, and
        // before s is used, because a stopped child returns a meaningless 0.
        if (w.Stopping())
            return 0;
        if (s > bestScore) {
            bestScore = s;
            if (s > alpha) {
                bestMove = m;
                if (Pv)
                    w.pvTable[ply].Set(m, w.pvTable[ply + 1]);
                if (s >= beta)
                    break;
                alpha = s;
            }
        }
    }
    // No evasion is skipped above, so none tried means checkmate. Adding ply makes a nearer mate
    // worse for the mated side: mated at ply 3 scores 3 - MATE, at ply 5 the better 5 - MATE.
    if (inCheck && tried == 0)
        return ply - MATE;
    // Outside Pv nodes the window is one point wide, so a score above alpha has already reached
    // beta and an exact result cannot arise.
    const uint8_t bound = bestScore >= beta ? BOUND_LOWER : Pv && bestScore > oldAlpha ? BOUND_EXACT : BOUND_UPPER;
    StoreHashModern(w.transTable, pos, bestMove, 0, bestScore, bound, ply);
    return bestScore;
}

// Returns a fail-soft score, which may lie outside alpha and beta. Cheap exits come first, then
// pruning of the whole node, then the move loop. cutNode marks a node expected to reach beta,
// which is reduced more. The function also calls itself at the same ply, for the null move's
// verification and for the singular test, so anything kept per ply can be overwritten by those
// calls.
template <bool Pv> int ModernSearch::Search(int alpha, int beta, int depth, int ply, bool cutNode)
{
    Position& pos = w.pos;
    const bool inCheck = pos.InCheck();
    // Checks are searched a ply deeper, within twice the iteration's depth.
    if (inCheck && ply < 2 * rootDepth)
        depth++;
    // Tested before the node is counted, since Quiescence counts its own. The check extension
    // above comes first, so a check at depth 0 is still searched here with all its evasions.
    if (depth <= 0)
        return Quiescence<Pv>(alpha, beta, ply);

    // Cleared before any return below, so that a parent does not append an old line to its move.
    w.pvTable[ply].Clear();
    if ((++w.nodes + w.qnodes) % 1024 == 0)
        w.CheckInput();
    if (w.Stopping())
        return 0;
    if (ply >= MAX_PLY - 1)
        return inCheck ? 0 : Evaluate();
    if (IsInsufficientMaterial(pos) || CountRepetitions(pos) >= 2)
        return 0;
    // Checkmate takes precedence over the fifty-move draw, so in check a legal move must exist
    // before the draw is scored.
    if (pos.Fifty() >= 100 && (!inCheck || CountLegalMoves(pos) > 0))
        return 0;
    // No line from here mates sooner than one already found.
    alpha = std::max(alpha, ply - MATE);
    // The best still possible is mate by the next move. If alpha is already MATE - 3, a node at
    // ply 4 can reach at most MATE - 5, the window closes and the node returns.
    beta = std::min(beta, MATE - ply - 1);
    if (alpha >= beta)
        return alpha;

    Frame& f = At(ply);
    const Move excluded = f.excluded;
    HashHit hit = {0, 0, 0, 0};
    // In a singular test the entry is ignored: it describes the position with the excluded move
    // allowed, and would answer the test with the very score in question.
    const bool found = excluded == 0 && ReadHash(w.transTable, pos, ply, hit);
    const Move ttMove = found ? hit.move : 0;
    if (!Pv && found && hit.depth >= depth &&
        (hit.bound == BOUND_EXACT || (hit.bound == BOUND_LOWER && hit.score >= beta) ||
            (hit.bound == BOUND_UPPER && hit.score <= alpha)))
        return hit.score;

    // The tables answer for positions just reached by a capture or pawn move.
    if (excluded == 0 && w.tbCardinality != 0 && pos.Fifty() == 0 && (pos.Castlings() & 15) == 0 &&
        CountBits(pos.Occupied()) <= w.tbCardinality) {
        int wdl;
        // When the probe fails the node is searched normally. Results other than 2 and -2 score 0,
        // and a win loses a point per ply so that the quicker one is preferred.
        if (ProbeWdl(pos, wdl)) {
            w.tbHits++;
            const int s = wdl == 2 ? TB_WIN_SCORE - ply : wdl == -2 ? ply - TB_WIN_SCORE : 0;
            StoreHashModern(w.transTable, pos, 0, MAX_SEARCH_DEPTH, s, BOUND_EXACT, ply);
            return s;
        }
    }

    // The static evaluation, and whether it improved on the side's last one.
    int eval;
    bool improving = false;
    if (inCheck) {
        // This value marks a ply without an evaluation; descendants test for it when they look
        // back.
        eval = f.staticEval = -INFINITE_SCORE;
    } else {
        // A singular test shares its frame with the node that started it, so the evaluation of the
        // same position is already there.
        eval = f.staticEval = excluded != 0 ? f.staticEval : Evaluate();
        if (found && !IsDecisive(hit.score) &&
            ((hit.bound == BOUND_LOWER && hit.score > eval) || (hit.bound == BOUND_UPPER && hit.score < eval)))
            eval = hit.score;
        // Looks two plies back, or four when the side was in check then. With neither known, the
        // side counts as improving, which prunes less. The frames before the root make these
        // indices valid near it.
        const int before = At(ply - 2).staticEval != -INFINITE_SCORE ? At(ply - 2).staticEval : At(ply - 4).staticEval;
        improving = before == -INFINITE_SCORE || f.staticEval > before;
    }
    // Killers are shared by the children of one node; clearing them here drops those left by
    // another branch.
    At(ply + 1).killers[0] = At(ply + 1).killers[1] = 0;
    At(ply + 1).doubleExtensions = f.doubleExtensions;

    const int side = pos.Side();
    // These shortcuts judge by the evaluation, so they are kept from Pv nodes, from checks and
    // from the singular test. The reverse futility margin is 75 a ply: at depth 4 it is 300, or
    // 225 when the side is improving.
    if (!Pv && !inCheck && excluded == 0) {
        // Reverse futility: far enough above beta that a shallow search will not fall below it.
        if (depth <= 8 && eval - 75 * (depth - improving) >= beta && !IsDecisive(eval))
            return eval;
        // Razoring: so far below alpha that only captures could help.
        if (depth <= 3 && eval + 200 * depth + 150 <= alpha) {
            // At depth 2 this is reached when eval is at least 550 below alpha. Quiescence runs at
            // this node's own ply and uses its list and frame, so it must come before the node
            // generates its moves.
            const int s = Quiescence<false>(alpha, alpha + 1, ply);
            if (s <= alpha)
                return s;
        }
        // Null move: the reduction grows with the depth and the margin over beta; deep cutoffs are
        // verified by a search without it for this side.
        if (depth >= 3 && eval >= beta && f.staticEval >= beta - 20 * depth + 160 && At(ply - 1).move != 0 &&
            ply >= nmpMinPly && HasPieces(pos, side) && !IsDecisive(beta)) {
            // Depth 10 with eval 400 above beta gives 4 + 2 + 2 = 8, leaving a search of depth 2.
            const int r = 4 + depth / 5 + std::min(3, (eval - beta) / 200);
            // A move of 0 keeps the child from answering with a second null move, which would only
            // hand the turn back.
            f.move = 0;
            f.cont = contHistory[0][0];
            MakeNullMove();
            int s = -Search<false>(-beta, -beta + 1, depth - r, ply + 1, !cutNode);
            UnmakeNullMove();
            if (w.Stopping())
                return 0;
            if (s >= beta) {
                // A mate or tablebase win found after passing is no proof of one here, so only
                // beta is claimed.
                if (IsDecisive(s))
                    s = beta;
                if (nmpMinPly != 0 || depth < 14)
                    return s;
                // At depth 16 with r = 7 no null move is tried, by either side, for the next 6
                // plies. The verification below starts at this same ply, so without the limit it
                // would repeat the null move it is to check. The nonzero value also keeps
                // verifications from nesting.
                nmpMinPly = ply + 3 * (depth - r) / 4;
                const int v = Search<false>(beta - 1, beta, depth - r, ply, false);
                nmpMinPly = 0;
                if (v >= beta)
                    return s;
            }
        }
    }

    // Internal iterative reduction: a node without a table move is searched a ply shallower.
    if ((Pv || cutNode) && depth >= 4 && ttMove == 0 && excluded == 0)
        depth--;

    // The singular test runs while the outer node is halfway through its own list at the same ply,
    // so it needs a second one.
    MoveList& list = lists[ply][excluded != 0 ? 1 : 0];
    GenAllMoves(pos, list);
    ScoreMoves(list, ttMove, ply);

    Move quiets[64], captures[64];
    int quietCount = 0, captureCount = 0;
    int bestScore = -INFINITE_SCORE;
    Move bestMove = 0;
    // moveCount includes moves pruned after being counted and drives the late-move rules; searched
    // counts the moves really made and picks out the first for the full window.
    int moveCount = 0, searched = 0;
    bool skipQuiets = false;
    const bool pieces = HasPieces(pos, side);
    for (int i = 0; i < list.count; i++) {
        const Move m = PickNext(list, i);
        if (m == excluded)
            continue;
        const bool quiet = IsQuiet(m);
        if (quiet && skipQuiets)
            continue;
        moveCount++;
        const int history = quiet ? QuietHistory(m, ply) : 0;

        // bestScore starts below this limit, so the first move is searched whatever its prospects,
        // and pruning waits until some move avoids being mated.
        if (bestScore > -MATE_SCORE_LIMIT && pieces) {
            // The depth the move would get after its reduction: at depth 6 the tenth move has a
            // reduction of 2, so 6 - 1 - 2 = 3.
            const int lmrDepth =
                std::max(0, depth - 1 - reductions[std::min(depth, MAX_PLY - 1)][std::min(moveCount, 63)]);
            if (quiet) {
                // Late moves, and moves that cannot lift the evaluation to alpha, are not searched.
                if (!inCheck && depth <= 8 && moveCount >= (3 + depth * depth) / (2 - improving)) {
                    // At depth 4 the limit is 19 / 2 = 9 moves, or 19 when improving. Quiet moves
                    // come in order of history, so the rest are dropped too, while the losing
                    // captures after them are still looked at.
                    skipQuiets = true;
                    continue;
                }
                if (!inCheck && lmrDepth <= 8 && f.staticEval + 90 + 90 * lmrDepth <= alpha) {
                    skipQuiets = true;
                    continue;
                }
                if (!inCheck && lmrDepth <= 3 && history < -2000 * depth)
                    continue;
                // Tolerates a larger loss the deeper the move would be searched: 30 at lmrDepth 1,
                // 270 at 3. This is the one quiet-move test that also applies in check.
                if (!SeeAtLeast(pos, m, -30 * lmrDepth * lmrDepth))
                    continue;
            } else if (depth <= 8 && !SeeAtLeast(pos, m, -100 * depth)) {
                continue;
            }
        }

        // Singular extension: the table's move, when every other falls well short of its score.
        int extension = 0;
        if (m == ttMove && excluded == 0 && depth >= 7 && ply < 2 * rootDepth && hit.bound != BOUND_UPPER &&
            hit.depth >= depth - 3 && !IsDecisive(hit.score)) {
            // With a table score of 50 at depth 10, the other moves are searched to depth 4
            // against 30. If all stay below 30 the table's move gains a ply, and below 10 two
            // plies outside Pv nodes, while the line has fewer than six such double extensions.
            const int singularBeta = hit.score - 2 * depth;
            f.excluded = m;
            const int s = Search<false>(singularBeta - 1, singularBeta, (depth - 1) / 2, ply, cutNode);
            // Reset before the stop test, so that no exit leaves the frame with an excluded move.
            f.excluded = 0;
            if (w.Stopping())
                return 0;
            if (s < singularBeta) {
                extension = 1;
                if (!Pv && s < singularBeta - 20 && f.doubleExtensions < 6)
                    extension = 2;
            } else if (singularBeta >= beta) {
                // Multi-cut: more than one move reaches beta.
                return singularBeta;
            } else if (hit.score >= beta) {
                // Other moves come close to a score that already reaches beta, so the table's move
                // is not special and gets a ply less.
                extension = -1;
            }
        }
        // Set again here because the singular test, running on the same ply, writes the next frame
        // as well.
        At(ply + 1).doubleExtensions = f.doubleExtensions + (extension >= 2);

        PrefetchHash(w.transTable, pos.KeyAfter(m));
        // Written after the singular test, which leaves its own last move in this frame.
        f.move = m;
        f.cont = contHistory[MovePiece(m)][MoveTo(m)];
        MakeMove(m);
        searched++;
        const bool givesCheck = pos.InCheck();
        const int newDepth = depth - 1 + extension;
        int s = 0;
        // Reductions begin with the second move, the third in Pv nodes. A negative key marks the
        // captures that ScoreMoves put last.
        if (depth >= 3 && moveCount > 1 + Pv && (quiet || list.entries[i].score < 0)) {
            int r = reductions[std::min(depth, MAX_PLY - 1)][std::min(moveCount, 63)];
            if (quiet) {
                r += !Pv;
                r += !improving;
                r += cutNode;
                r -= givesCheck;
                // Killers and the counter move have keys in this band and are reduced a ply less.
                r -= list.entries[i].score >= KEY_KILLER;
                r -= std::clamp(history / 8000, -2, 2);
            } else {
                r -= 1;
            }
            // At depth 8 the twelfth move has a table value of 3; a quiet one at a cut node that
            // is not improving gets 6, so 7 - 6 = 1 ply remains. Depth is at least 3 and the
            // extension at least -1, so newDepth is at least 1 and the clamp's bounds stay in
            // order.
            const int d = std::clamp(newDepth - r, 1, newDepth);
            s = -Search<false>(-alpha - 1, -alpha, d, ply + 1, true);
            if (s > alpha && d < newDepth)
                s = -Search<false>(-alpha - 1, -alpha, newDepth, ply + 1, !cutNode);
        } else if (!Pv || searched > 1) {
            s = -Search<false>(-alpha - 1, -alpha, newDepth, ply + 1, !cutNode);
        }
        // In a Pv node the first move gets the full window at once; a later one gets it when its
        // narrow search landed between alpha and beta, where that search gives a bound but no
        // exact score.
        if (Pv && (searched == 1 || (s > alpha && s < beta)))
            s = -Search<true>(-beta, -alpha, newDepth, ply + 1, false);
        UnmakeMove();
        if (w.Stopping())
            return 0;

        if (s > bestScore) {
            bestScore = s;
            if (s > alpha) {
                bestMove = m;
                if (Pv)
                    w.pvTable[ply].Set(m, w.pvTable[ply + 1]);
                if (s >= beta)
                    break;
                alpha = s;
            }
        }
        // A move that raised alpha is bestMove at this point and is left out, so the history
        // updates lower just the moves that failed to raise it.
        if (m != bestMove) {
            if (quiet && quietCount < 64)
                quiets[quietCount++] = m;
            else if (!quiet && captureCount < 64)
                captures[captureCount++] = m;
        }
    }

    // In a singular test an empty count means the excluded move was the sole legal one. Returning
    // alpha, one below singularBeta, makes the caller treat it as singular. Otherwise it is mate
    // or stalemate.
    if (moveCount == 0)
        return excluded != 0 ? alpha : inCheck ? ply - MATE : 0;

    if (bestScore >= beta) {
        if (IsQuiet(bestMove))
            UpdateQuietHistory(bestMove, quiets, quietCount, depth, ply);
        UpdateCaptureHistory(IsQuiet(bestMove) ? 0 : bestMove, captures, captureCount, depth);
    }
    // A singular test's score leaves out a move, so storing it would misstate the position.
    if (excluded == 0) {
        const uint8_t bound = bestScore >= beta ? BOUND_LOWER : Pv && bestMove != 0 ? BOUND_EXACT : BOUND_UPPER;
        StoreHashModern(w.transTable, pos, bestMove, depth, bestScore, bound, ply);
    }
    return bestScore;
}

void ModernSearch::PrepareRoot()
{
    MoveList& list = w.moveLists[0];
    GenAllMoves(w.root, list);
    // Counted before any filter, so that Root can tell mate and stalemate from a list shortened by
    // the front end.
    rootLegal = list.count;
    int kept = 0;
    for (int i = 0; i < list.count; i++) {
        const Move m = list.Move(i);
        if (w.limits.searchMoves != nullptr && !Contains(*w.limits.searchMoves, m))
            continue;
        list.entries[kept++] = list.entries[i];
    }
    list.count = kept;
    // The moves the tables rank best, unless the front end allowed none of them.
    if (w.rootTablebase.active) {
        kept = 0;
        for (int i = 0; i < list.count; i++)
            if (w.rootTablebase.Allows(list.Move(i)))
                list.entries[kept++] = list.entries[i];
        // With none allowed, nothing was copied over, so the list is still whole and its count can
        // stay.
        if (kept > 0)
            list.count = kept;
    }
    // The first order: the table's move, then captures and quiet moves as any node orders them.
    CopyPosition(w.pos, w.root);
    HashHit hit;
    const Move ttMove = ReadHash(w.transTable, w.pos, 0, hit) ? hit.move : 0;
    // Fills plies -4 to -1, which nodes near the root read when they look back. This must precede
    // ScoreMoves, which follows the cont pointers of the two plies above.
    for (int i = 0; i < 4; i++)
        frames[i] = Frame {-INFINITE_SCORE, NO_PREVIOUS_MOVE, 0, contHistory[0][0], {0, 0}, 0};
    ScoreMoves(list, ttMove, 0);
    for (int i = 0; i < list.count; i++)
        PickNext(list, i);
    for (int i = 0; i < list.count; i++)
        rootSortKey[i] = 0;
}

void ModernSearch::SortRoot(int count)
{
    MoveList& list = w.moveLists[0];
    const Move best = w.pvTable[0].Empty() ? 0 : w.pvTable[0].moves[0];
    // The best move's key exceeds any score. If A scored 10, B did not raise alpha and C became
    // best with 25, the order is C, A, B.
    for (int i = 0; i < count; i++)
        list.entries[i].score = list.Move(i) == best ? INFINITE_SCORE + 1 : rootSortKey[i];
    // Insertion: stable, and no memory taken.
    for (int i = 1; i < count; i++) {
        const MoveEntry e = list.entries[i];
        int j = i;
        for (; j > 0 && list.entries[j - 1].score < e.score; j--)
            list.entries[j] = list.entries[j - 1];
        list.entries[j] = e;
    }
    // Moves the next iteration does not reach, after a cutoff or a stop, thus tie at the bottom
    // and keep their present order.
    for (int i = 0; i < count; i++)
        rootSortKey[i] = -INFINITE_SCORE;
}

// Searches the kept root moves once for the given window and fills the worker's root moves, best
// line and sort keys. It starts from a fresh copy of the root, with accumulators to match, so it
// may be called again for a new window. When stopped it returns alpha, which its callers discard.
int ModernSearch::Root(int alpha, int beta, int depth)
{
    Position& pos = w.pos;
    CopyPosition(pos, w.root);
    accumulators.Reset(ActiveNetwork());
    const bool inCheck = pos.InCheck();
    w.pvTable[0].Clear();
    w.nodes++;
    for (RootMove& r : w.rootMoves) {
        r.score = -INFINITE_SCORE;
        r.pv.Clear();
    }
    MoveList& list = w.moveLists[0];
    const int n = list.count;
    if (rootLegal == 0)
        return inCheck ? -MATE : 0;
    At(1).killers[0] = At(1).killers[1] = 0;
    At(1).doubleExtensions = 0;
    At(0).staticEval = inCheck ? -INFINITE_SCORE : Evaluate();

    const bool multi = w.multiPv > 1;
    const int alphaStart = alpha;
    int best = -INFINITE_SCORE;
    // The score of the line the root's variation holds.
    int shown = -INFINITE_SCORE;
    Move bestMove = 0;
    // Several lines: each move's score is exact while it is among the best so far.
    int scores[256];
    int scored = 0;
    for (int i = 0; i < n; i++) {
        const Move m = list.Move(i);
        w.ReportCurrentMove(m, i + 1);
        PrefetchHash(w.transTable, pos.KeyAfter(m));
        At(0).move = m;
        At(0).cont = contHistory[MovePiece(m)][MoveTo(m)];
        MakeMove(m);
        const int newDepth = depth - 1;
        int s;
        if (multi) {
            int threshold = -INFINITE_SCORE;
            if (scored >= w.multiPv) {
                int sorted[256];
                std::copy(scores, scores + scored, sorted);
                // With two lines and scores 40, 10 and 25 so far, the threshold is 25: a new move
                // must beat it to earn an exact score. The copy is partly sorted so that scores
                // stays untouched.
                std::nth_element(sorted, sorted + w.multiPv - 1, sorted + scored, std::greater<int>());
                threshold = sorted[w.multiPv - 1];
            }
            if (threshold == -INFINITE_SCORE) {
                s = -Search<true>(-INFINITE_SCORE, INFINITE_SCORE, newDepth, 1, false);
            } else {
                s = -Search<false>(-threshold - 1, -threshold, newDepth, 1, true);
                if (s > threshold)
                    s = -Search<true>(-INFINITE_SCORE, -threshold, newDepth, 1, false);
            }
            scores[scored++] = s;
        } else if (i == 0) {
            s = -Search<true>(-beta, -alpha, newDepth, 1, false);
        } else {
            // Root moves are reduced one ply less than the table says, from the fourth on. At
            // depth 10 the tenth move has 3, so it is searched at 9 - 2 = 7 plies first.
            int d = newDepth;
            if (depth >= 3 && i >= 3 && IsQuiet(m) && !pos.InCheck())
                d = std::max(
                    1, newDepth - std::max(0, reductions[std::min(depth, MAX_PLY - 1)][std::min(i + 1, 63)] - 1));
            s = -Search<false>(-alpha - 1, -alpha, d, 1, true);
            if (s > alpha && d < newDepth)
                s = -Search<false>(-alpha - 1, -alpha, newDepth, 1, false);
            if (s > alpha && s < beta)
                s = -Search<true>(-beta, -alpha, newDepth, 1, false);
        }
        UnmakeMove();
        if (w.Stopping())
            return alpha;

        // The first move counts even when it fails low, so that there is a line to show and a move
        // to sort first.
        const bool raises = i == 0 || s > alpha;
        // One line: a move that did not raise alpha shows no more than the best so far, so that the
        // line shown is the best line's.
        if (i < ROOT_MOVES) {
            w.rootMoves[i].score = multi || raises ? s : std::min(s, shown);
            w.rootMoves[i].pv.Set(m, w.pvTable[1]);
        }
        rootSortKey[i] = raises || multi ? s : -INFINITE_SCORE;
        if (multi ? s > best : raises) {
            shown = s;
            bestMove = m;
            w.pvTable[0].Set(m, w.pvTable[1]);
        }
        best = std::max(best, s);
        // With several lines alpha stays put, so no cutoff hides a move that belongs among them.
        if (!multi && s > alpha) {
            alpha = s;
            if (s >= beta)
                break;
        }
    }
    const uint8_t bound = best >= beta ? BOUND_LOWER : best > alphaStart || multi ? BOUND_EXACT : BOUND_UPPER;
    StoreHashModern(w.transTable, pos, bestMove, depth, best, bound, 0);
    return best;
}

// Works on the worker's position, so it runs between iterations. When the move ends the game there
// is no reply and the line keeps its one move.
void ModernSearch::ExtendBestLine()
{
    PvLine& pv = w.bestPv;
    if (pv.count != 1)
        return;
    Position& pos = w.pos;
    CopyPosition(pos, w.root);
    accumulators.Reset(ActiveNetwork());
    MakeMove(pv.moves[0]);
    HashHit hit;
    MoveList& replies = lists[1][0];
    GenAllMoves(pos, replies);
    // The table's move is taken only if it is among the replies generated here, since a matching
    // entry could stem from another position.
    if (ReadHash(w.transTable, pos, 1, hit) && hit.move != 0 && Contains(replies, hit.move)) {
        pv.moves[1] = hit.move;
        pv.count = 2;
    } else if (replies.count > 0) {
        // No table move: the reply the ordering ranks first.
        ScoreMoves(replies, 0, 1);
        pv.moves[1] = PickNext(replies, 0);
        pv.count = 2;
    }
    UnmakeMove();
}

void ModernSearch::Iterate(const DeepeningRules& rules)
{
    if (rules.keepRootMoves)
        for (RootMove& r : w.finishedRoot)
            r.pv.Clear();
    if (!w.isHelper)
        w.transTable.NewSearch();
    PrepareRoot();
    int previous = 0;
    for (int depth = 1;; depth++) {
        w.iterDepth = rootDepth = depth;
        int delta = 15;
        int alpha = -INFINITE_SCORE, beta = INFINITE_SCORE;
        if (depth >= 4 && w.multiPv < 2) {
            alpha = std::max(previous - delta, -INFINITE_SCORE);
            beta = std::min(previous + delta, INFINITE_SCORE);
        }
        int s;
        for (;;) {
            s = Root(alpha, beta, depth);
            // Sorted after a failed window too, so that the repeated search starts with the best
            // move found.
            SortRoot(w.moveLists[0].count);
            if (w.Stopping())
                return;
            // On a fail low no move has proved itself, so the line of the earlier search stands.
            if (s > alpha)
                w.bestPv = w.pvTable[0];
            if ((alpha < s && s < beta) || w.multiPv > 1)
                break;
            if (w.ReportIteration(rules, depth, s, s >= beta ? BOUND_LOWER : BOUND_UPPER))
                return;
            // The window widens by half again at each failure.
            if (s <= alpha) {
                // From a window of 5 to 35, a score of -10 gives beta 20 and alpha -25, and the
                // step grows from 15 to 22. The eleventh failure in a row takes the step past 1000
                // and opens the window fully.
                beta = (alpha + beta) / 2;
                alpha = std::max(s - delta, -INFINITE_SCORE);
            } else {
                beta = std::min(s + delta, INFINITE_SCORE);
            }
            delta += delta / 2;
            if (delta > 1000)
                alpha = -INFINITE_SCORE, beta = INFINITE_SCORE;
        }
        previous = s;
        ExtendBestLine();
        // Copied after a completed iteration, so one that is stopped midway leaves the last full
        // set of root moves in place.
        if (rules.keepRootMoves)
            std::copy(w.rootMoves, w.rootMoves + ROOT_MOVES, w.finishedRoot);
        bool end = w.ReportIteration(rules, depth, s, BOUND_EXACT);
        if (rules.playing && (w.limits.SoftLimitReached(w.Elapsed()) || rules.firstIterationOnly))
            end = true;
        if (rules.playing && depth > 5 && s > MATE_SCORE_LIMIT)
            end = true;
        // The next depth must stay below MAX_PLY whatever the limits, while maxDepth binds only
        // when playing.
        if (end || depth + 1 >= MAX_PLY || (rules.playing && depth + 1 > w.limits.maxDepth))
            return;
    }
}

// Runs the same deepening and windows as Iterate but reports nothing, keeps no best line and
// checks no clock or depth limit of its own. What it finds is passed on through the hash table.
void ModernSearch::DeepenAsHelper(int)
{
    PrepareRoot();
    int previous = 0;
    for (int depth = 1; depth < MAX_PLY && !w.Stopping(); depth++) {
        rootDepth = depth;
        int delta = 15;
        int alpha = -INFINITE_SCORE, beta = INFINITE_SCORE;
        if (depth >= 4 && w.multiPv < 2) {
            alpha = std::max(previous - delta, -INFINITE_SCORE);
            beta = std::min(previous + delta, INFINITE_SCORE);
        }
        for (;;) {
            const int s = Root(alpha, beta, depth);
            SortRoot(w.moveLists[0].count);
            if (w.Stopping())
                return;
            previous = s;
            if ((alpha < s && s < beta) || w.multiPv > 1)
                break;
            if (s <= alpha) {
                beta = (alpha + beta) / 2;
                alpha = std::max(s - delta, -INFINITE_SCORE);
            } else {
                beta = std::min(s + delta, INFINITE_SCORE);
            }
            delta += delta / 2;
            if (delta > 1000)
                alpha = -INFINITE_SCORE, beta = INFINITE_SCORE;
        }
    }
}
