/*
 * Scores the pawn structure from White's side and caches the result by pawn key. A probe picks one
 * slot by the key modulo the table size and, if the slot holds another key, has the evaluation
 * overwrite it in place. The evaluation makes one pass over White's pawns, then a mirrored one
 * over Black's.
 */
#include "eval/pawns.h"

#include <cstring>
#include <utility>

#include "chess/bitboards.h"
#include "platform/platform.h"

namespace {

// Square 0 is the top bit, so file a is the high bit of each byte.
constexpr Bitboard NOT_FILE_A = 0x7f7f7f7f7f7f7f7fULL;

// One file toward h (s + 1) and toward a (s - 1), without wrapping.
inline Bitboard ShiftEast(Bitboard b) { return (b >> 1) & NOT_FILE_A; }
inline Bitboard ShiftWest(Bitboard b) { return (b & NOT_FILE_A) << 1; }
inline Bitboard Sides(Bitboard b) { return ShiftEast(b) | ShiftWest(b); }

// White's view, rank 8 first; Black reads it through Flip.
// clang-format off
constexpr int PawnPst[64] = {
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 2, 2, 2, 2, 0, 0,
    0, 2, 4, 6, 6, 4, 2, 0,
    0, 2, 6, 8, 8, 6, 2, 0,
    0, 2, 6, 6, 6, 6, 2, 0,
    0, 2, 2, 2, 2, 2, 2, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
};
// clang-format on

}  // namespace

void EvaluatePawns(const Position& pos, PawnEntry& e)
{
    const Bitboard white = pos.Bits(WPAWN);
    const Bitboard black = pos.Bits(BPAWN);

    e.key = pos.PawnHash();
    e.passed = 0;
    e.weakWhite = 0;
    e.weakBlack = 0;
    e.safeFromWhite = ~Bitboard(0);
    e.safeFromBlack = ~Bitboard(0);
    e.score = 0;
    // Indexed by file + 1: entries 0 and 9 border the board and keep these defaults, as do files
    // without a pawn.
    for (int i = 0; i < 10; i++) {
        e.rearWhite[i] = 0;
        e.rearBlack[i] = 7;
    }

    e.attacksWhite = Sides(white << 8);
    for (Bitboard b = white; b;) {
        int s = PopLSB(b);
        Bitboard sq = SquareMask[s];
        e.score += PawnPst[s];
        // Rows grow from rank 8 down, so the largest is the rearmost: with pawns on e2 and e4,
        // rows 6 and 4, 6 stays.
        if (Row(s) > e.rearWhite[File(s) + 1])
            e.rearWhite[File(s) + 1] = Row(s);
        Bitboard span = FrontWhite[s] | Sides(FrontWhite[s]);
        if (!(span & black))
            e.passed |= sq;
        // Charged to each pawn with an own pawn ahead: three on a file cost 24.
        if (FrontWhite[s] & white)
            e.score -= 12;
        // Beside it, or diagonally behind it (one rank lower).
        Bitboard support = Sides(sq) | Sides(sq >> 8);
        if (!(support & white)) {
            e.score -= 5;
            e.weakWhite |= sq;
        }
        // What remains are squares no white pawn can attack, even after advancing along its file.
        e.safeFromWhite &= ~Sides(FrontWhite[s]);
    }

    e.attacksBlack = Sides(black >> 8);
    for (Bitboard b = black; b;) {
        int s = PopLSB(b);
        Bitboard sq = SquareMask[s];
        e.score -= PawnPst[Flip[s]];
        if (Row(s) < e.rearBlack[File(s) + 1])
            e.rearBlack[File(s) + 1] = Row(s);
        Bitboard span = FrontBlack[s] | Sides(FrontBlack[s]);
        if (!(span & white))
            e.passed |= sq;
        if (FrontBlack[s] & black)
            e.score += 12;
        Bitboard support = Sides(sq) | Sides(sq << 8);
        if (!(support & black)) {
            e.score += 5;
            e.weakBlack |= sq;
        }
        e.safeFromBlack &= ~Sides(FrontBlack[s]);
    }
}

// The reference points into the table, so a later probe with another key may overwrite the entry.
// The count must not be 0.
PawnEntry& ProbePawnHash(PawnTable& table, const Position& pos)
{
    PawnEntry& e = table.entries[pos.PawnHash() % uint32_t(table.count)];
    if (e.key != pos.PawnHash())
        EvaluatePawns(pos, e);
    return e;
}

bool PawnTable::Resize(int32_t newCount)
{
    auto* fresh = static_cast<PawnEntry*>(PlatformAllocateLarge(size_t(newCount) * sizeof(PawnEntry)));
    if (fresh == nullptr)
        return false;
    // Freed only now, while count still gives the old block's size.
    Free();
    entries = fresh;
    count = newCount;
    MarkEmpty();
    return true;
}

void PawnTable::Clear()
{
    // Without entries, MarkEmpty would write through a null pointer.
    if (count == 0)
        return;
    memset(static_cast<void*>(entries), 0, sizeof(PawnEntry) * size_t(count));
    MarkEmpty();
}

void PawnTable::Free()
{
    PlatformFreeLarge(entries, size_t(count) * sizeof(PawnEntry));
    entries = nullptr;
    count = 0;
}

void PawnTable::Swap(PawnTable& other)
{
    std::swap(entries, other.entries);
    std::swap(count, other.count);
}
