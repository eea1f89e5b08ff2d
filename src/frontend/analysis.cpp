#include "frontend/analysis.h"

#include "frontend/output.h"
#include "frontend/polling.h"
#include "frontend/thinking.h"
#include "platform/platform.h"
#include "search/hash.h"
#include "search/search.h"

namespace {

// Iterative deepening to depth 63; returns early when input stops it.
void Deepen(const Position& root)
{
    int alpha = -INFINITE_SCORE, beta = INFINITE_SCORE;
    iterDepth = 1;
    for (int d = 1; d < MAX_PLY;) {
        const int score = SearchRoot(root, alpha, beta, d);
        if (stopFlag != StopNone)
            return;
        if (score <= alpha) {
            PrintThinking(root, d, score, "?");
            alpha = -INFINITE_SCORE;
            beta = INFINITE_SCORE;
        } else {
            bestPv = pvTable[0];
            if (score >= beta) {
                PrintThinking(root, d, score, "!");
                alpha = -INFINITE_SCORE;
                beta = INFINITE_SCORE;
            } else {
                PrintThinking(root, d, score, "");
                alpha = score - ASPIRATION;
                beta = score + ASPIRATION;
                d++;
            }
        }
        iterDepth = d < MAX_PLY ? d : MAX_PLY - 1;
    }
}

}  // namespace

void Analyze(const Position& game)
{
    // What a position shows must not depend on the search before it.
    bestPv.Clear();
    static Position root;
    BeginSearch(ModeAnalyze, root, game);
    ClearHash();
    PrintSearchedPosition(game);

    // An impossible position is not searched, but the front end still believes it is analysing.
    if (IsPlayablePosition(root))
        Deepen(root);
    if (stopFlag == StopNone)
        AwaitAnalysisInput();
    searchMode = ModeNone;
}
