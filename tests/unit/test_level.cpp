#include <gtest/gtest.h>

#include "search/level.h"

namespace {

// A higher level searches more and chooses less freely within each search's part of the range, the
// modern search above the classic one's top; figures outside the range are its ends.
TEST(PlayingLevel, MonotoneOverTheRange)
{
    Level last = LevelFor(LEVEL_ELO_MIN);
    EXPECT_GE(last.nodes, 500);
    EXPECT_FALSE(last.modern);
    for (int elo = LEVEL_ELO_MIN + 10; elo <= LEVEL_ELO_MAX; elo += 10) {
        const Level l = LevelFor(elo);
        EXPECT_EQ(l.modern, elo > LEVEL_ELO_CLASSIC_MAX) << elo;
        if (l.modern == last.modern) {
            EXPECT_GE(l.nodes, last.nodes) << elo;
        }
        EXPECT_LE(l.spread, last.spread) << elo;
        EXPECT_GE(l.spread, 0) << elo;
        if (!l.modern) {
            EXPECT_GT(l.spread, 0) << elo;
        }
        last = l;
    }
    EXPECT_EQ(LevelFor(0).nodes, LevelFor(LEVEL_ELO_MIN).nodes);
    EXPECT_EQ(LevelFor(5000).nodes, LevelFor(LEVEL_ELO_MAX).nodes);
    EXPECT_TRUE(LevelFor(5000).modern);
}

RootMove Scored(Move m, int score)
{
    RootMove r;
    r.pv.count = 1;
    r.pv.moves[0] = m;
    r.score = score;
    return r;
}

int NoNoise(int) { return 0; }
int FullNoise(int spread) { return spread; }

// The choice is among the best four moves, never one more than the spread below the best, and the
// best when chance adds nothing.
TEST(PlayingLevel, ChoiceIsBounded)
{
    // Search order is not score order; the last two slots were never searched.
    RootMove moves[8] = {Scored(1, 10), Scored(2, 50), Scored(3, 45), Scored(4, 40), Scored(5, 35), Scored(6, 49)};
    moves[6].score = -INFINITE_SCORE;
    EXPECT_EQ(ChooseLevelMove(moves, 8, 100, NoNoise), 2u);
    // With the most noise for everyone the best still wins a tie with itself: first among equals.
    EXPECT_EQ(ChooseLevelMove(moves, 8, 100, FullNoise), 2u);
    // Noise for the k-th candidate asked only: the fourth best (40) can win, the fifth (35) is never
    // asked, and the third (45) is out of reach of a spread of 4.
    static int calls, favoured;
    auto only = [](int spread) { return calls++ == favoured ? spread : 0; };
    calls = 0, favoured = 3;
    EXPECT_EQ(ChooseLevelMove(moves, 8, 100, only), 4u);
    calls = 0, favoured = 4;
    EXPECT_EQ(ChooseLevelMove(moves, 8, 100, only), 2u);
    calls = 0, favoured = 2;
    EXPECT_EQ(ChooseLevelMove(moves, 8, 4, only), 2u);
    calls = 0, favoured = 1;
    EXPECT_EQ(ChooseLevelMove(moves, 8, 4, only), 6u);
    RootMove none[2] = {};
    EXPECT_EQ(ChooseLevelMove(none, 2, 100, NoNoise), 0u);
}

}  // namespace
