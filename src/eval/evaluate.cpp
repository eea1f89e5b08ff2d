#include "eval/evaluate.h"

#include "chess/bitboards.h"
#include "eval/pawns.h"

namespace {

constexpr int Cen(int i) { return i < 4 ? i : 7 - i; }
constexpr int CenSum(int s) { return Cen(s & 7) + Cen(s >> 3); }

struct SquareTables {
    int kingEnd[64];
    int kingMid[64];
    int knight[64];
    int bishop[64];
    int passedMid[64];
    int passedEnd[64];
};

constexpr SquareTables MakeTables()
{
    SquareTables t {};
    constexpr int kingFirstRank[8] = {10, 30, 30, -20, -20, -20, 30, 10};
    for (int s = 0; s < 64; s++) {
        int rank = 8 - (s >> 3);
        t.kingEnd[s] = 10 * CenSum(s) - 30;
        t.knight[s] = 4 * CenSum(s) - 12;
        t.bishop[s] = 3 * CenSum(s) - 9;
        bool passedRank = rank >= 2 && rank <= 7;
        t.passedMid[s] = passedRank ? 10 * (rank - 1) : 0;
        t.passedEnd[s] = passedRank ? 20 * (rank - 1) : 0;
        t.kingMid[s] = rank >= 3 ? -40 : rank == 2 ? -20 : kingFirstRank[s & 7];
    }
    return t;
}

constexpr SquareTables T = MakeTables();

// Squares by file range on one row (row 0 = rank 8).
constexpr Bitboard RowSpan(int row, int fromFile, int toFile)
{
    Bitboard b = 0;
    for (int f = fromFile; f <= toFile; f++)
        b |= 0x8000000000000000ULL >> (row * 8 + f);
    return b;
}

constexpr Bitboard CENTRE_WHITE = RowSpan(4, 2, 5) | RowSpan(3, 2, 5) | RowSpan(2, 2, 5);
constexpr Bitboard CENTRE_BLACK = RowSpan(5, 2, 5) | RowSpan(4, 2, 5) | RowSpan(3, 2, 5);
constexpr Bitboard OUTPOST_WHITE = RowSpan(4, 2, 5) | RowSpan(3, 1, 6) | RowSpan(2, 2, 5) | RowSpan(1, 3, 4);
constexpr Bitboard OUTPOST_BLACK = RowSpan(6, 3, 4) | RowSpan(5, 2, 5) | RowSpan(4, 1, 6) | RowSpan(3, 2, 5);
constexpr Bitboard RANK_7 = RowSpan(1, 0, 7);
constexpr Bitboard RANK_6 = RowSpan(2, 0, 7);
constexpr Bitboard RANK_3 = RowSpan(5, 0, 7);
constexpr Bitboard RANK_2 = RowSpan(6, 0, 7);
constexpr Bitboard FILE_A = 0x8080808080808080ULL;
constexpr Bitboard NOT_FILE_A = 0x7f7f7f7f7f7f7f7fULL;

inline Bitboard FileMask(int s) { return FILE_A >> (s & 7); }
inline Bitboard RowMask(int s) { return 0xff00000000000000ULL >> (s & 56); }
inline int Abs(int x) { return x < 0 ? -x : x; }

int Phase(const Position& pos, int c)
{
    int p = 5 * pos.m_count[WROOK | c] + 10 * pos.m_count[WQUEEN | c] + 3 * pos.m_count[WKNIGHT | c] +
        3 * pos.m_count[WBISHOP | c];
    return p < 32 ? p : 32;
}

// Pawn cover in front of a white king on the wing; rows are White's (6 = rank 2).
int ShelterFileWhite(const PawnEntry& e, int f)
{
    int own = e.rearWhite[f + 1];
    int enemy = e.rearBlack[f + 1];
    int v = own == 6 ? 0 : own == 5 ? -10 : own == 0 ? -25 : -20;
    v += enemy == 7 ? -15 : enemy == 5 ? -10 : enemy == 4 ? -5 : 0;
    return v;
}

int ShelterFileBlack(const PawnEntry& e, int f)
{
    int own = e.rearBlack[f + 1];
    int enemy = e.rearWhite[f + 1];
    int v = own == 1 ? 0 : own == 2 ? -10 : own == 7 ? -25 : -20;
    v += enemy == 0 ? -15 : enemy == 2 ? -10 : enemy == 3 ? -5 : 0;
    return v;
}

int ShelterWhite(const PawnEntry& e, int k)
{
    int f = File(k);
    int v = 0;
    if (f <= 2 || f >= 5) {
        int first = f <= 2 ? 0 : 5;
        for (int i = first; i < first + 3; i++)
            v += ShelterFileWhite(e, i);
    } else {
        for (int i = f - 1; i <= f + 1; i++)
            if (e.rearWhite[i + 1] == 0)
                v += e.rearBlack[i + 1] == 7 ? -15 : -10;
    }
    return v;
}

int ShelterBlack(const PawnEntry& e, int k)
{
    int f = File(k);
    int v = 0;
    if (f <= 2 || f >= 5) {
        int first = f <= 2 ? 0 : 5;
        for (int i = first; i < first + 3; i++)
            v += ShelterFileBlack(e, i);
    } else {
        for (int i = f - 1; i <= f + 1; i++)
            if (e.rearBlack[i + 1] == 7)
                v += e.rearWhite[i + 1] == 0 ? -15 : -10;
    }
    return v;
}

// Neighbouring files both holding a passed pawn on the given rank (rank 7 for White, 2 for Black).
int NeighbourPairs(Bitboard onRank)
{
    Bitboard pairs = onRank & ((onRank & NOT_FILE_A) << 1);
    return CountBits(pairs);
}

}  // namespace

