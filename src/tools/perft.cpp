#include "tools/perft.h"

#include "chess/movegen.h"
#include "chess/movetext.h"
#include "io/output.h"
#include "platform/platform.h"

namespace {

// One list a remaining depth.
MoveList perftLists[PERFT_MAX_DEPTH + 1];

}  // namespace

uint64_t CountLeaves(Position& pos, int depth)
{
    if (depth == 0)
        return 1;
    // The last ply is counted, not made: the generator is strictly legal.
    if (depth == 1)
        return uint64_t(CountLegalMoves(pos));
    MoveList& list = perftLists[depth];
    GenAllMoves(pos, list);
    uint64_t total = 0;
    for (int i = 0; i < list.Size(); i++) {
        pos.MakeMove(list.Move(i));
        total += CountLeaves(pos, depth - 1);
        pos.UnmakeMove();
    }
    return total;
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
