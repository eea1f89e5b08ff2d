#include "tools/perft.h"

#include "chess/movegen.h"
#include "chess/movetext.h"
#include "io/output.h"
#include "platform/platform.h"

namespace {

// One list a remaining depth.
MoveList perftLists[PERFT_MAX_DEPTH + 1];

// Counts already made, by position and remaining depth: the move orders of a deep tree meet in the
// same positions again and again. A count depends on nothing but the position and the depth, so the
// table holds from one command to the next. The depth is kept in the count's low byte.
struct PerftEntry {
    uint64_t key;
    uint64_t countAndDepth;
};
constexpr size_t PERFT_ENTRIES = size_t(1) << 20;
constexpr uint64_t PERFT_COUNT_LIMIT = uint64_t(1) << 56;
PerftEntry* perftTable = nullptr;

// Keys of what the position's hash leaves out and generation depends on: castling rights and the
// en-passant square.
constexpr uint64_t SplitMix(uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}
struct PerftKeys {
    uint64_t castlings[16];
    uint64_t ep[NF + 1];
};
constexpr PerftKeys MakePerftKeys()
{
    PerftKeys k {};
    for (int i = 0; i < 16; i++)
        k.castlings[i] = SplitMix(uint64_t(i));
    for (int s = 0; s <= NF; s++)
        k.ep[s] = SplitMix(uint64_t(100 + s));
    return k;
}
constexpr PerftKeys perftKeys = MakePerftKeys();

uint64_t PerftKey(const Position& pos)
{
    return pos.Hash() ^ perftKeys.castlings[pos.Castlings() & 0x0F] ^ perftKeys.ep[pos.Ep()];
}

// The table is had once, at the first count; without memory for it, counts go without.
void EnsurePerftTable()
{
    static bool tried = false;
    if (!tried) {
        tried = true;
        perftTable = static_cast<PerftEntry*>(PlatformAllocateLarge(PERFT_ENTRIES * sizeof(PerftEntry)));
    }
}

uint64_t Leaves(Position& pos, int depth)
{
    if (depth == 0)
        return 1;
    // The last ply is counted, not made: the generator is strictly legal.
    if (depth == 1)
        return uint64_t(CountLegalMoves(pos));
    PerftEntry* entry = nullptr;
    uint64_t key = 0;
    if (perftTable != nullptr) {
        key = PerftKey(pos);
        entry = &perftTable[key & (PERFT_ENTRIES - 1)];
        if (entry->key == key && (entry->countAndDepth & 0xff) == uint64_t(depth))
            return entry->countAndDepth >> 8;
    }
    MoveList& list = perftLists[depth];
    GenAllMoves(pos, list);
    uint64_t total = 0;
    for (int i = 0; i < list.Size(); i++) {
        pos.MakeMove(list.Move(i));
        total += Leaves(pos, depth - 1);
        pos.UnmakeMove();
    }
    if (entry != nullptr && total < PERFT_COUNT_LIMIT)
        *entry = {key, total << 8 | uint64_t(depth)};
    return total;
}

}  // namespace

uint64_t CountLeaves(Position& pos, int depth)
{
    EnsurePerftTable();
    return Leaves(pos, depth);
}

void Perft(const Position& game, int depth, bool (*stopRequested)())
{
    if (depth < 1)
        depth = 1;
    if (depth > PERFT_MAX_DEPTH) {
        OutF("perft: depth %d is above the limit of %d\n", depth, PERFT_MAX_DEPTH);
        return;
    }
    static Position pos;  // a private copy: the game position is never touched
    pos = game;
    const int64_t start = PlatformMilliseconds();
    MoveList& list = perftLists[depth];
    GenAllMoves(pos, list);
    Out("\n");
    uint64_t total = 0;
    int i = 0;
    bool stopped = false;
    char buf[16];
    for (; i < list.Size(); i++) {
        const Move m = list.Move(i);
        pos.MakeMove(m);
        const uint64_t count = CountLeaves(pos, depth - 1);
        pos.UnmakeMove();
        OutF(" %s - %llu\n", MoveToText(m, buf), (unsigned long long)count);
        total += count;
        if (stopRequested != nullptr && stopRequested()) {
            stopped = true;
            break;
        }
    }
    if (stopped)
        return;
    const int64_t elapsed = PlatformMilliseconds() - start;
    OutF("\n Nodes: %llu\n", (unsigned long long)total);
    OutF(" Time:  %lf\n", elapsed / 1000.0);
    // With no measurable time the rate is taken over one millisecond.
    OutF(" Knps:  %lf\n\n", total * 0.001 * 1000.0 / double(elapsed > 0 ? elapsed : 1));
}
