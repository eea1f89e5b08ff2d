#pragma once
#include <cstdint>
#include <cstdio>

// Self-play for the evaluation's training: games at a fixed node count a move from random openings, whose quiet
// positions are written with the game's result (trainingdata.h). The same settings give the same
// file, so many processes with seeds of their own make one data set.
struct DatagenSettings {
    int64_t games = 0;
    int64_t nodes = 5000;
    uint64_t seed = 1;
    // Random legal moves from the start position before the engine plays; the seed decides
    // whether one more is played, so that both colours begin the engine's part.
    int randomPlies = 8;
    // The games are played with the modern search (and its network) unless this is false.
    bool modern = true;
};

struct DatagenCounts {
    int64_t games = 0;
    int64_t positions = 0;
    int64_t whiteWins = 0;
    int64_t draws = 0;
    int64_t blackWins = 0;
};

// Plays the games and writes their records to out; progress, when set, is called after each game.
DatagenCounts GenerateData(
    const DatagenSettings& settings, FILE* out, void (*progress)(const DatagenCounts&) = nullptr);
