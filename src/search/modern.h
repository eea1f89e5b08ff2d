#pragma once
#include <cstdint>

#include "eval/nnue.h"
#include "search/search.h"

static_assert(AccumulatorStack::SIZE > MAX_PLY, "an accumulator for every ply of the search");

// The modern search of one worker: a fail-soft principal variation search that prunes by the static
// evaluation and by the move's history, reduces late moves by a logarithmic table and extends
// singular moves; its iterations, reports and limits are the worker's. It owns the tables that
// search learns from as it goes; the worker owns everything the two styles share.
class ModernSearch {
public:
    explicit ModernSearch(SearchWorker& worker);
    ModernSearch(const ModernSearch&) = delete;
    ModernSearch& operator=(const ModernSearch&) = delete;

    // Every search starts from empty histories and killers.
    void NewSearch();
    // Iterative deepening with aspiration windows, as the worker's Deepen runs it.
    void Iterate(const DeepeningRules& rules);
    // A helper's search of the worker's root until it is stopped.
    void DeepenAsHelper(int number);

    // The static evaluation every modern node uses, side to move's point of view: the network's,
    // short of the tables' and the mates' scores.
    int Evaluate();

private:
    // What a node leaves for its descendants, by ply.
    struct Frame {
        int staticEval;
        // The move made from this ply; 0 for a null move.
        Move move;
        // The one move a singular test leaves out.
        Move excluded;
        // The continuation history of the move made from this ply.
        int16_t (*cont)[64];
        Move killers[2];
        int doubleExtensions;
    };
    static constexpr int FRAME_BASE = 4;
    static constexpr int HISTORY_MAX = 16384;

    template <bool Pv> int Search(int alpha, int beta, int depth, int ply, bool cutNode);
    template <bool Pv> int Quiescence(int alpha, int beta, int ply);
    int Root(int alpha, int beta, int depth);

    // The legal root moves, less those the front end or the tables leave out.
    void PrepareRoot();
    // The root moves for the next iteration: best first, then by their scores.
    void SortRoot(int count);
    // A line of one move gets the table's reply, so that a ponder move follows it.
    void ExtendBestLine();

    void ScoreMoves(MoveList& list, Move ttMove, int ply);
    void ScoreCaptures(MoveList& list);
    int QuietHistory(Move m, int ply) const;
    void UpdateQuietHistory(Move best, const Move* quiets, int quietCount, int depth, int ply);
    void UpdateCaptureHistory(Move best, const Move* captures, int captureCount, int depth);

    Frame& At(int ply) { return frames[ply + FRAME_BASE]; }

    // The moves of the search, the network's accumulators following them.
    void MakeMove(Move m)
    {
        accumulators.Push(w.pos, m);
        w.pos.MakeMove(m);
    }
    void UnmakeMove()
    {
        w.pos.UnmakeMove();
        accumulators.Pop();
    }
    void MakeNullMove()
    {
        accumulators.PushNull();
        w.pos.MakeNullMove();
    }
    void UnmakeNullMove()
    {
        w.pos.UnmakeNullMove();
        accumulators.Pop();
    }

    SearchWorker& w;
    // The network's accumulators of the line searched, by ply.
    AccumulatorStack accumulators;
    int rootDepth = 1;
    int nmpMinPly = 0;
    int rootLegal = 0;
    int rootSortKey[256];
    Frame frames[MAX_PLY + FRAME_BASE + 4];
    // Two lists a ply: the node's own and its singular test's.
    MoveList lists[MAX_PLY + 1][2];
    int16_t mainHistory[2][64][64];
    int16_t captureHistory[14][64][8];
    Move counterMoves[14][64];
    int16_t contHistory[14][64][14][64];
    uint8_t reductions[MAX_PLY][64];
};
