#include "tools/bench.h"

#include <cinttypes>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "io/output.h"
#include "platform/platform.h"
#include "search/search.h"
#include "search/threads.h"

namespace {

constexpr int BENCH_DEPTH = 7;
// The modern search prunes enough that its trees at that depth are too small to time.
constexpr int BENCH_DEPTH_MODERN = 13;

int BenchDepth(SearchStyle style) { return style == SearchStyle::Modern ? BENCH_DEPTH_MODERN : BENCH_DEPTH; }

// The start, middle games and end games from play; no mating attacks, whose fixed-depth trees
// measure the check extensions more than the search.
const char* const BENCH_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkb1r/pp3ppp/2n1pn2/2pp4/3P4/2PBPN2/PP3PPP/RNBQK2R w KQkq - 0 6",
    "r2q1rk1/1pp1p2p/2n1b1pb/p2p4/1PNPP1n1/P5P1/2P3BP/BR1QK2R b K e3 0 17",
    "r3kb1r/pp2pppp/q7/N1p5/Q7/6Pn/PP2RPBP/R4K2 b kq - 6 18",
    "8/8/5p2/4p1p1/4P2p/1k2PKnP/6P1/8 b - - 3 61",
    "6k1/p1p3pp/1p1b4/1R6/1P3p2/PK1P1P2/2P1rq2/1R1Q4 w - - 2 33",
    "2r3k1/pp3pp1/2n1p2p/3p4/3P4/P1N1P3/1P3PPP/2R3K1 w - - 0 25",
    "r1q1kb1r/1ppbnpp1/p1n1p3/4P2p/4B2B/2N2N2/PPP2PPP/R2Q1RK1 w kq - 2 12",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP1QPPP/R4RK1 w - - 0 12",
    "8/4K3/3N2k1/1p1PP2p/3n4/1p6/5r2/2R5 w - - 12 53",
    "8/5pk1/6p1/3P3p/1p2R2P/1P2K1P1/r7/8 w - - 0 45",
    "r4rk1/1b2qppp/p3pn2/1pb5/4P3/P1N2N2/1PQ1BPPP/R1B2RK1 w - - 0 14",
};

}  // namespace

BenchResult RunBench(int threadCount, SearchStyle style)
{
    BenchResult result = {0, 0};
    // Empty tables of the built-in size, freed with the bench.
    auto tables = std::make_unique<OwnedTables>(DEFAULT_HASH_ENTRIES, DEFAULT_PAWN_ENTRIES);
    if (!tables->usable) {
        Out("bench: not enough memory for the tables\n");
        return result;
    }
    auto worker = std::make_unique<SearchWorker>(tables->transTable, tables->pawnTable);
    if (!worker->SetStyle(style)) {
        Out("bench: not enough memory for the modern search\n");
        return result;
    }
    SearchThreads threads;
    if (threads.Resize(threadCount, tables->transTable) > 1)
        worker->helpers = &threads;
    SearchLimits limits;
    limits.SetInfinite();
    limits.maxDepth = BenchDepth(style);
    DeepeningRules rules;
    rules.playing = true;
    auto pos = std::make_unique<Position>();
    const int64_t start = PlatformMilliseconds();
    for (const char* fen : BENCH_POSITIONS) {
        pos->SetFEN(fen);
        // Each position from an empty transposition table, as a new game has it.
        tables->transTable.Forget();
        tables->transTable.ResetAge();
        worker->Begin(ModeThink, limits, *pos);
        worker->Deepen(rules);
        result.nodes += worker->NodeCount();
    }
    result.milliseconds = PlatformMilliseconds() - start;
    return result;
}

void Bench(int threadCount, SearchStyle style)
{
    OutF("bench: %d positions to depth %d", int(std::size(BENCH_POSITIONS)), BenchDepth(style));
    if (threadCount > 1)
        OutF(", %d threads", threadCount);
    if (style == SearchStyle::Modern)
        Out(", modern search");
    Out("\n");
    const BenchResult r = RunBench(threadCount, style);
    OutF("Nodes searched: %" PRId64 "\n", r.nodes);
    OutF("Nodes/second: %" PRId64 "\n", r.nodes * 1000 / (r.milliseconds > 0 ? r.milliseconds : 1));
}
