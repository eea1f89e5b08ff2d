/*
 * Converts chess positions to fixed 32-byte records and back, and moves whole records to and from
 * files. PackTraining and UnpackTraining mirror each other, so a byte offset changed in one must
 * change in the other. Values wider than a byte are built with shifts, which keeps the layout the
 * same on a host of either byte order. TrainingToPosition takes the unpacked fields on through a
 * FEN text to a Position.
 */
#include "tools/trainingdata.h"

#include <cstdio>
#include <cstring>

#include "chess/bitboards.h"

namespace {

void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

TrainingRecord PackTraining(const Position& pos, int score, int result)
{
    TrainingRecord r;
    std::memset(r.bytes, 0, sizeof r.bytes);
    uint64_t occupied = 0;
    int n = 0;
    for (int s = 0; s < 64; s++) {
        const int p = pos.Board(s);
        // A 33rd piece would have n / 2 = 16 and spill into byte 24, the side to move, so pieces
        // past 32 are dropped.
        if (p == NOPIECE || n == 32)
            continue;
        occupied |= uint64_t(1) << s;
        // Piece 2 takes the low nibble of byte 9 and piece 3 the high one; the OR needs the bytes
        // cleared above.
        r.bytes[8 + n / 2] |= uint8_t(p << (4 * (n & 1)));
        n++;
    }
    for (int i = 0; i < 8; i++)
        r.bytes[i] = uint8_t(occupied >> (8 * i));
    r.bytes[24] = uint8_t(pos.Side());
    r.bytes[25] = uint8_t(pos.Castlings() & 15);
    // A score of 40000 is stored as 32767; without the clamp the cast would wrap it to -25536.
    Put16(r.bytes + 26, uint16_t(int16_t(Clamp(score, -32767, 32767))));
    r.bytes[28] = uint8_t(result);
    r.bytes[29] = uint8_t(Clamp(pos.Fifty(), 0, 255));
    Put16(r.bytes + 30, uint16_t(Clamp(pos.Ply(), 0, 65535)));
    return r;
}

TrainingPosition UnpackTraining(const TrainingRecord& r)
{
    TrainingPosition t;
    uint64_t occupied = 0;
    for (int i = 0; i < 8; i++)
        occupied |= uint64_t(r.bytes[i]) << (8 * i);
    int n = 0;
    for (int s = 0; s < 64; s++) {
        t.board[s] = NOPIECE;
        if (occupied >> s & 1) {
            t.board[s] = uint8_t(r.bytes[8 + n / 2] >> (4 * (n & 1)) & 15);
            n++;
        }
    }
    t.side = r.bytes[24] & 1;
    t.castlings = r.bytes[25] & 15;
    t.score = int16_t(Get16(r.bytes + 26));
    t.result = r.bytes[28];
    t.fifty = r.bytes[29];
    t.ply = Get16(r.bytes + 30);
    return t;
}

bool TrainingToPosition(const TrainingRecord& record, Position& pos)
{
    const TrainingPosition t = UnpackTraining(record);
    // Through FEN, so that keys, counts and castling set-up are those of any other position.
    char fen[128];
    char* p = fen;
    for (int row = 0; row < 8; row++) {
        int empty = 0;
        for (int f = 0; f < 8; f++) {
            const int piece = t.board[row * 8 + f];
            if (piece < WPAWN || piece > BKING) {
                empty++;
                continue;
            }
            if (empty)
                *p++ = char('0' + empty);
            empty = 0;
            *p++ = "..PpNnBbRrQqKk"[piece];
        }
        if (empty)
            *p++ = char('0' + empty);
        if (row < 7)
            *p++ = '/';
    }
    *p++ = ' ';
    *p++ = t.side == WHITE ? 'w' : 'b';
    *p++ = ' ';
    if (t.castlings == 0)
        *p++ = '-';
    for (int i = 0; i < 4; i++)
        if (t.castlings & (1 << i))
            *p++ = "KQkq"[i];
    // Ply 37 gives move number 37 / 2 + 1 = 19. The longest text is 90 characters, within the
    // buffer.
    std::snprintf(p, size_t(fen + sizeof fen - p), " - %d %d", t.fifty, t.ply / 2 + 1);
    if (!pos.SetFEN(fen))
        return false;
    // The FEN's move number gives the ply only up to the side to move; the record has it exactly.
    pos.SetPly(t.ply);
    return IsPlayablePosition(pos);
}

size_t ReadTrainingRecords(FILE* f, TrainingRecord* records, size_t count)
{
    // An incomplete record at the end of the file is not counted.
    return std::fread(records, TRAINING_RECORD_BYTES, count, f);
}

bool WriteTrainingRecords(FILE* f, const TrainingRecord* records, size_t count)
{
    return std::fwrite(records, TRAINING_RECORD_BYTES, count, f) == count;
}
