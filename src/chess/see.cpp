#include "chess/see.h"

#include "chess/bitboards.h"

// Negamax over the capture sequence on s; either side may stop capturing.
int SEE(const Position& pos, int s, int side, int bal, int v, Bitboard occ)
{
    // Attackers are recomputed against the shrinking occupancy, so x-rays join in turn.
    Bitboard a = Attackers(pos, s, side, occ) & occ;
    if (!a)
        return bal;

    // Least valuable attacker, by type from the king (valued 0) up; ties go to the highest square.
    constexpr int BY_VALUE[] = {KING, PAWN, KNIGHT, BISHOP, ROOK, QUEEN};
    int best = 0;
    int bestSquare = NF;
    for (int type : BY_VALUE) {
        const Bitboard b = a & pos.m_bits[type | side];
        if (b) {
            best = PieceValue[type];
            bestSquare = BitScan(b);
            break;
        }
    }

    int r = SEE(pos, s, side ^ 1, -(bal + v), best, occ & ~SquareMask[bestSquare]);
    return bal > -r ? bal : -r;
}

int SeeKey(const Position& pos, Move m)
{
    int piece = MovePiece(m);
    int promotion = MovePromotion(m);
    int gain = PieceValue[MoveCaptured(m)];
    int standing = piece;
    if (promotion) {
        gain += PieceValue[promotion] - 100;
        standing = promotion;
    }
    // For en passant the captured pawn stays in the occupancy.
    Bitboard occ = pos.Occupied() & ~SquareMask[MoveFrom(m)];
    int r = SEE(pos, MoveTo(m), Colour(piece) ^ 1, -gain, PieceValue[standing], occ);
    return 40000 - r;
}
