#pragma once
#include <cstdint>

// The engine's one generator (a linear congruential one): the Zobrist keys are drawn from it at a
// fixed seed, the book's and the levels' choices after the start-up seed.
void SetRandomSeed(uint32_t v);
uint32_t Rand32();
uint64_t Rand64();

// A generator of its own state, for a program's reproducible choices (the data generator's openings,
// the trainer's start, the tests' random games): SplitMix64, the same numbers from a seed everywhere.
struct SplitMix64 {
    uint64_t state;
    uint64_t Next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
};
