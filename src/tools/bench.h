#pragma once
#include <cstdint>

#include "search/search.h"

// The "bench" command: fixed positions searched to a fixed depth, each with empty tables of the
// built-in size whatever "-hash" says, without a clock and without reading input. The node total
// is the signature of the search: the same in every build, changed only by a change of the search.
// With more than one thread the total varies from run to run; the time is the figure then.
struct BenchResult {
    int64_t nodes;
    int64_t milliseconds;
};
// Each search style has a signature of its own.
BenchResult RunBench(int threadCount = 1, SearchStyle style = SearchStyle::Classic);
// Runs it and prints the positions, the node total and the rate.
void Bench(int threadCount = 1, SearchStyle style = SearchStyle::Classic);
