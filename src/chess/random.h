#pragma once
#include <cstdint>

// The engine's one generator (a linear congruential one): the Zobrist keys are drawn from it at a
// fixed seed, the book's and the levels' choices after the start-up seed.
void SetRandomSeed(uint32_t v);
uint32_t Rand32();
uint64_t Rand64();
