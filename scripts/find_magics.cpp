// Finds magic multipliers for the sliding-attack tables and prints them as C++ arrays.
// Build: g++ -O2 -std=c++20 -Isrc scripts/find_magics.cpp src/chess/bitboards.cpp -o find_magics
#include <cstdio>
#include <vector>

#include "chess/bitboards.h"

const uint64_t BishopMagicNumbers[64] = {};
const uint64_t RookMagicNumbers[64] = {};

[[noreturn]] void AssertFailed(const char*, const char*, int) { __builtin_trap(); }

// The seed is fixed, so each run draws the same sequence; it must not be zero, because the shifts
// and XORs in Next would then return zero forever.
static uint64_t state = 0x9E3779B97F4A7C15ULL;
static uint64_t Next()
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// Two occupancies may share a slot only when their attack sets are equal; the first differing pair
// rejects the multiplier.
static bool Works(int s, bool bishop, uint64_t magic, const std::vector<Bitboard>& occs,
                  const std::vector<Bitboard>& atts, int bits)
{
    static std::vector<Bitboard> used;
    static std::vector<int> epoch;
    static int now = 0;
    used.assign(size_t(1) << bits, 0);
    epoch.assign(size_t(1) << bits, 0);
    now++;
    for (size_t i = 0; i < occs.size(); i++) {
        // The top bits of the product form the index: with bits = 6 the shift is 58, giving 0 to
        // 63.
        size_t idx = (occs[i] * magic) >> (64 - bits);
        if (epoch[idx] != now) {
            epoch[idx] = now;
            used[idx] = atts[i];
        } else if (used[idx] != atts[i])
            return false;
    }
    (void)s;
    (void)bishop;
    return true;
}

static uint64_t Find(int s, bool bishop, uint64_t fixed)
{
    Bitboard mask = RelevantMask(s, bishop);
    int bits = CountBits(mask);
    std::vector<Bitboard> occs, atts;
    Bitboard sub = 0;
    do {
        occs.push_back(sub);
        atts.push_back(SlowAttacks(s, sub, bishop));
        // Steps through the subsets of mask in ascending order: for mask 5 that is 0, 1, 4, 5,
        // then 0 again, which ends the loop.
        sub = (sub - mask) & mask;
    } while (sub);
    if (fixed) {
        // A failing given multiplier is still returned and printed; the warning goes to stderr,
        // apart from the arrays on stdout.
        if (!Works(s, bishop, fixed, occs, atts, bits))
            std::fprintf(stderr, "given multiplier fails on square %d\n", s);
        return fixed;
    }
    for (;;) {
        // ANDing three draws leaves each bit set about one time in eight, so candidates are
        // sparse.
        uint64_t m = Next() & Next() & Next();
        if (CountBits((mask * m) & 0xFF00000000000000ULL) < 6)
            continue;
        if (Works(s, bishop, m, occs, atts, bits))
            return m;
    }
}

int main()
{
    InitTables();
    for (int bishop = 1; bishop >= 0; bishop--) {
        std::printf("const uint64_t %sMagicNumbers[64] = {\n", bishop ? "Bishop" : "Rook");
        for (int s = 0; s < 64; s++) {
            uint64_t fixed = 0;
            if (bishop && s == 0) fixed = 0x40080100420440ULL;
            if (bishop && s == 27) fixed = 0x1020a00040050ULL;
            if (!bishop && s == 0) fixed = 0x10824004082ULL;
            if (!bishop && s == 63) fixed = 0x80002882104000ULL;
            std::printf("    0x%llxULL,\n", (unsigned long long)Find(s, bishop, fixed));
        }
        std::printf("};\n\n");
    }
}
