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
        const Bitboard b = a & pos.Bits(type | side);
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

bool SeeAtLeast(const Position& pos, Move m, int threshold)
{
    if (IsCastle960(m))
        return threshold <= 0;
    const int from = MoveFrom(m), to = MoveTo(m), piece = MovePiece(m), promotion = MovePromotion(m);
    const int mover = Colour(piece);
    int balance = PieceValue[MoveCaptured(m)] - threshold;
    int standing = piece;
    if (promotion) {
        balance += PieceValue[promotion] - PieceValue[PAWN];
        standing = promotion;
    }
    if (balance < 0)
        return false;
    // Lost for nothing if the other side takes back.
    balance -= PieceValue[standing];
    if (balance >= 0)
        return true;
    Bitboard occ = pos.Occupied() & ~SquareMask[from];
    // En passant: the pawn taken stands beside the square reached.
    if (MoveCaptured(m) != NOPIECE && pos.Board(to) == NOPIECE)
        occ &= ~SquareMask[mover == WHITE ? to + 8 : to - 8];
    constexpr int BY_VALUE[] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING};
    // side is to capture next; the loop ends with side the one who loses the exchange.
    int side = mover ^ 1;
    for (;;) {
        const Bitboard attackers = Attackers(pos, to, side, occ) & occ;
        if (!attackers)
            break;
        int type = KING, square = NF;
        for (int t : BY_VALUE) {
            const Bitboard b = attackers & pos.Bits(t | side);
            if (b) {
                type = t;
                square = BitScan(b);
                break;
            }
        }
        side ^= 1;
        // Negamax of the balance: what the new side to move keeps if it stops now.
        balance = -balance - 1 - PieceValue[type];
        if (balance >= 0) {
            // A king cannot take into an attack: the capture is not made, and its side loses.
            if (type == KING && (Attackers(pos, to, side, occ & ~SquareMask[square]) & occ & ~SquareMask[square]))
                side ^= 1;
            break;
        }
        occ &= ~SquareMask[square];
    }
    return side != mover;
}
