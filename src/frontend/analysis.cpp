#include "frontend/analysis.h"

#include "frontend/game.h"
#include "frontend/polling.h"
#include "frontend/thinking.h"
#include "search/hash.h"
#include "search/search.h"

void Analyze(SearchWorker& worker, const Position& game)
{
    // What a position shows must not depend on the search before it.
    worker.Begin(ModeAnalyze, engine.clock, game);
    worker.transTable.Forget();
    PrintSearchedPosition(game);

    // An impossible position is not searched, but the front end still believes it is analysing.
    if (IsPlayablePosition(worker.root))
        worker.Deepen(DeepeningRules {});
    if (!worker.Stopping())
        AwaitAnalysisInput(worker);
    worker.mode = ModeNone;
}
