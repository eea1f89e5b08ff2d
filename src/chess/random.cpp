/*
 * Steps one 32-bit state shared by all callers; Rand64 folds five successive draws into 64 bits.
 */
#include "chess/random.h"

static uint32_t randomState;

void SetRandomSeed(uint32_t v) { randomState = v; }

uint32_t Rand32()
{
    randomState = randomState * 1664525u + 1013904223u;
    return randomState;
}

uint64_t Rand64()
{
    uint64_t r = 0;
    for (int i = 0; i < 5; i++)
        r = (r << 16) ^ Rand32();
    return r;
}
