// The opening book: PGN import speed (games and plies a second) for Debian's eco.pgn and for a larger
// file of full games, and the cost of a probe and of "bk" on a book of a million entries.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

#include "book/book.h"
#include "book/import.h"
#include "book/probe.h"
#include "chess/bitboards.h"
#include "chess/movegen.h"
#include "chess/movetext.h"
#include "frontend/commands.h"
#include "frontend/game.h"

namespace {

const char* ECO_PGN = "/usr/share/pgn-extract/eco.pgn";

void Setup()
{
    static bool done = [] {
        InitTables();
        InitHashKeys();
        return true;
    }();
    (void)done;
}

// Standard output to /dev/null while a benchmark prints progress lines or listings.
struct Silence {
    int saved;
    Silence()
        : saved(dup(1))
    {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~Silence()
    {
        dup2(saved, 1);
        close(saved);
    }
};

std::string ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Full games of random legal moves, up to 200 plies, in SAN with move numbers, checks and tags: a PGN
// much larger than eco.pgn whose every game runs long.
std::string RandomGames(int games)
{
    std::mt19937 random(2008);
    static Position pos;
    std::string pgn;
    char san[16];
    for (int g = 1; g <= games; g++) {
        pgn += "[Event \"random game " + std::to_string(g) + "\"]\n[Result \"*\"]\n\n";
        pos.SetInitial();
        std::string line;
        for (int ply = 0; ply < 200; ply++) {
            MoveList list;
            GenAllMoves(pos, list);
            if (list.Size() == 0)
                break;
            Move m = list.Move(int(random() % unsigned(list.Size())));
            if (pos.Side() == WHITE)
                line += std::to_string(ply / 2 + 1) + ". ";
            line += MoveToSAN(m, list, san);
            pos.MakeMove(m);
            line += pos.InCheck() ? "+ " : " ";
            if (line.size() > 72) {
                pgn += line + "\n";
                line.clear();
            }
        }
        pgn += line + "*\n\n";
    }
    return pgn;
}

// Imports the text once per iteration into a cleared book; counts games and the plies played.
void Import(benchmark::State& state, const std::string& pgn, int32_t maxPly)
{
    Setup();
    Silence quiet;
    int games = 0;
    int64_t plies = 0;
    for (auto _ : state) {
        BookClear();
        std::istringstream in(pgn);
        games = ImportPgn(in, maxPly, BOOK_BOTH_COLOURS);
        // Every move played raises one count by one; the cleared book held a count of 1.
        plies = -1;
        for (const auto& entry : book.entries)
            plies += entry.second;
    }
    state.counters["games/s"] = benchmark::Counter(double(games), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["plies/s"] = benchmark::Counter(double(plies), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["entries"] = double(book.entries.size());
}

void BM_ImportEco(benchmark::State& state)
{
    static const std::string eco = ReadFile(ECO_PGN);
    if (eco.empty()) {
        state.SkipWithError("eco.pgn is missing (package pgn-extract)");
        return;
    }
    Import(state, eco, int32_t(state.range(0)));
}
BENCHMARK(BM_ImportEco)->Arg(20)->Arg(INT32_MAX)->Unit(benchmark::kMillisecond);

void BM_ImportFullGames(benchmark::State& state)
{
    Setup();
    static const std::string games = RandomGames(5000);
    state.counters["MB"] = double(games.size()) / 1e6;
    Import(state, games, int32_t(state.range(0)));
}
BENCHMARK(BM_ImportFullGames)->Arg(20)->Arg(INT32_MAX)->Unit(benchmark::kMillisecond);

// eco.pgn's book grown to a million entries with random keys.
void MillionEntryBook()
{
    Setup();
    static bool built = [] {
        Silence quiet;
        BookClear();
        BookImportPgn(ECO_PGN);
        std::mt19937_64 random(1);
        while (book.entries.size() < 1000000)
            book.entries.emplace(random(), int32_t(random() % 100));
        return true;
    }();
    (void)built;
    engine.game.SetInitial();
}

void BM_ProbeMillionEntries(benchmark::State& state)
{
    MillionEntryBook();
    std::string text;
    for (auto _ : state)
        benchmark::DoNotOptimize(BookProbe(engine.game, text));
    state.counters["entries"] = double(book.entries.size());
}
BENCHMARK(BM_ProbeMillionEntries)->Unit(benchmark::kMicrosecond);

void BM_BkMillionEntries(benchmark::State& state)
{
    MillionEntryBook();
    Silence quiet;
    char line[] = "bk";
    for (auto _ : state)
        RunCommand(line);
}
BENCHMARK(BM_BkMillionEntries)->Unit(benchmark::kMicrosecond);

}  // namespace
