#pragma once
#include "chess/types.h"

struct HashEntry {
    uint8_t age;
    uint16_t depth;
    int32_t score;
    uint8_t flags;
    uint32_t lock;
    Move move;
    uint8_t bound;
};

constexpr int HASH_ENTRY_BYTES = 24;
constexpr int PAWN_ENTRY_BYTES = 168;
constexpr int32_t DEFAULT_HASH_ENTRIES = 1328196;
constexpr int32_t DEFAULT_PAWN_ENTRIES = 9986;

struct TransTable {
    HashEntry* entries;
    int32_t entryCount;
    uint8_t hashAge;
};
extern TransTable transTable;

// Allocates both tables at their built-in sizes and prints their sizes outside UCI.
void InitHash();
// Re-allocates both tables for a budget in megabytes.
void ResizeHash(int32_t megabytes);

// Largest budget whose main entry count still fits the signed 32-bit count.
constexpr int32_t MAX_HASH_MEGABYTES = 51738;
// Entry counts the sizing formula gives for a budget, before any range check.
int64_t MainEntriesFor(int32_t megabytes);
int64_t PawnEntriesFor(int32_t megabytes);
