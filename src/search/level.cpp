#include "search/level.h"

#include <algorithm>
#include <cmath>

Level LevelFor(int elo)
{
    const int e = std::clamp(elo, LEVEL_ELO_MIN, LEVEL_ELO_MAX);
    // The node count doubles every 110 points from 2000 at the bottom. Below 1500 the choice widens
    // too, by 0.5 cp a point: a node limit alone cannot make the engine weak enough there, since a
    // search of a few thousand nodes still sees every short tactic.
    const double nodes = 2000.0 * std::exp2(double(e - LEVEL_ELO_MIN) / 110.0);
    const int spread = 15 + (e < 1500 ? (1500 - e) / 2 : 0);
    return {int64_t(nodes), spread};
}

Move ChooseLevelMove(const RootMove* moves, int count, int spread, int (*noise)(int spread))
{
    // The best few by score, ties in search order.
    int order[ROOT_MOVES];
    int n = 0;
    for (int i = 0; i < count && i < ROOT_MOVES; i++)
        if (!moves[i].pv.Empty() && moves[i].score > -INFINITE_SCORE)
            order[n++] = i;
    std::stable_sort(order, order + n, [moves](int a, int b) { return moves[a].score > moves[b].score; });
    n = std::min(n, LEVEL_CANDIDATES);
    if (n == 0)
        return 0;
    const int best = moves[order[0]].score;
    Move chosen = 0;
    int chosenValue = 0;
    for (int k = 0; k < n; k++) {
        const RootMove& r = moves[order[k]];
        if (r.score < best - spread)
            break;
        const int value = r.score + noise(spread);
        if (chosen == 0 || value > chosenValue) {
            chosen = r.pv.moves[0];
            chosenValue = value;
        }
    }
    return chosen;
}
