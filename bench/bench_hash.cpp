// Cost of re-sizing both hash tables: allocation of zeroed tables and release of the old ones.
#include <benchmark/benchmark.h>

#include "io/output.h"
#include "search/hash.h"

static void BM_ResizeHash(benchmark::State& state)
{
    static TransTable transTable;
    static PawnTable pawnTable;
    SetNotesShown(false);  // no size lines
    for (auto _ : state)
        ResizeHash(transTable, pawnTable, int32_t(state.range(0)));
}
BENCHMARK(BM_ResizeHash)->Arg(1)->Arg(32)->Arg(256)->Unit(benchmark::kMicrosecond);
