// Cost of re-sizing both hash tables: allocation of zeroed tables and release of the old ones.
#include <benchmark/benchmark.h>

#include "frontend/output.h"
#include "search/hash.h"

static void BM_ResizeHash(benchmark::State& state)
{
    uciMode = 1;  // no size lines
    for (auto _ : state)
        ResizeHash(int32_t(state.range(0)));
}
BENCHMARK(BM_ResizeHash)->Arg(1)->Arg(32)->Arg(256)->Unit(benchmark::kMicrosecond);
