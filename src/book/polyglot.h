#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "chess/types.h"

class Position;

constexpr int POLYGLOT_RANDOM_COUNT = 781;
extern const uint64_t POLYGLOT_RANDOM[POLYGLOT_RANDOM_COUNT];

// One entry of a Polyglot book: key 8, move 2, weight 2, learn 4 bytes, highest byte first.
constexpr size_t POLYGLOT_ENTRY_SIZE = 16;

// The Polyglot key of a position, computed from its pieces, castling rights, en-passant file (only
// when a pawn of the side to move stands beside the pawn that has just advanced two squares) and side.
uint64_t PolyglotKey(const Position& pos);
// A move as a Polyglot book writes it: to file, to row, from file, from row (rows from rank 1), three
// bits each, then the promotion piece (1 knight to 4 queen); castling is the king taking its own rook.
uint16_t PolyglotMove(Move m);

// A legal move of the probed position found in the book, with its weight.
struct PolyglotCandidate {
    Move move;
    uint16_t weight;
};

// A Polyglot book file. Only the entries a probe needs are read, from a sorted file, by binary search;
// a file found unusable says so in one line and gives no moves until it is set again.
class PolyglotBook {
public:
    // Sets the file, "" for none; false (with its line) when it cannot be used.
    bool Open(const std::string& path);
    void Close();
    bool Usable() const { return usable; }
    const std::string& Path() const { return path; }
    uint64_t Entries() const { return entryCount; }
    // The legal moves the book has for pos, heaviest first (file order among equal weights). Entries
    // whose move is not legal in pos (another position with the same key) are left out.
    std::vector<PolyglotCandidate> Candidates(const Position& pos);

private:
    // Prints why the file cannot be used and stops using it.
    void Refuse(const char* why);

    std::string path;
    uint64_t entryCount = 0;
    bool usable = false;
};

// The most entries a listing shows; a book may hold thousands for one position.
constexpr size_t POLYGLOT_LISTED_MOVES = 40;

// Draws a move of the book in proportion to the weights, or 0 when it has none with a weight above
// 0. text gets the listing ("e4 2 67%, d4 1 33%": move, weight, rounded share; past the first
// POLYGLOT_LISTED_MOVES, " ... and 12 more"), empty when the book has no move for pos. The draws come
// from a generator of the book's own, seeded differently in every process.
Move PolyglotProbe(PolyglotBook& book, const Position& pos, std::string& text);
