#pragma once
#include <cstdint>
#include <cstdio>

#include "chess/position.h"

// One training position in 32 bytes, the unit of the data generator's files (little-endian):
//   0  8 bytes  occupied squares: bit s for square s (a8 = 0 ... h1 = 63)
//   8 16 bytes  the piece codes of the occupied squares in square order, 4 bits each, low nibble first
//  24  1 byte   side to move (0 White, 1 Black)
//  25  1 byte   castling rights (the low four bits of the position's castling byte)
//  26  2 bytes  the search's score, White's view, in centipawns (signed)
//  28  1 byte   the game's result: 0 Black won, 1 draw, 2 White won
//  29  1 byte   fifty-move count
//  30  2 bytes  game ply
// A legal position has at most 32 pieces, so 16 bytes hold them all. No en-passant square is kept:
// the positions are quiet ones.
constexpr int TRAINING_RECORD_BYTES = 32;

struct TrainingRecord {
    uint8_t bytes[TRAINING_RECORD_BYTES];
};

enum GameResult : uint8_t { RESULT_BLACK_WINS = 0, RESULT_DRAW = 1, RESULT_WHITE_WINS = 2 };

// What a record holds, unpacked.
struct TrainingPosition {
    uint8_t board[64];
    int side;
    int castlings;
    int score;
    int result;
    int fifty;
    int ply;
};

TrainingRecord PackTraining(const Position& pos, int score, int result);
// A game's positions are packed before its result is known.
inline void SetTrainingResult(TrainingRecord& record, int result) { record.bytes[28] = uint8_t(result); }
TrainingPosition UnpackTraining(const TrainingRecord& record);
// Sets up pos from a record; false for a record that is no playable position.
bool TrainingToPosition(const TrainingRecord& record, Position& pos);

// Reads up to `count` records; returns how many were read.
size_t ReadTrainingRecords(FILE* f, TrainingRecord* records, size_t count);
bool WriteTrainingRecords(FILE* f, const TrainingRecord* records, size_t count);
