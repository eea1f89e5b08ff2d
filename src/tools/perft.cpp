#include "tools/perft.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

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
// Threads share the table without a lock: the first word holds the key XOR the second, so that an
// entry torn by two writers never matches.
struct PerftEntry {
    std::atomic<uint64_t> check;
    std::atomic<uint64_t> countAndDepth;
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
    // The castling key names the rights' rooks, which in Chess960 can differ for the same rights.
    const int rights = pos.Castlings() & 0x0F;
    // An en-passant square no pawn can take on changes nothing below: the next move clears it. Such
    // positions share their counts with the same position without it.
    int ep = pos.Ep();
    if (ep != NF && !(PawnAttacks[ep][pos.Side() ^ 1] & pos.Bits(PAWN | pos.Side())))
        ep = NF;
    return pos.Hash() ^ perftKeys.castlings[rights] ^ pos.CastleKey(rights) ^ perftKeys.ep[ep];
}

// The replies to each move of the list, only counted: the moves are made without keys or undo
// stack, and the making is built into the loop.
#if defined(__GNUC__)
__attribute__((flatten))
#endif
uint64_t
CountReplies(Position& pos, const MoveList& list)
{
    uint64_t total = 0;
    CountingUndo undo;
    for (int i = 0; i < list.Size(); i++) {
        pos.MakeCountingMove(list.Move(i), undo);
        total += uint64_t(CountLegalMoves(pos));
        pos.UnmakeCountingMove(list.Move(i), undo);
    }
    return total;
}

// The table is had once, at the first count, before any counting thread starts; without memory for
// it, counts go without.
void EnsurePerftTable()
{
    static bool tried = false;
    if (!tried) {
        tried = true;
        void* memory = PlatformAllocateLarge(PERFT_ENTRIES * sizeof(PerftEntry));
        if (memory != nullptr)
            perftTable = new (memory) PerftEntry[PERFT_ENTRIES]();
    }
}

// The count below pos on the given lists; with a flag, a raised flag ends it early with a count of
// no use.
template <bool Abandonable> uint64_t Count(Position& pos, int depth, MoveList* lists, const std::atomic<bool>* abandon)
{
    if (depth == 0)
        return 1;
    // The last ply is counted, not made: the generator is strictly legal.
    if (depth == 1)
        return uint64_t(CountLegalMoves(pos));
    if (Abandonable && abandon->load(std::memory_order_relaxed))
        return 0;
    PerftEntry* entry = nullptr;
    uint64_t key = 0;
    if (perftTable != nullptr) {
        key = PerftKey(pos);
        entry = &perftTable[key & (PERFT_ENTRIES - 1)];
        const uint64_t data = entry->countAndDepth.load(std::memory_order_relaxed);
        if ((entry->check.load(std::memory_order_relaxed) ^ data) == key && (data & 0xff) == uint64_t(depth))
            return data >> 8;
    }
    MoveList& list = lists[depth];
    GenAllMoves(pos, list);
    uint64_t total = 0;
    if (depth == 2) {
        total = CountReplies(pos, list);
    } else {
        // The children's entries are far apart in memory: all are asked for before the first is read.
        if (perftTable != nullptr)
            for (int i = 0; i < list.Size(); i++) {
                pos.MakeMove(list.Move(i));
                PlatformPrefetch(&perftTable[PerftKey(pos) & (PERFT_ENTRIES - 1)]);
                pos.UnmakeMove();
            }
        for (int i = 0; i < list.Size(); i++) {
            pos.MakeMove(list.Move(i));
            total += Count<Abandonable>(pos, depth - 1, lists, abandon);
            pos.UnmakeMove();
        }
    }
    // An abandoned count is of no use, and stays out of the table.
    if (entry != nullptr && total < PERFT_COUNT_LIMIT && !(Abandonable && abandon->load(std::memory_order_relaxed))) {
        const uint64_t data = total << 8 | uint64_t(depth);
        entry->countAndDepth.store(data, std::memory_order_relaxed);
        entry->check.store(key ^ data, std::memory_order_relaxed);
    }
    return total;
}

