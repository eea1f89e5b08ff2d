#pragma once
#include "chess/score.h"
#include "chess/types.h"
#include "eval/pawns.h"
#include "platform/platform.h"

// Threads read and write entries without a lock, as three 64-bit words each. The check (in the
// lock's word) is a digest of the other two words, so an entry whose words come from different
// stores is not found; a zero entry has a zero check.
struct alignas(8) HashEntry {
    union {
        struct {
            uint8_t age;
            uint16_t depth;
            int32_t score;
            uint8_t flags;
            uint8_t check[3];
            uint32_t lock;
            Move move;
            uint8_t bound;
        };
        uint64_t words[3];
    };
};

constexpr int HASH_ENTRY_BYTES = 24;
constexpr int PAWN_ENTRY_BYTES = 168;
constexpr int32_t DEFAULT_HASH_ENTRIES = 1328196;
constexpr int32_t DEFAULT_PAWN_ENTRIES = 9986;

// The transposition table, shared by every search; one entry a slot, slot chosen by key. Its memory
// is its own, fresh and zero, on large pages where the system has them: a probe's page lookup then
// rarely misses.
class TransTable {
public:
    TransTable() = default;
    ~TransTable() { Free(); }
    TransTable(const TransTable&) = delete;
    TransTable& operator=(const TransTable&) = delete;

    // count zero entries in fresh memory, the age kept; false, with the table as it was, when memory
    // is short.
    bool Resize(int32_t count);
    // All zeros and age 0, as allocated: a fresh engine's table ("ucinewgame", "Clear Hash").
    void Clear();
    // Every entry unusable; their ages and depths stay, and with them which stores replace them.
    void Forget();
    void Free();
    // Exchanges the memory of the two tables; the ages stay.
    void Swap(TransTable& other);

    // The age of the current root search; only the first thread advances it, at each new search.
    uint8_t Age() const;
    void NewSearch();
    void ResetAge() { hashAge = 0; }

    HashEntry* entries = nullptr;
    int32_t entryCount = 0;
    uint8_t hashAge = 0;
};

// Allocates both tables at their built-in sizes and prints their sizes outside UCI.
void InitHash(TransTable& table, PawnTable& pawns);
// Re-allocates both tables for a budget in megabytes; a refused size leaves both as they were.
void ResizeHash(TransTable& table, PawnTable& pawns, int32_t megabytes);

// Both tables with these entry counts, empty, without a word; false, with both as they were, when
// memory is short.
bool AllocateHash(TransTable& table, PawnTable& pawns, int32_t mainCount, int32_t pawnCount);

// A search's own pair of tables, empty, freed with it; usable is false when memory was short.
struct OwnedTables {
    TransTable transTable;
    PawnTable pawnTable;
    bool usable;
    OwnedTables(int32_t mainCount, int32_t pawnCount)
    {
        usable = AllocateHash(transTable, pawnTable, mainCount, pawnCount);
    }
    OwnedTables(const OwnedTables&) = delete;
    OwnedTables& operator=(const OwnedTables&) = delete;
};

// Largest budget whose main entry count still fits the signed 32-bit count.
constexpr int32_t MAX_HASH_MEGABYTES = 51738;
// Entry counts the sizing formula gives for a budget, before any range check.
int64_t MainEntriesFor(int32_t megabytes);
int64_t PawnEntriesFor(int32_t megabytes);

constexpr uint8_t BOUND_UPPER = 16;
constexpr uint8_t BOUND_LOWER = 32;
constexpr uint8_t BOUND_EXACT = 64;
// Entry flags, carried from probe to store: a single forced reply in check, and a mate threat.
constexpr uint8_t FLAG_SINGLE_REPLY = 1;
constexpr uint8_t FLAG_MATE_THREAT = 2;

struct ProbeResult {
    Move move;
    uint8_t flags;
    bool cutoff;
    int32_t score;
};

// Looks the position up: hash move and flags from any matching entry, and a cutoff score when the
// entry is deep enough and its bound settles the window.
ProbeResult ProbeHash(const TransTable& table, const Position& pos, int depth, int ply, int alpha, int beta);
// Asks the memory for the slot of a key ahead of its probe.
inline void PrefetchHash(const TransTable& table, uint64_t key)
{
    if (table.entryCount > 0)
        PlatformPrefetch(&table.entries[key % uint64_t(table.entryCount)]);
}
// Hash move and flags only, as the root takes them.
ProbeResult ProbeHashMove(const TransTable& table, const Position& pos);
void StoreHash(
    TransTable& table, const Position& pos, Move move, int depth, int score, uint8_t bound, uint8_t flags, int ply);
// An entry as the modern search reads it: the score relative to this node, whatever the depth.
struct HashHit {
    Move move;
    int depth;
    int score;
    uint8_t bound;
};
// False when the slot holds no entry for the position.
bool ReadHash(const TransTable& table, const Position& pos, int ply, HashHit& hit);
// The modern search's store: an entry of another position, of an older search or of a shallower
// depth (less a margin) gives way, and so does any entry to an exact score; a store without a move
// keeps the move the slot had for the same position.
void StoreHashModern(TransTable& table, const Position& pos, Move move, int depth, int score, uint8_t bound, int ply);
