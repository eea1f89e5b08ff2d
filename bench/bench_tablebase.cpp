// Syzygy probing: the cost of one win/draw/loss probe, and the search's node rate in endgames with
// and without the tables (the four-piece tables of the test data); the checks of the table files
// before the library sees them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "chess/bitboards.h"
#include "io/output.h"
#include "search/search.h"
#include "search/tablebase.h"
#include "search/tablefile.h"

namespace {

// Legal positions in the tables (the library stops the program on a side to move that can take a
// king): each kind of table, both sides to move.
const char* const PROBED[] = {
    "8/8/8/4k3/8/8/8/R3K3 w - - 0 1",
    "3k4/3r4/8/2K5/8/8/8/7Q b - - 0 1",
    "8/8/8/2k5/8/8/3KP3/8 w - - 0 1",
    "8/8/3k4/3r4/8/8/3R4/3K4 b - - 0 1",
    "8/8/4k3/8/1p6/8/8/1B2K3 w - - 0 1",
    "8/8/8/8/2k5/2p5/8/1K1N4 b - - 0 1",
};

// Endgames of four and five pieces: captures lead into the tables.
const char* const ENDGAMES[] = {
    "8/8/4k3/8/3PK3/8/r7/7R w - - 0 1",
    "8/5k2/8/3p4/3P4/4K3/5P2/8 w - - 0 1",
    "8/8/8/2k5/8/2b2P2/5K2/4R3 w - - 0 1",
    "3k4/3r4/8/3K4/8/8/8/7Q w - - 0 1",
};

std::string TablePath() { return QUELM_TEST_DATA "/syzygy"; }

struct Loaded {
    Tablebases tables;
    Loaded()
    {
        InitTables();
        InitHashKeys();
        SetInfoPrefix("info string ");
        SetTablebasePath(tables, TablePath());
    }
};

Loaded& Tables()
{
    static Loaded loaded;
    return loaded;
}

void BM_ProbeWdl(benchmark::State& state)
{
    Tables();
    std::vector<std::unique_ptr<Position>> positions;
    for (const char* fen : PROBED) {
        positions.push_back(std::make_unique<Position>());
        positions.back()->SetFEN(fen);
    }
    size_t i = 0;
    int wdl = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ProbeWdl(*positions[i], wdl));
        i = (i + 1) % positions.size();
    }
}
BENCHMARK(BM_ProbeWdl);

// Every endgame to depth 10 from empty tables; the rate is in nodes a second. Argument 1: with the
// Syzygy tables.
void BM_EndgameSearch(benchmark::State& state)
{
    Loaded& loaded = Tables();
    TransTable transTable;
    PawnTable pawnTable;
    AllocateHash(transTable, pawnTable, DEFAULT_HASH_ENTRIES, DEFAULT_PAWN_ENTRIES);
    auto worker = std::make_unique<SearchWorker>(transTable, pawnTable);
    worker->tablebases = state.range(0) != 0 ? &loaded.tables : nullptr;
    SearchLimits limits;
    limits.SetInfinite();
    limits.maxDepth = 10;
    DeepeningRules rules;
    rules.playing = true;
    auto pos = std::make_unique<Position>();
    int64_t nodes = 0, hits = 0;
    for (auto _ : state) {
        for (const char* fen : ENDGAMES) {
            pos->SetFEN(fen);
            transTable.Forget();
            transTable.ResetAge();
            worker->Begin(ModeThink, limits, *pos);
            worker->Deepen(rules);
            nodes += worker->NodeCount();
            hits += worker->tbHits;
        }
    }
    state.counters["nodes/s"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
    state.counters["nodes"] = benchmark::Counter(double(nodes), benchmark::Counter::kAvgIterations);
    state.counters["tbhits"] = benchmark::Counter(double(hits), benchmark::Counter::kAvgIterations);
    transTable.Free();
    pawnTable.Free();
}
BENCHMARK(BM_EndgameSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The checks of every table file of the test data (4.4 MB): argument 1 with the checksums, which
// read every byte; 0 the length, magic bytes and header alone.
void BM_CheckTableFiles(benchmark::State& state)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(TablePath()))
        files.push_back(entry.path());
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const std::filesystem::path& file : files) {
            benchmark::DoNotOptimize(
                CheckTableFile(file.string(), file.stem().string(), file.extension() == ".rtbw", state.range(0) != 0));
            bytes += int64_t(std::filesystem::file_size(file));
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_CheckTableFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Setting the path: the checks, the folder of links and the library's start.
void BM_SetTablebasePath(benchmark::State& state)
{
    Loaded& loaded = Tables();
    // Its line goes nowhere.
    fflush(stdout);
    const int saved = dup(1), null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    for (auto _ : state)
        SetTablebasePath(loaded.tables, TablePath());
    dup2(saved, 1);
    close(saved);
}
BENCHMARK(BM_SetTablebasePath)->Unit(benchmark::kMillisecond);

}  // namespace
