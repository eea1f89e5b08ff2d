#include "search/hash.h"

#include <cstdlib>

#include "chess/position.h"
#include "io/output.h"
#include "platform/platform.h"

namespace {

void PrintSizes(const TransTable& transTable, const PawnTable& pawnTable)
{
    if (uciMode)
        return;
    OutF("main hash: %8ld nodes = ", long(transTable.entryCount));
    OutF("%.2lf MB\n", double(transTable.entryCount) * HASH_ENTRY_BYTES / 1048576.0);
    OutF("pawn hash: %8ld nodes = ", long(pawnTable.count));
    OutF("%.2lf MB\n", double(pawnTable.count) * PAWN_ENTRY_BYTES / 1048576.0);
}

}  // namespace

// Both new tables are had before the old ones go, so a failure leaves the engine as it was. Their
// memory is fresh and zero, on large pages where the system has them: a probe's page lookup then
// rarely misses.
bool AllocateHash(TransTable& transTable, PawnTable& pawnTable, int32_t mainCount, int32_t pawnCount)
{
    auto* entries = static_cast<HashEntry*>(PlatformAllocateLarge(size_t(mainCount) * sizeof(HashEntry)));
    auto* pawns = static_cast<PawnEntry*>(PlatformAllocateLarge(size_t(pawnCount) * sizeof(PawnEntry)));
    if (entries == nullptr || pawns == nullptr) {
        PlatformFreeLarge(entries, size_t(mainCount) * sizeof(HashEntry));
        PlatformFreeLarge(pawns, size_t(pawnCount) * sizeof(PawnEntry));
        return false;
    }
    PlatformFreeLarge(transTable.entries, size_t(transTable.entryCount) * sizeof(HashEntry));
    PlatformFreeLarge(pawnTable.entries, size_t(pawnTable.count) * sizeof(PawnEntry));
    transTable.entries = entries;
    transTable.entryCount = mainCount;
    pawnTable.entries = pawns;
    pawnTable.count = pawnCount;
    // An empty slot must not pass for the pawn key 0.
    pawns[0].key = 1;
    return true;
}

void FreeHash(TransTable& table, PawnTable& pawns)
{
    PlatformFreeLarge(table.entries, size_t(table.entryCount) * sizeof(HashEntry));
    PlatformFreeLarge(pawns.entries, size_t(pawns.count) * sizeof(PawnEntry));
    table = TransTable {};
    pawns = PawnTable {};
}

int64_t MainEntriesFor(int32_t megabytes) { return int64_t((0.95 * megabytes) * 1048576.0 / HASH_ENTRY_BYTES); }

int64_t PawnEntriesFor(int32_t megabytes) { return int64_t((megabytes * 0.05) * 1048576.0 / PAWN_ENTRY_BYTES); }

void InitHash(TransTable& table, PawnTable& pawns)
{
    if (!AllocateHash(table, pawns, DEFAULT_HASH_ENTRIES, DEFAULT_PAWN_ENTRIES)) {
        Out("hash: not enough memory for the built-in tables, using 1 MB\n");
        if (!AllocateHash(table, pawns, int32_t(MainEntriesFor(1)), int32_t(PawnEntriesFor(1)))) {
            Out("hash: not enough memory for 1 MB\n");
            exit(1);
        }
    }
    PrintSizes(table, pawns);
}

void ResizeHash(TransTable& table, PawnTable& pawns, int32_t megabytes)
{
    if (megabytes < 1) {
        OutF("hash: %d MB is below the minimum of 1 MB, tables unchanged\n", megabytes);
        return;
    }
    if (megabytes > MAX_HASH_MEGABYTES) {
        OutF("hash: %d MB is above the maximum of %d MB, tables unchanged\n", megabytes, MAX_HASH_MEGABYTES);
        return;
    }
    if (!AllocateHash(table, pawns, int32_t(MainEntriesFor(megabytes)), int32_t(PawnEntriesFor(megabytes)))) {
        OutF("hash: not enough memory for %d MB, tables unchanged\n", megabytes);
        return;
    }
    PrintSizes(table, pawns);
}

namespace {

inline HashEntry& Slot(const TransTable& table, uint64_t key)
{
    return table.entries[key % uint64_t(table.entryCount)];
}

}  // namespace

ProbeResult ProbeHashMove(const TransTable& table, const Position& pos)
{
    const uint64_t key = pos.BookKey();
    const HashEntry& e = Slot(table, key);
    if (e.lock != uint32_t(key))
        return {0, 0, false, 0};
    return {e.move, e.flags, false, 0};
}

ProbeResult ProbeHash(const TransTable& table, const Position& pos, int depth, int ply, int alpha, int beta)
{
    const uint64_t key = pos.BookKey();
    const HashEntry& e = Slot(table, key);
    ProbeResult r = {0, 0, false, 0};
    if (e.lock != uint32_t(key))
        return r;
    r.move = e.move;
    r.flags = e.flags;
    if (int(e.depth) < depth)
        return r;
    // Mate scores are stored relative to the storing node.
    int score = e.score;
    if (score > MATE_SCORE_LIMIT)
        score -= ply;
    else if (score < -MATE_SCORE_LIMIT)
        score += ply;
    if (e.bound == BOUND_EXACT) {
        r.cutoff = true;
        r.score = score;
    } else if (e.bound == BOUND_UPPER) {
        if (score <= alpha && alpha > -MATE_SCORE_LIMIT) {
            r.cutoff = true;
            r.score = alpha;
        }
    } else if (e.bound == BOUND_LOWER) {
        if (score >= beta && beta < MATE_SCORE_LIMIT) {
            r.cutoff = true;
            r.score = beta;
        }
    }
    return r;
}

void StoreHash(
    TransTable& table, const Position& pos, Move move, int depth, int score, uint8_t bound, uint8_t flags, int ply)
{
    const uint64_t key = pos.BookKey();
    HashEntry& e = Slot(table, key);
    if (e.age == table.hashAge && e.depth > uint16_t(depth))
        return;
    if (score > MATE_SCORE_LIMIT)
        score += ply;
    else if (score < -MATE_SCORE_LIMIT)
        score -= ply;
    e.age = table.hashAge;
    e.depth = uint16_t(depth);
    e.score = score;
    e.flags = flags;
    e.lock = uint32_t(key);
    e.move = move;
    e.bound = bound;
}

void ClearHash(TransTable& table)
{
    for (int32_t i = 0; i < table.entryCount; i++)
        table.entries[i].lock = 0;
}