// The root moves' counts made by several threads, each taking the next move not yet taken; the
// counts are handed over in any order and printed in the moves' order.
class SharedCount {
public:
    SharedCount(const Position& from, const MoveList& moves, int rootDepth, int threadCount)
        : game(from)
        , root(moves)
        , depth(rootDepth)
        , counts(size_t(moves.Size()), 0)
        , done(size_t(moves.Size()), false)
    {
        for (int t = 0; t < threadCount; t++)
            threads.emplace_back([this] { Work(); });
    }
    // Abandons what is left and joins the threads.
    ~SharedCount()
    {
        abandon.store(true, std::memory_order_relaxed);
        for (std::thread& t : threads)
            t.join();
    }
    SharedCount(const SharedCount&) = delete;
    SharedCount& operator=(const SharedCount&) = delete;

    // The count of root move i once it is made; false when it is not made within the time.
    bool Wait(int i, std::chrono::milliseconds time, uint64_t& count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!ready.wait_for(lock, time, [this, i] { return bool(done[size_t(i)]); }))
            return false;
        count = counts[size_t(i)];
        return true;
    }

private:
    void Work()
    {
        auto pos = std::make_unique<Position>(game);
        auto lists = std::make_unique<MoveList[]>(PERFT_MAX_DEPTH + 1);
        for (;;) {
            const int i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= root.Size() || abandon.load(std::memory_order_relaxed))
                return;
            pos->MakeMove(root.Move(i));
            const uint64_t count = Count<true>(*pos, depth - 1, lists.get(), &abandon);
            pos->UnmakeMove();
            {
                std::lock_guard<std::mutex> lock(mutex);
                counts[size_t(i)] = count;
                done[size_t(i)] = true;
            }
            ready.notify_all();
        }
    }

    const Position& game;
    const MoveList& root;
    const int depth;
    std::vector<uint64_t> counts;
    std::vector<bool> done;
    std::atomic<int> next {0};
    std::atomic<bool> abandon {false};
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<std::thread> threads;
};

}  // namespace

uint64_t CountLeaves(Position& pos, int depth)
{
    EnsurePerftTable();
    return Count<false>(pos, depth, perftLists, nullptr);
}

void Perft(const Position& game, int depth, PerftRequest (*input)(), int threadCount)
{
    if (depth < 1)
        depth = 1;
    if (depth > PERFT_MAX_DEPTH) {
        OutF("perft: depth %d is above the limit of %d\n", depth, PERFT_MAX_DEPTH);
        return;
    }
    static Position pos;  // a private copy: the game position is never touched
    pos = game;
    EnsurePerftTable();
    const int64_t start = PlatformMilliseconds();
    MoveList& list = perftLists[depth];
    GenAllMoves(pos, list);
    Out("\n");
    uint64_t total = 0;
    char buf[16];
    // The root moves are counted on threads of their own when there are several, or when the input
    // is to be looked at while a move is counted; what is printed stays as on one.
    std::unique_ptr<SharedCount> shared;
    if (depth > 1 && (threadCount > 1 || input != nullptr))
        shared = std::make_unique<SharedCount>(pos, list, depth, threadCount);
    PerftRequest request = PerftGoOn;
    for (int i = 0; i < list.Size(); i++) {
        const Move m = list.Move(i);
        uint64_t count = 0;
        if (shared != nullptr) {
            while (!shared->Wait(i, std::chrono::milliseconds(10), count)) {
                if (request == PerftGoOn && input != nullptr)
                    request = input();
                if (request == PerftEndNow)
                    return;
            }
        } else {
            pos.MakeMove(m);
            count = CountLeaves(pos, depth - 1);
            pos.UnmakeMove();
        }
        OutF(" %s - %llu\n", MoveToText(m, buf), (unsigned long long)count);
        total += count;
        if (request == PerftGoOn && input != nullptr)
            request = input();
        // A stopped count prints nothing more, also after its last move.
        if (request != PerftGoOn)
            return;
    }
    const int64_t elapsed = PlatformMilliseconds() - start;
    OutF("\n Nodes: %llu\n", (unsigned long long)total);
    OutF(" Time:  %lf\n", elapsed / 1000.0);
    // With no measurable time the rate is taken over one millisecond.
    OutF(" Knps:  %lf\n\n", total * 0.001 * 1000.0 / double(elapsed > 0 ? elapsed : 1));
}
