/*
 * Keeps the main hash table, in which a search stores results under a position's key and finds
 * them again, and sizes it together with the pawn table. An entry is read and written as three
 * 64-bit words without a lock: StoreHash packs them with a checksum, and ReadEntry accepts them
 * only if lock and checksum agree. Both probe functions go through it. Tables must be allocated
 * before the first probe or store, since the slot is the key modulo the entry count.
 */
#include "search/hash.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "chess/position.h"
#include "io/output.h"
#include "platform/platform.h"

namespace {

void PrintSizes(const TransTable& transTable, const PawnTable& pawnTable)
{
    if (!NotesShown())
        return;
    OutF("main hash: %8ld nodes = ", long(transTable.entryCount));
    OutF("%.2lf MB\n", double(transTable.entryCount) * HASH_ENTRY_BYTES / 1048576.0);
    OutF("pawn hash: %8ld nodes = ", long(pawnTable.count));
    OutF("%.2lf MB\n", double(pawnTable.count) * PAWN_ENTRY_BYTES / 1048576.0);
}

}  // namespace

// Both new tables are had before the old ones go, so a failure leaves the engine as it was.
bool AllocateHash(TransTable& transTable, PawnTable& pawnTable, int32_t mainCount, int32_t pawnCount)
{
    TransTable main;
    PawnTable pawns;
    if (!main.Resize(mainCount) || !pawns.Resize(pawnCount))
        return false;
    // After the swaps the locals hold the old tables. Both allocations have succeeded by then, so
    // the pair changes together or not at all.
    transTable.Swap(main);
    pawnTable.Swap(pawns);
    return true;
}

bool TransTable::Resize(int32_t count)
{
    auto* fresh = static_cast<HashEntry*>(PlatformAllocateLarge(size_t(count) * sizeof(HashEntry)));
    if (fresh == nullptr)
        return false;
    // Freed only once the new block is there, so a failed Resize keeps the old entries and count.
    Free();
    entries = fresh;
    entryCount = count;
    return true;
}

// A zeroed entry has age 0 and depth 0, and no depth is below 0, so the first store into a slot
// goes through although hashAge is 0 as well.
void TransTable::Clear()
{
    memset(static_cast<void*>(entries), 0, size_t(entryCount) * sizeof(HashEntry));
    hashAge = 0;
}

// Between searches: no thread reads the table meanwhile.
void TransTable::Forget()
{
    for (int32_t i = 0; i < entryCount; i++)
        entries[i].lock = 0;
}

void TransTable::Free()
{
    PlatformFreeLarge(entries, size_t(entryCount) * sizeof(HashEntry));
    entries = nullptr;
    entryCount = 0;
}

// hashAge is not exchanged: a table keeps its own search count through a resize.
void TransTable::Swap(TransTable& other)
{
    std::swap(entries, other.entries);
    std::swap(entryCount, other.entryCount);
}

uint8_t TransTable::Age() const
{
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(hashAge)).load(std::memory_order_relaxed);
}

// The age is a byte and wraps from 255 to 0. Reading and storing are separate steps, so only one
// thread may advance it.
void TransTable::NewSearch()
{
    std::atomic_ref<uint8_t>(hashAge).store(uint8_t(hashAge + 1), std::memory_order_relaxed);
}

// The main table gets 95 percent of the memory and the pawn table 5: of 100 MB, 95 and 5.
// Fractions of an entry are cut off.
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

namespace {

static_assert(sizeof(HashEntry) == HASH_ENTRY_BYTES);
// The named fields must lie where the shifts on the words put them: score is the upper half of
// word 0, flags the low byte of word 1, lock its upper half.
static_assert(offsetof(HashEntry, score) == 4 && offsetof(HashEntry, flags) == 8 && offsetof(HashEntry, lock) == 12 &&
    offsetof(HashEntry, move) == 16 && offsetof(HashEntry, bound) == 20);

// Relaxed order keeps a single word whole but promises nothing between words, which is why entries
// carry a check.
inline uint64_t LoadWord(const uint64_t& w)
{
    return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(w)).load(std::memory_order_relaxed);
}

