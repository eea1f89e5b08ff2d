#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "chess/position.h"
#include "io/files.h"
#include "search/search.h"

// A test suite or a file of positions is read a line at a time: 64 MB holds some 700 000 positions.
constexpr uint64_t EPD_FILE_MAX_BYTES = 64 * MEGABYTE;

// One line of a test suite: the position as FEN and the moves of its "bm" and "am" operations.
struct EpdRecord {
    std::string fen;
    bool hasBm = false;
    bool hasAm = false;
    std::vector<std::string> bm;
    std::vector<std::string> am;
};

// Splits a line into position and operations; false when its first four fields are not a
// position's (an optional pair of move counters after them is taken as FEN's).
bool ParseEpd(const std::string& line, EpdRecord& record);
// Whether the engine's move m answers the record: one of the "bm" moves, else none of the "am" moves.
bool IsSolution(const EpdRecord& record, Move m);

// The "epdtest" runner: every position of the file searched for the time limit, judged after every
// iteration, left early after n judged finds in a row. The game position is restored afterwards.
void RunEpdTest(SearchWorker& worker, Position& game, InputFile& file, int32_t milliseconds, int n);
// The "load" command: line k of the file becomes the game position if it is a playable one; true
// when it did.
bool LoadPosition(Position& game, const char* fileName, int64_t k);
