#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "chess/position.h"

// The opening book: positions by key (Position::Key), each with the number of times it was reached.
struct Book {
    std::map<uint64_t, int32_t> entries;
    // Working position for replaying lines and probing; its contents between calls mean nothing.
    Position scratch;
};

extern Book book;

// One record of a binary book file: 8 key bytes and 4 count bytes, little-endian.
constexpr size_t BOOK_RECORD_SIZE = 12;

// Adds delta to the count of key, creating the entry at 0; the count saturates at the 32-bit bounds.
void BookAdd(uint64_t key, int64_t delta);
// Empties the book but for the initial position, which gets count 1.
void BookClear();
// Merges a binary book file; reads the whole file before merging anything.
bool BookLoad(const char* path);
// Writes the whole book through a temporary file, so a failed save keeps the previous file.
bool BookSave(const char* path);
// Start-up: book.bin, or else book.txt.
void BookInit();
// Merges whole records of a binary book; a shorter tail is ignored. With replaceInitial a count of the
// initial position in the data replaces the one the cleared book gave it.
void BookMergeRecords(const unsigned char* data, size_t size, bool replaceInitial);
// Adds one book.txt line: its blank-separated moves, played from scratch as the caller set it.
void BookAddLine(const std::string& line);
