#include "chess/zobrist.h"

#include "chess/random.h"
#include "chess/types.h"

uint64_t ZobristKey[64][14];
uint32_t ZobristPawnKey[64][14];
uint64_t ZobristSideKey;
uint64_t ZobristCastleKey[4][8];

void InitHashKeys()
{
    SetRandomSeed(42);
    for (int s = 0; s < 64; s++) {
        for (int p = 0; p < 14; p++) {
            ZobristKey[s][p] = Rand64();
            ZobristPawnKey[s][p] = (p == WPAWN || p == BPAWN) ? Rand32() : 0;
        }
    }
    ZobristSideKey = Rand64();
    // A generator of their own, so that the keys above and the draws after them stay as they were.
    uint64_t x = 960;
    for (auto& right : ZobristCastleKey)
        for (uint64_t& key : right) {
            x += 0x9e3779b97f4a7c15ULL;
            uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            key = z ^ (z >> 31);
        }
}
