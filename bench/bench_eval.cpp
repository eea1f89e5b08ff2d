// Static evaluation speed over a fixed set of positions (the classic evaluation, the modern
// configuration's tuned one and its network, refreshed and updated move by move), and the pawn hash's
// hit rate on it.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "chess/movegen.h"
#include "eval/evaluate.h"
#include "eval/modern.h"
#include "eval/nnue.h"
#include "eval/pawns.h"
#include "io/output.h"
#include "search/hash.h"

namespace {

// Positions are kept without their undo stacks (which are large) and copied into one working
// position before each evaluation, as Position::CopyBoardFrom does; BM_CopyOnly measures that copy.
constexpr size_t BOARD_BYTES = Position::BoardBytes();
using Board = std::array<unsigned char, BOARD_BYTES>;

Board Save(const Position& p)
{
    Board b;
    std::memcpy(b.data(), &p, BOARD_BYTES);
    return b;
}

inline void Load(Position& p, const Board& b) { std::memcpy(static_cast<void*>(&p), b.data(), BOARD_BYTES); }

constexpr int SET_SIZE = 4000;

TransTable transTable;
PawnTable pawnTable;

const char* const seeds[] = {
    START_FEN,
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 9",
    "2r2rk1/pp1bqppp/2n1pn2/3p4/3P4/2NBPN2/PP2QPPP/2R2RK1 w - - 0 14",
    "8/5pk1/6p1/3r4/8/5KP1/5P2/3R4 w - - 0 40",
    "8/1p3k2/p7/3P4/1P6/5K2/8/8 w - - 0 45",
};

// Positions of random games: every third ply, from the opening to the end game.
std::vector<Board> MakeSet()
{
    std::vector<Board> set;
    static Position pos;
    SetRandomSeed(12345);
    for (int game = 0; int(set.size()) < SET_SIZE; game++) {
        pos.SetFEN(seeds[game % 6]);
        for (int ply = 0; ply < 160 && int(set.size()) < SET_SIZE; ply++) {
            if (ply % 3 == 0 && pos.Material(WHITE) + pos.Material(BLACK) > 0)
                set.push_back(Save(pos));
            MoveList list;
            GenAllMoves(pos, list);
            if (list.Size() == 0)
                break;
            pos.MakeMove(list.Move(int((Rand32() >> 16) % uint32_t(list.Size()))));
        }
    }
    return set;
}

const std::vector<Board>& Set()
{
    static const std::vector<Board> set = [] {
        InitTables();
        InitHashKeys();
        SetNotesShown(false);  // no size lines
        InitHash(transTable, pawnTable);
        return MakeSet();
    }();
    return set;
}

void BM_Evaluate(benchmark::State& state)
{
    const std::vector<Board>& set = Set();
    static Position pos;
    for (const Board& b : set) {  // warm the pawn hash
        Load(pos, b);
        Evaluate(pos, pawnTable, -50000, 50000);
    }
    // Hit rate of one pass over the warm table: the slot's key is read before the probe.
    int64_t hits = 0;
    for (const Board& b : set) {
        Load(pos, b);
        hits += pawnTable.entries[pos.PawnHash() % uint32_t(pawnTable.count)].key == pos.PawnHash();
        Evaluate(pos, pawnTable, -50000, 50000);
    }
    int64_t sum = 0;
    for (auto _ : state) {
        for (const Board& b : set) {
            Load(pos, b);
            sum += Evaluate(pos, pawnTable, -50000, 50000);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * int64_t(set.size()));
    state.counters["positions"] = double(set.size());
    state.counters["pawn_hit_rate"] = double(hits) / double(set.size());
}
BENCHMARK(BM_Evaluate)->Unit(benchmark::kMicrosecond);

// The modern configuration's evaluation over the same positions: no lazy exit, no pawn table.
void BM_EvaluateModern(benchmark::State& state)
{
    const std::vector<Board>& set = Set();
    static Position pos;
    int64_t sum = 0;
    for (auto _ : state) {
        for (const Board& b : set) {
            Load(pos, b);
            sum += EvaluateModern(pos);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * int64_t(set.size()));
}
BENCHMARK(BM_EvaluateModern)->Unit(benchmark::kMicrosecond);

// The same with its pawn table, warmed by one pass.
void BM_EvaluateModernPawnTable(benchmark::State& state)
{
    const std::vector<Board>& set = Set();
    static Position pos;
    static ModernPawnTable pawns;
    int64_t sum = 0;
    for (const Board& b : set) {
        Load(pos, b);
        sum += EvaluateModern(pos, pawns);
    }
    for (auto _ : state) {
        for (const Board& b : set) {
            Load(pos, b);
            sum += EvaluateModern(pos, pawns);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * int64_t(set.size()));
}
BENCHMARK(BM_EvaluateModernPawnTable)->Unit(benchmark::kMicrosecond);

// The network on each instruction set (the argument, NnueSimd's order): one that the processor does
// not have is skipped.
bool UsePath(benchmark::State& state)
{
    UseNnueSimd(NnueSimd(state.range(0)));
    state.SetLabel(NnueSimdName(NnueSimdInUse()));
    if (int(NnueSimdInUse()) == state.range(0))
        return true;
    state.SkipWithError("not on this processor");
    return false;
}

// The network's value of each position of the set from scratch: every piece's row added up.
void BM_NetworkRefresh(benchmark::State& state)
{
    const std::vector<Board>& set = Set();
    if (!UsePath(state))
        return;
    const Network& net = EmbeddedNetwork();
    static Position pos;
    static Accumulator acc;
    int64_t sum = 0;
    for (auto _ : state) {
        for (const Board& b : set) {
            Load(pos, b);
            RefreshAccumulator(net, pos, acc);
            sum += NetworkOutput(net, acc, pos.Side());
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * int64_t(set.size()));
}
BENCHMARK(BM_NetworkRefresh)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Games of random moves as the search sees them: each move's change of the board, and the side to
// move after it.
struct PlayedLine {
    Board start;
    std::vector<BoardChange> changes;
    std::vector<int> sides;
};

const std::vector<PlayedLine>& Lines()
{
    static const std::vector<PlayedLine> lines = [] {
        Set();  // the tables
        std::vector<PlayedLine> made;
        static Position pos;
        SetRandomSeed(54321);
        for (int game = 0; game < 40; game++) {
            pos.SetFEN(seeds[game % 6]);
            PlayedLine line {Save(pos), {}, {}};
            for (int ply = 0; ply < 100; ply++) {
                MoveList list;
                GenAllMoves(pos, list);
                if (list.Size() == 0)
                    break;
                const Move m = list.Move(int((Rand32() >> 16) % uint32_t(list.Size())));
                line.changes.push_back(ChangeOf(pos, m));
                pos.MakeMove(m);
                line.sides.push_back(pos.Side());
            }
            made.push_back(line);
        }
        return made;
    }();
    return lines;
}

// The same network's value of each position of the games, each accumulator updated from the one
// before it by the move between them, as the search evaluates; a refresh at the start of each game.
void BM_NetworkIncremental(benchmark::State& state)
{
    const std::vector<PlayedLine>& lines = Lines();
    if (!UsePath(state))
        return;
    const Network& net = EmbeddedNetwork();
    static Position pos;
    static Accumulator acc[2];
    int64_t sum = 0, moves = 0;
    for (auto _ : state) {
        for (const PlayedLine& line : lines) {
            Load(pos, line.start);
            RefreshAccumulator(net, pos, acc[0]);
            for (size_t i = 0; i < line.changes.size(); i++) {
                UpdateAccumulator(net, acc[i & 1], line.changes[i], acc[(i + 1) & 1]);
                sum += NetworkOutput(net, acc[(i + 1) & 1], line.sides[i]);
            }
            moves += int64_t(line.changes.size());
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(moves);
}
BENCHMARK(BM_NetworkIncremental)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_CopyOnly(benchmark::State& state)
{
    const std::vector<Board>& set = Set();
    static Position pos;
    for (auto _ : state) {
        for (const Board& b : set) {
            Load(pos, b);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(set.size()));
}
BENCHMARK(BM_CopyOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