int Evaluate(const Position& pos, PawnTable& pawns, int alpha, int beta)
{
    const int matW = pos.m_material[WHITE];
    const int matB = pos.m_material[BLACK];
    const Bitboard wPawns = pos.m_bits[WPAWN];
    const Bitboard bPawns = pos.m_bits[BPAWN];

    // Insufficient material.
    if (matW == 0 && matB == 0)
        return 0;
    if (!wPawns && !bPawns && (matW == 0 || matB == 0)) {
        if ((matW ? matW : matB) < 600)
            return 0;
    }

    // Material and bishop pair.
    int score = matW - matB;
    if (pos.m_count[WBISHOP] == 2)
        score += 20;
    if (pos.m_count[BBISHOP] == 2)
        score -= 20;
    int rel = pos.m_side == BLACK ? -score : score;

    // Lazy exit.
    if (beta + LAZY_MARGIN < rel)
        return beta;
    if (rel < alpha - LAZY_MARGIN)
        return alpha;

    const int phaseW = Phase(pos, WHITE);
    const int phaseB = Phase(pos, BLACK);
    const PawnEntry& e = ProbePawnHash(pawns, pos);

    const int kw = pos.m_king[WHITE];
    const int kb = pos.m_king[BLACK];
    const uint8_t castlings = pos.m_castlings;
    const Bitboard occ = pos.m_bitsAll[WHITE] | pos.m_bitsAll[BLACK];

    // Kings: end-game table, or placement plus shelter (lost rights count as shelter).
    int kingW, kingB;
    if (phaseB < 10) {
        score += T.kingEnd[kw];
        kingW = 0;
    } else {
        kingW = T.kingMid[kw] + ShelterWhite(e, kw);
        if (!(castlings & (CASTLED_WHITE_SHORT | CASTLED_WHITE_LONG))) {
            if (!(castlings & CASTLE_WHITE_SHORT))
                kingW -= 20;
            if (!(castlings & CASTLE_WHITE_LONG))
                kingW -= 10;
        }
    }
    if (phaseW < 10) {
        score -= T.kingEnd[Flip[kb]];
        kingB = 0;
    } else {
        kingB = T.kingMid[Flip[kb]] + ShelterBlack(e, kb);
        if (!(castlings & (CASTLED_BLACK_SHORT | CASTLED_BLACK_LONG))) {
            if (!(castlings & CASTLE_BLACK_SHORT))
                kingB -= 20;
            if (!(castlings & CASTLE_BLACK_LONG))
                kingB -= 10;
        }
    }

    // Pawn structure.
    score += e.score;

    // Pieces standing in front of their own pawns.
    const Bitboard wPieces = pos.m_bits[WKNIGHT] | pos.m_bits[WBISHOP] | pos.m_bits[WROOK] | pos.m_bits[WQUEEN];
    const Bitboard bPieces = pos.m_bits[BKNIGHT] | pos.m_bits[BBISHOP] | pos.m_bits[BROOK] | pos.m_bits[BQUEEN];
    score -= 10 * CountBits((wPawns << 8) & wPieces);
    score += 10 * CountBits((bPawns >> 8) & bPieces);

    // Centre pawns: free to advance, and side by side (each pair once).
    {
        Bitboard w = wPawns & CENTRE_WHITE;
        Bitboard b = bPawns & CENTRE_BLACK;
        score += 5 * CountBits(w & ~(occ >> 8));
        score += 5 * CountBits(w & ((w & NOT_FILE_A) << 1));
        score -= 5 * CountBits(b & ~(occ << 8));
        score -= 5 * CountBits(b & ((b & NOT_FILE_A) << 1));
    }

    // Passed pawns.
    const Bitboard wPassed = e.passed & wPawns;
    const Bitboard bPassed = e.passed & bPawns;
    for (Bitboard b = wPassed; b;) {
        int s = PopLSB(b);
        score += (T.passedMid[s] * phaseB + T.passedEnd[s] * (32 - phaseB)) / 32;
        if (phaseB == 0) {
            // With Black to move the pawn is a tempo short: measure from one rank back. A pawn on
            // its first rank (possible from FEN) has no square behind it and gets nothing.
            int s2 = pos.m_side == BLACK ? s + 8 : s;
            if (s2 <= H1 && !(PawnSquareWhite[s2] & SquareMask[kb]))
                score += 350 - 50 * Row(s2);
        } else if (phaseB < 10) {
            if (File(kb) == File(s) && kb < s)
                score -= 20;
            else
                score += 10 * Distance[s][kb];
            if (Abs(File(kw) - File(s)) == 1 && (Row(kw) == Row(s) || Row(kw) == Row(s) - 1))
                score += 12;
        }
    }
    score += 150 * NeighbourPairs((wPassed & RANK_7) | ((wPassed & RANK_6) << 8));

    for (Bitboard b = bPassed; b;) {
        int s = PopLSB(b);
        int m = Flip[s];
        score -= (T.passedMid[m] * phaseW + T.passedEnd[m] * (32 - phaseW)) / 32;
        if (phaseW == 0) {
            int s2 = pos.m_side == WHITE ? s - 8 : s;
            if (s2 >= A8 && !(PawnSquareBlack[s2] & SquareMask[kw]))
                score -= 350 - 50 * Row(Flip[s2]);
        } else if (phaseW < 10) {
            if (File(kw) == File(s) && kw > s)
                score += 20;
            else
                score -= 10 * Distance[s][kw];
            if (Abs(File(kb) - File(s)) == 1 && (Row(kb) == Row(s) || Row(kb) == Row(s) + 1))
                score -= 12;
        }
    }
    score -= 150 * NeighbourPairs((bPassed & RANK_2) | ((bPassed & RANK_3) >> 8));

    // Outposts and blockade squares in front of weak enemy pawns.
    const Bitboard outpostW = OUTPOST_WHITE & e.attacksWhite & e.safeFromBlack;
    const Bitboard outpostB = OUTPOST_BLACK & e.attacksBlack & e.safeFromWhite;
    const Bitboard blockW = OUTPOST_WHITE & (e.weakBlack >> 8);
    const Bitboard blockB = OUTPOST_BLACK & (e.weakWhite << 8);

    // Knights.
    for (Bitboard b = pos.m_bits[WKNIGHT]; b;) {
        int s = PopLSB(b);
        score += T.knight[s];
        kingB += 3 * Distance[s][kb] - 21;
    }
    score += 5 * CountBits(pos.m_bits[WKNIGHT] & outpostW) + 10 * CountBits(pos.m_bits[WKNIGHT] & blockW);
    for (Bitboard b = pos.m_bits[BKNIGHT]; b;) {
        int s = PopLSB(b);
        score -= T.knight[Flip[s]];
        kingW += 3 * Distance[s][kw] - 21;
    }
    score -= 5 * CountBits(pos.m_bits[BKNIGHT] & outpostB) + 10 * CountBits(pos.m_bits[BKNIGHT] & blockB);

    // Bishops: mobility up to and including the first piece met, and the trapped a7/h7 bishop.
    for (Bitboard b = pos.m_bits[WBISHOP]; b;) {
        int s = PopLSB(b);
        score += T.bishop[s] + 3 * CountBits(BishopAttacks(s, occ));
        kingB += 3 * Distance[s][kb] - 21;
        if (s == A7 && (bPawns & SquareMask[B6]))
            score -= 75;
        if (s == H7 && (bPawns & SquareMask[G6]))
            score -= 75;
    }
    score += 4 * CountBits(pos.m_bits[WBISHOP] & outpostW) + 8 * CountBits(pos.m_bits[WBISHOP] & blockW);
    for (Bitboard b = pos.m_bits[BBISHOP]; b;) {
        int s = PopLSB(b);
        score -= T.bishop[Flip[s]] + 3 * CountBits(BishopAttacks(s, occ));
        kingW += 3 * Distance[s][kw] - 21;
        if (s == A2 && (wPawns & SquareMask[B3]))
            score += 75;
        if (s == H2 && (wPawns & SquareMask[G3]))
            score += 75;
    }
    score -= 4 * CountBits(pos.m_bits[BBISHOP] & outpostB) + 8 * CountBits(pos.m_bits[BBISHOP] & blockB);

    // Rooks: seventh rank, open files with tropism, mobility running through own rooks.
    for (Bitboard b = pos.m_bits[WROOK]; b;) {
        int s = PopLSB(b);
        if (Row(s) == 1 && Row(kb) <= 1)
            score += 20;
        if (!(wPawns & FileMask(s))) {
            score += (bPawns & FileMask(s)) ? 10 : 15;
            kingB += 5 * Abs(File(s) - File(kb)) - 35;
        }
        Bitboard att = RookAttacks(s, occ & ~pos.m_bits[WROOK]);
        score += CountBits(att & RowMask(s)) + 2 * CountBits(att & FileMask(s));
    }
    for (Bitboard b = pos.m_bits[BROOK]; b;) {
        int s = PopLSB(b);
        if (Row(s) == 6 && Row(kw) >= 6)
            score -= 20;
        if (!(bPawns & FileMask(s))) {
            score -= (wPawns & FileMask(s)) ? 10 : 15;
            kingW += 5 * Abs(File(s) - File(kw)) - 35;
        }
        Bitboard att = RookAttacks(s, occ & ~pos.m_bits[BROOK]);
        score -= CountBits(att & RowMask(s)) + 2 * CountBits(att & FileMask(s));
    }

    // Queens: scored from ply 16 on, or earlier once the side has castled.
    if (pos.m_ply >= 16 || (castlings & (CASTLED_WHITE_SHORT | CASTLED_WHITE_LONG))) {
        for (Bitboard b = pos.m_bits[WQUEEN]; b;) {
            int s = PopLSB(b);
            if (Row(s) == 1 && Row(kb) <= 1)
                score += 5;
            kingB += 5 * Distance[s][kb] - 35;
        }
    } else if (pos.m_bits[WQUEEN] && pos.m_board[D1] != WQUEEN) {
        score -= 10;
    }
    if (pos.m_ply >= 16 || (castlings & (CASTLED_BLACK_SHORT | CASTLED_BLACK_LONG))) {
        for (Bitboard b = pos.m_bits[BQUEEN]; b;) {
            int s = PopLSB(b);
            if (Row(s) == 6 && Row(kw) >= 6)
                score -= 5;
            kingW += 5 * Distance[s][kw] - 35;
        }
    } else if (pos.m_bits[BQUEEN] && pos.m_board[D8] != BQUEEN) {
        score += 10;
    }

    // King safety, weighted by the attacker's material.
    score += (phaseB * kingW - phaseW * kingB) / 32;

    // A lone minor piece cannot win.
    if (!wPawns && (matW == 400 || matW == 405) && score > 0)
        score = 0;
    if (!bPawns && (matB == 400 || matB == 405) && score <= 0)
        score = 0;

    return pos.m_side == BLACK ? -score : score;
}