inline void StoreWord(uint64_t& w, uint64_t value)
{
    std::atomic_ref<uint64_t>(w).store(value, std::memory_order_relaxed);
}

// 24 bits of the first and last word, 0 for two zero words.
inline uint64_t CheckOf(uint64_t w0, uint64_t w2)
{
    return ((w0 ^ (w2 * 0x9E3779B97F4A7C15ull)) * 0xC2B2AE3D27D4EB4Full) >> 40;
}

// The slot's words when its lock is the key's and its check fits the other words; an entry torn by
// two stores at once, or one of another position, reads as not found.
inline bool ReadEntry(const HashEntry& e, uint64_t key, uint64_t& w0, uint64_t& w1, uint64_t& w2)
{
    w1 = LoadWord(e.words[1]);
    // Word 1 alone settles most misses, before the other two are loaded.
    if (uint32_t(w1 >> 32) != uint32_t(key))
        return false;
    w0 = LoadWord(e.words[0]);
    w2 = LoadWord(e.words[2]);
    return ((w1 >> 8) & 0xFFFFFF) == CheckOf(w0, w2);
}

}  // namespace

ProbeResult ProbeHashMove(const TransTable& table, const Position& pos)
{
    const uint64_t key = pos.Key();
    uint64_t w0, w1, w2;
    if (!ReadEntry(Slot(table, key), key, w0, w1, w2))
        return {0, 0, false, 0};
    return {Move(w2), uint8_t(w1), false, 0};
}

ProbeResult ProbeHash(const TransTable& table, const Position& pos, int depth, int ply, int alpha, int beta)
{
    const uint64_t key = pos.Key();
    ProbeResult r = {0, 0, false, 0};
    uint64_t w0, w1, w2;
    if (!ReadEntry(Slot(table, key), key, w0, w1, w2))
        return r;
    r.move = Move(w2);
    r.flags = uint8_t(w1);
    // Move and flags are already set, so an entry too shallow for a cutoff still helps to order
    // the moves.
    if (int(uint16_t(w0 >> 16)) < depth)
        return r;
    // Mate scores are stored relative to the storing node.
    int score = int32_t(uint32_t(w0 >> 32));
    // Undoes the shift made in StoreHash: a win stored at ply 4 gained 4 and, probed at ply 6,
    // loses 6, so it counts as two plies further from the root.
    if (score > MATE_SCORE_LIMIT)
        score -= ply;
    else if (score < -MATE_SCORE_LIMIT)
        score += ply;
    const uint8_t bound = uint8_t(w2 >> 32);
    if (bound == BOUND_EXACT) {
        r.cutoff = true;
        r.score = score;
    } else if (bound == BOUND_UPPER) {
        // The caller gets alpha, not the lower stored score. With alpha down among the mate scores
        // a bound does not cut off, and the node is searched.
        if (score <= alpha && alpha > -MATE_SCORE_LIMIT) {
            r.cutoff = true;
            r.score = alpha;
        }
    } else if (bound == BOUND_LOWER) {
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
    const uint64_t key = pos.Key();
    HashEntry& e = Slot(table, key);
    const uint8_t age = table.Age();
    const uint64_t old = LoadWord(e.words[0]);
    // A deeper entry of the same search stays, whichever position it belongs to: depth 9 holds
    // against 8 but yields to 9. An entry of another age is replaced at any depth.
    if (uint8_t(old) == age && uint16_t(old >> 16) > uint16_t(depth))
        return;
    if (score > MATE_SCORE_LIMIT)
        score += ply;
    else if (score < -MATE_SCORE_LIMIT)
        score -= ply;
    const uint64_t w0 = age | uint64_t(uint16_t(depth)) << 16 | uint64_t(uint32_t(score)) << 32;
    const uint64_t w2 = move | uint64_t(bound) << 32;
    // Flags fill bits 0 to 7, the check 8 to 31 and the key's low half 32 to 63. The check covers
    // the other two words, so they must be complete first.
    const uint64_t w1 = flags | CheckOf(w0, w2) << 8 | uint64_t(uint32_t(key)) << 32;
    StoreWord(e.words[0], w0);
    StoreWord(e.words[2], w2);
    StoreWord(e.words[1], w1);
}
