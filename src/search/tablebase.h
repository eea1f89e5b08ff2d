#pragma once
#include <string>

#include "chess/position.h"

// A position the tables call won scores this, less its ply: below every mate score, above any
// evaluation. Lost is the negative; a win or loss that the fifty-move rule turns into a draw is 0.
constexpr int TB_WIN_SCORE = 32000;
// The most pieces the tables of the library can hold.
constexpr int TB_PROBE_LIMIT_MAX = 7;

// The Syzygy tables in use. The probing library keeps one set for the whole process; every search
// reads it and only the front end changes it, between searches.
struct Tablebases {
    // The folders as last set, empty for none.
    std::string path;
    // Pieces of the largest table found; 0 while none is loaded.
    int largest = 0;
    // UCI option "SyzygyProbeLimit": positions with more pieces are not probed.
    int probeLimit = TB_PROBE_LIMIT_MAX;

    // The most pieces a search probes; 0 when it does not probe.
    int Cardinality() const { return largest < probeLimit ? largest : probeLimit; }
};

// Whether this build can probe tables at all.
bool TablebasesAvailable();
// Loads the tables of the folders in path, separated as the platform separates paths, and says in a
// line what it found; an empty path ends probing. Every table file is checked first (see tablefile.h);
// folders that do not exist and files that fail are named, and the search goes on with what passed,
// or without tables.
void SetTablebasePath(Tablebases& tables, const std::string& path);

// What the tables say about the position's side to move: 2 won, 1 won but drawn by the fifty-move
// rule, 0 drawn, -1 and -2 the same for lost. False when the position is not in the tables. Thread
// safe; the position must have no castling rights.
bool ProbeWdl(const Position& pos, int& wdl);

// The root moves that keep the tables' result, best first, with the score the thinking shows.
struct RootTablebase {
    bool active = false;
    // The distance-to-zero tables ranked the moves (not only win, draw or loss).
    bool byDistance = false;
    int score = 0;
    int count = 0;
    Move moves[256];

    bool Allows(Move m) const
    {
        for (int i = 0; i < count; i++)
            if (moves[i] == m)
                return true;
        return false;
    }
};

// Ranks the moves of a position in the tables so that a won position is converted within the
// fifty-move rule and a drawn one held; repeated: the position has stood before, so only the moves
// that make progress fastest are kept. Called by one thread at a time: the library's root probe is not
// thread safe.
void RankRootMoves(const Position& pos, bool repeated, RootTablebase& result);
