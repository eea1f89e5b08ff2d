#pragma once
#include <cstdint>

#include "search/search.h"

// Playing levels for people ("UCI_LimitStrength", "UCI_Elo"), in Elo on the scale of Stockfish's own
// levels at 10 s + 0.1 s. From 800 up to about the classic search's own strength there; above it the
// levels play with the modern search, up to about its own strength.
constexpr int LEVEL_ELO_MIN = 800;
constexpr int LEVEL_ELO_CLASSIC_MAX = 1850;
constexpr int LEVEL_ELO_MAX = 2240;
// A middle level, for a player who turns the limit on without choosing one.
constexpr int LEVEL_ELO_DEFAULT = 1500;
// The most moves a level chooses among.
constexpr int LEVEL_CANDIDATES = 4;

// What a level searches and how freely it chooses.
struct Level {
    // The search stops at the first input check past this many nodes.
    int64_t nodes;
    // A move this many centipawns below the best may still be played; nothing further below.
    int spread;
    // Searched with the modern search, whatever the search in use.
    bool modern;
};

// The level of an Elo figure; figures outside the range are taken as its nearest end.
Level LevelFor(int elo);

// A level's choice among the root moves of a finished iteration: each of the best few gets its score
// plus a random part of spread, and the highest sum is played. noise(i) gives a number from 0 to
// spread for candidate i. 0 when no move has a score.
Move ChooseLevelMove(const RootMove* moves, int count, int spread, int (*noise)(int spread));
