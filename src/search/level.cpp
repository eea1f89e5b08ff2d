#include "search/level.h"

#include <algorithm>
#include <cmath>

namespace {

// Measured points of the scale: 1400 and above against Stockfish's levels at 10 s + 0.1 s, those
// below by the levels' matches against each other, down from 1400; levels between them are
// interpolated, the node count geometrically. The top searches about what the engine does at full
// strength in a move at that clock. Below it the choice among the best moves does most of the
// weakening: a search of a few thousand nodes still sees every short tactic, and Stockfish's own
// low levels err freely.
struct LevelPoint {
    int elo;
    double nodes;
    int spread;
};
constexpr LevelPoint CLASSIC_SCALE[] = {
    {LEVEL_ELO_MIN, 500, 400},
    {1000, 1700, 265},
    {1200, 5500, 145},
    {1400, 14000, 100},
    {1600, 50000, 45},
    {1800, 250000, 20},
    {LEVEL_ELO_CLASSIC_MAX, 600000, 10},
};
// Above the classic search's top the modern search plays its best move (a spread would cost it a
// search of several lines), from just above that top. Measured against Stockfish's levels at
// 10 s + 0.1 s: 4 000 nodes about 1915, 30 000 about 2120, 150 000 about 2240.
constexpr LevelPoint MODERN_SCALE[] = {
    {LEVEL_ELO_CLASSIC_MAX, 2000, 0},
    {2120, 30000, 0},
    {LEVEL_ELO_MAX, 150000, 0},
};

template <size_t N> Level Interpolate(const LevelPoint (&scale)[N], int elo, bool modern)
{
    size_t i = 0;
    while (i + 2 < N && scale[i + 1].elo < elo)
        i++;
    const LevelPoint &a = scale[i], &b = scale[i + 1];
    const double t = double(elo - a.elo) / double(b.elo - a.elo);
    const double nodes = a.nodes * std::pow(b.nodes / a.nodes, t);
    const int spread = int(std::lround(a.spread + (b.spread - a.spread) * t));
    return {int64_t(nodes), spread, modern};
}

}  // namespace

Level LevelFor(int elo)
{
    const int e = std::clamp(elo, LEVEL_ELO_MIN, LEVEL_ELO_MAX);
    if (e <= LEVEL_ELO_CLASSIC_MAX)
        return Interpolate(CLASSIC_SCALE, e, false);
    return Interpolate(MODERN_SCALE, e, true);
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
