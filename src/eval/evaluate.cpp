#include "eval/evaluate.h"

#include "chess/bitboards.h"
#include "eval/pawns.h"

// Every term is written once, from the point of view of the colour Us, and Evaluate takes White's
// value minus Black's. Black reads White's squares through RelativeSquare (the vertical flip).

namespace {

constexpr int Cen(int i) { return i < 4 ? i : 7 - i; }
constexpr int CenSum(int s) { return Cen(s & 7) + Cen(s >> 3); }

// Weights of the centre tables; a table entry is 0 on a square of average centrality (CenSum 3).
constexpr int KING_END_CENTRE = 10;
constexpr int KNIGHT_CENTRE = 4;
constexpr int BISHOP_CENTRE = 3;
constexpr int Centralisation(int weight, int s) { return weight * (CenSum(s) - 3); }

// A passed pawn's worth per rank beyond its second, in the middle game and in the end game.
constexpr int PASSER_MID_PER_RANK = 10;
constexpr int PASSER_END_PER_RANK = 20;

// Middle-game king placement: off the back rank is exposed; on it, the castled corners are best.
constexpr int KING_ABOVE_SECOND_RANK = -40;
constexpr int KING_ON_SECOND_RANK = -20;
constexpr int KING_FIRST_RANK[8] = {10, 30, 30, -20, -20, -20, 30, 10};

struct SquareTables {
    int kingEnd[64];
    int kingMid[64];
    int knight[64];
    int bishop[64];
    int passedMid[64];
    int passedEnd[64];
};

// White's view, a8 first; Black indexes them through RelativeSquare.
constexpr SquareTables MakeTables()
{
    SquareTables t {};
    for (int s = 0; s < 64; s++) {
        int rank = 8 - (s >> 3);
        t.kingEnd[s] = Centralisation(KING_END_CENTRE, s);
        t.knight[s] = Centralisation(KNIGHT_CENTRE, s);
        t.bishop[s] = Centralisation(BISHOP_CENTRE, s);
        bool passedRank = rank >= 2 && rank <= 7;
        t.passedMid[s] = passedRank ? PASSER_MID_PER_RANK * (rank - 1) : 0;
        t.passedEnd[s] = passedRank ? PASSER_END_PER_RANK * (rank - 1) : 0;
        t.kingMid[s] = rank >= 3 ? KING_ABOVE_SECOND_RANK : rank == 2 ? KING_ON_SECOND_RANK : KING_FIRST_RANK[s & 7];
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

constexpr Bitboard RANK_7 = RowSpan(1, 0, 7);
constexpr Bitboard RANK_6 = RowSpan(2, 0, 7);
constexpr Bitboard RANK_3 = RowSpan(5, 0, 7);
constexpr Bitboard RANK_2 = RowSpan(6, 0, 7);
constexpr Bitboard FILE_A = 0x8080808080808080ULL;
constexpr Bitboard NOT_FILE_A = 0x7f7f7f7f7f7f7f7fULL;

// Per colour, White first.
constexpr Bitboard CENTRE[2] = {
    RowSpan(4, 2, 5) | RowSpan(3, 2, 5) | RowSpan(2, 2, 5),
    RowSpan(5, 2, 5) | RowSpan(4, 2, 5) | RowSpan(3, 2, 5),
};
constexpr Bitboard OUTPOST[2] = {
    RowSpan(4, 2, 5) | RowSpan(3, 1, 6) | RowSpan(2, 2, 5) | RowSpan(1, 3, 4),
    RowSpan(6, 3, 4) | RowSpan(5, 2, 5) | RowSpan(4, 1, 6) | RowSpan(3, 2, 5),
};
constexpr Bitboard SEVENTH_RANK[2] = {RANK_7, RANK_2};
constexpr Bitboard SIXTH_RANK[2] = {RANK_6, RANK_3};
constexpr uint8_t CASTLED[2] = {CASTLED_WHITE_SHORT | CASTLED_WHITE_LONG, CASTLED_BLACK_SHORT | CASTLED_BLACK_LONG};
constexpr uint8_t CAN_CASTLE_SHORT[2] = {CASTLE_WHITE_SHORT, CASTLE_BLACK_SHORT};
constexpr uint8_t CAN_CASTLE_LONG[2] = {CASTLE_WHITE_LONG, CASTLE_BLACK_LONG};

// Without pawns, a side needs at least a rook's worth to win against a bare king.
constexpr int BISHOP_PAIR = 20;

// Game phase: each side's pieces by weight, capped; below END_GAME_PHASE the enemy king walks out.
constexpr int PHASE_MINOR = 3;
constexpr int PHASE_ROOK = 5;
constexpr int PHASE_QUEEN = 10;
constexpr int PHASE_MAX = 32;
constexpr int END_GAME_PHASE = 10;

// Lost castling rights before castling.
constexpr int NO_SHORT_CASTLING = 20;
constexpr int NO_LONG_CASTLING = 10;

// King shelter on the wing, per file: the own pawn nearest the king, the enemy pawn storming.
constexpr int SHELTER_PAWN_MOVED = 10;  // one step up
constexpr int SHELTER_PAWN_FAR = 20;  // two or more steps up
constexpr int SHELTER_NO_PAWN = 25;
constexpr int SHELTER_NO_ENEMY_PAWN = 15;  // the enemy's rooks get the file
constexpr int STORM_ON_THIRD = 10;
constexpr int STORM_ON_FOURTH = 5;
// King in the centre, per file around it without an own pawn.
constexpr int CENTRE_FILE_OPEN = 15;
constexpr int CENTRE_FILE_HALF_OPEN = 10;

constexpr int PIECE_BEFORE_PAWN = 10;
constexpr int CENTRE_PAWN_FREE = 5;
constexpr int CENTRE_PAWN_DUO = 5;

// Passed pawns with the enemy down to pawns: one outside the king's square runs home.
constexpr int UNSTOPPABLE_PASSER = 350;
constexpr int UNSTOPPABLE_PER_ROW = 50;
// With few enemy pieces left: the kings' part in stopping or escorting a passer.
constexpr int KING_BLOCKS_PASSER = 20;
constexpr int PASSER_KING_DISTANCE = 10;
constexpr int KING_ESCORTS_PASSER = 12;
constexpr int PASSER_PAIR_ON_SEVENTH = 150;

constexpr int KNIGHT_OUTPOST = 5;
constexpr int KNIGHT_BLOCKADE = 10;
constexpr int BISHOP_OUTPOST = 4;
constexpr int BISHOP_BLOCKADE = 8;
constexpr int BISHOP_MOBILITY = 3;
constexpr int TRAPPED_BISHOP = 75;
constexpr int ROOK_ON_SEVENTH = 20;
constexpr int ROOK_OPEN_FILE = 15;
constexpr int ROOK_HALF_OPEN_FILE = 10;
constexpr int ROOK_RANK_MOBILITY = 1;
constexpr int ROOK_FILE_MOBILITY = 2;
constexpr int QUEEN_ON_SEVENTH = 5;
// An uncastled side's queen is scored from this ply on; before, only for leaving its square.
constexpr int QUEEN_TERMS_PLY = 16;
constexpr int QUEEN_OUT_EARLY = 10;

// Tropism: what a piece takes off the enemy king's safety, 0 at distance 7, weight more per step closer.
constexpr int MINOR_TROPISM = 3;
constexpr int ROOK_TROPISM = 5;  // by file distance, for a rook on a file without own pawns
constexpr int QUEEN_TROPISM = 5;
constexpr int Tropism(int weight, int distance) { return weight * (distance - 7); }

// The square as the colour sees it: the vertical flip for Black (Flip[s] == s ^ 56).
constexpr int RelativeSquare(int s, int colour) { return s ^ (56 * colour); }
inline int RelativeRow(int row, int colour) { return row ^ (7 * colour); }
// One rank toward the enemy's side, and toward the colour's own.
inline Bitboard Forward(Bitboard b, int colour) { return colour == WHITE ? b << 8 : b >> 8; }
inline Bitboard Backward(Bitboard b, int colour) { return colour == WHITE ? b >> 8 : b << 8; }

inline Bitboard FileMask(int s) { return FILE_A >> (s & 7); }
inline Bitboard RowMask(int s) { return 0xff00000000000000ULL >> (s & 56); }
inline int Abs(int x) { return x < 0 ? -x : x; }

// What the terms share, worked out once after the lazy exit; arrays by colour.
struct EvalContext {
    const PawnEntry& pawns;
    Bitboard occ;
    Bitboard pawnBits[2];
    int king[2];
    int phase[2];
    Bitboard outpost[2];  // outpost squares the side's pawns hold and the enemy's cannot attack
    Bitboard blockade[2];  // outpost squares in front of weak enemy pawns
};

inline int Phase(const Position& pos, int c)
{
    int p = PHASE_ROOK * pos.Count(ROOK | c) + PHASE_QUEEN * pos.Count(QUEEN | c) +
        PHASE_MINOR * pos.Count(KNIGHT | c) + PHASE_MINOR * pos.Count(BISHOP | c);
    return p < PHASE_MAX ? p : PHASE_MAX;
}

inline EvalContext MakeContext(const Position& pos, const PawnEntry& e)
{
    return EvalContext {
        e,
        pos.BitsAll(WHITE) | pos.BitsAll(BLACK),
        {pos.Bits(WPAWN), pos.Bits(BPAWN)},
        {pos.King(WHITE), pos.King(BLACK)},
        {Phase(pos, WHITE), Phase(pos, BLACK)},
        {OUTPOST[WHITE] & e.attacksWhite & e.safeFromBlack, OUTPOST[BLACK] & e.attacksBlack & e.safeFromWhite},
        {OUTPOST[WHITE] & Forward(e.weakBlack, BLACK), OUTPOST[BLACK] & Forward(e.weakWhite, WHITE)},
    };
}

inline int MaterialTerms(const Position& pos, int c)
{
    return pos.Material(c) + (pos.Count(BISHOP | c) == 2 ? BISHOP_PAIR : 0);
}

// A lone minor piece and no pawns: the side cannot win.
inline bool CannotWin(const Position& pos, int c)
{
    const int m = pos.Material(c);
    return !pos.Bits(PAWN | c) && (m == PieceValue[KNIGHT] || m == PieceValue[BISHOP]);
}

// Per file + 1, the row of the side's pawn nearest its first rank (none: 0 for White, 7 for Black).
template <int Us> const int32_t* Rear(const PawnEntry& e) { return Us == WHITE ? e.rearWhite : e.rearBlack; }

// Rows are the side's own: 6 = its second rank, 0 = no own pawn, 7 = no enemy pawn.
template <int Us> int ShelterFile(const EvalContext& ctx, int f)
{
    constexpr int Them = Us ^ 1;
    int own = RelativeRow(Rear<Us>(ctx.pawns)[f + 1], Us);
    int enemy = RelativeRow(Rear<Them>(ctx.pawns)[f + 1], Us);
    int v = own == 6 ? 0 : own == 5 ? -SHELTER_PAWN_MOVED : own == 0 ? -SHELTER_NO_PAWN : -SHELTER_PAWN_FAR;
    v += enemy == 7 ? -SHELTER_NO_ENEMY_PAWN : enemy == 5 ? -STORM_ON_THIRD : enemy == 4 ? -STORM_ON_FOURTH : 0;
    return v;
}

// Pawn cover by the king's file: the three files of its wing, or the files around a centre king.
template <int Us> int Shelter(const EvalContext& ctx)
{
    constexpr int Them = Us ^ 1;
    int f = File(ctx.king[Us]);
    int v = 0;
    if (f <= 2 || f >= 5) {
        int first = f <= 2 ? 0 : 5;
        for (int i = first; i < first + 3; i++)
            v += ShelterFile<Us>(ctx, i);
    } else {
        for (int i = f - 1; i <= f + 1; i++)
            if (RelativeRow(Rear<Us>(ctx.pawns)[i + 1], Us) == 0)
                v += RelativeRow(Rear<Them>(ctx.pawns)[i + 1], Us) == 7 ? -CENTRE_FILE_OPEN : -CENTRE_FILE_HALF_OPEN;
    }
    return v;
}

// The end-game king table goes straight into the score (returned). Otherwise the king's safety
// (placement, shelter, lost castling rights) is set, to be weighed by the enemy's material.
template <int Us> int KingTerms(const Position& pos, const EvalContext& ctx, int& safety)
{
    constexpr int Them = Us ^ 1;
    const int k = RelativeSquare(ctx.king[Us], Us);
    if (ctx.phase[Them] < END_GAME_PHASE) {
        safety = 0;
        return T.kingEnd[k];
    }
    safety = T.kingMid[k] + Shelter<Us>(ctx);
    const uint8_t castlings = pos.Castlings();
    if (!(castlings & CASTLED[Us])) {
        if (!(castlings & CAN_CASTLE_SHORT[Us]))
            safety -= NO_SHORT_CASTLING;
        if (!(castlings & CAN_CASTLE_LONG[Us]))
            safety -= NO_LONG_CASTLING;
    }
    return 0;
}

// Pieces standing in front of their own pawns; centre pawns free to advance, and side by side
// (each pair once). The pawn entry's own score is added by the caller.
template <int Us> int PawnTerms(const Position& pos, const EvalContext& ctx)
{
    const Bitboard own = ctx.pawnBits[Us];
    const Bitboard pieces = pos.Bits(KNIGHT | Us) | pos.Bits(BISHOP | Us) | pos.Bits(ROOK | Us) | pos.Bits(QUEEN | Us);
    const Bitboard centre = own & CENTRE[Us];
    return -PIECE_BEFORE_PAWN * CountBits(Forward(own, Us) & pieces) +
        CENTRE_PAWN_FREE * CountBits(centre & ~Backward(ctx.occ, Us)) +
        CENTRE_PAWN_DUO * CountBits(centre & ((centre & NOT_FILE_A) << 1));
}

// Neighbouring files both holding a passed pawn on the given rank.
inline int NeighbourPairs(Bitboard onRank)
{
    Bitboard pairs = onRank & ((onRank & NOT_FILE_A) << 1);
    return CountBits(pairs);
}

// Passers by rank, from middle to end game as the enemy's pieces go; with few of them left, the kings count.
template <int Us> int PassedPawnTerms(const Position& pos, const EvalContext& ctx)
{
    constexpr int Them = Us ^ 1;
    const int phase = ctx.phase[Them];
    const int ownKing = ctx.king[Us];
    const int enemyKing = ctx.king[Them];
    const Bitboard* const pawnSquare = Us == WHITE ? PawnSquareWhite : PawnSquareBlack;
    const Bitboard passed = ctx.pawns.passed & ctx.pawnBits[Us];
    int v = 0;
    for (Bitboard b = passed; b;) {
        const int s = PopLSB(b);
        const int r = RelativeSquare(s, Us);
        v += (T.passedMid[r] * phase + T.passedEnd[r] * (PHASE_MAX - phase)) / PHASE_MAX;
        if (phase == 0) {
            // With the enemy to move the pawn is a tempo short: measure from one rank back. A pawn on
            // its first rank (possible from FEN) has no square behind it and gets nothing.
            const int s2 = pos.Side() == Us ? s : Us == WHITE ? s + 8 : s - 8;
            if (unsigned(s2) < 64 && !(pawnSquare[s2] & SquareMask[enemyKing]))
                v += UNSTOPPABLE_PASSER - UNSTOPPABLE_PER_ROW * Row(RelativeSquare(s2, Us));
        } else if (phase < END_GAME_PHASE) {
            if (File(enemyKing) == File(s) && RelativeSquare(enemyKing, Us) < r)
                v -= KING_BLOCKS_PASSER;
            else
                v += PASSER_KING_DISTANCE * Distance[s][enemyKing];
            const int kingRow = Row(RelativeSquare(ownKing, Us));
            if (Abs(File(ownKing) - File(s)) == 1 && (kingRow == Row(r) || kingRow == Row(r) - 1))
                v += KING_ESCORTS_PASSER;
        }
    }
    // A passer on the sixth counts as on the seventh, through the square in front of it.
    return v +
        PASSER_PAIR_ON_SEVENTH * NeighbourPairs((passed & SEVENTH_RANK[Us]) | Forward(passed & SIXTH_RANK[Us], Us));
}

// The piece terms return their value and add their tropism to the enemy king's safety.
template <int Us> int KnightTerms(const Position& pos, const EvalContext& ctx, int& enemyKingSafety)
{
    constexpr int Them = Us ^ 1;
    const int enemyKing = ctx.king[Them];
    const Bitboard knights = pos.Bits(KNIGHT | Us);
    int v = 0;
    for (Bitboard b = knights; b;) {
        const int s = PopLSB(b);
        v += T.knight[RelativeSquare(s, Us)];
        enemyKingSafety += Tropism(MINOR_TROPISM, Distance[s][enemyKing]);
    }
    return v + KNIGHT_OUTPOST * CountBits(knights & ctx.outpost[Us]) +
        KNIGHT_BLOCKADE * CountBits(knights & ctx.blockade[Us]);
}

// Mobility counts up to and including the first piece met; a bishop on a7/h7 is shut in by b6/g6.
template <int Us> int BishopTerms(const Position& pos, const EvalContext& ctx, int& enemyKingSafety)
{
    constexpr int Them = Us ^ 1;
    const int enemyKing = ctx.king[Them];
    const Bitboard enemyPawns = ctx.pawnBits[Them];
    const Bitboard bishops = pos.Bits(BISHOP | Us);
    int v = 0;
    for (Bitboard b = bishops; b;) {
        const int s = PopLSB(b);
        v += T.bishop[RelativeSquare(s, Us)] + BISHOP_MOBILITY * CountBits(BishopAttacks(s, ctx.occ));
        enemyKingSafety += Tropism(MINOR_TROPISM, Distance[s][enemyKing]);
        if (s == RelativeSquare(A7, Us) && (enemyPawns & SquareMask[RelativeSquare(B6, Us)]))
            v -= TRAPPED_BISHOP;
        if (s == RelativeSquare(H7, Us) && (enemyPawns & SquareMask[RelativeSquare(G6, Us)]))
            v -= TRAPPED_BISHOP;
    }
    return v + BISHOP_OUTPOST * CountBits(bishops & ctx.outpost[Us]) +
        BISHOP_BLOCKADE * CountBits(bishops & ctx.blockade[Us]);
}

// Seventh rank against a king on its last two, open files with tropism, mobility through own rooks.
template <int Us> int RookTerms(const Position& pos, const EvalContext& ctx, int& enemyKingSafety)
{
    constexpr int Them = Us ^ 1;
    const int enemyKing = ctx.king[Them];
    const Bitboard ownPawns = ctx.pawnBits[Us];
    const Bitboard enemyPawns = ctx.pawnBits[Them];
    const Bitboard rooks = pos.Bits(ROOK | Us);
    const bool enemyKingBack = RelativeRow(Row(enemyKing), Us) <= 1;
    int v = 0;
    for (Bitboard b = rooks; b;) {
        const int s = PopLSB(b);
        if (RelativeRow(Row(s), Us) == 1 && enemyKingBack)
            v += ROOK_ON_SEVENTH;
        if (!(ownPawns & FileMask(s))) {
            v += (enemyPawns & FileMask(s)) ? ROOK_HALF_OPEN_FILE : ROOK_OPEN_FILE;
            enemyKingSafety += Tropism(ROOK_TROPISM, Abs(File(s) - File(enemyKing)));
        }
        Bitboard att = RookAttacks(s, ctx.occ & ~rooks);
        v += ROOK_RANK_MOBILITY * CountBits(att & RowMask(s)) + ROOK_FILE_MOBILITY * CountBits(att & FileMask(s));
    }
    return v;
}

// Scored from QUEEN_TERMS_PLY on or once the side has castled; before that only an early queen costs.
template <int Us> int QueenTerms(const Position& pos, const EvalContext& ctx, int& enemyKingSafety)
{
    constexpr int Them = Us ^ 1;
    const Bitboard queens = pos.Bits(QUEEN | Us);
    if (pos.Ply() >= QUEEN_TERMS_PLY || (pos.Castlings() & CASTLED[Us])) {
        const int enemyKing = ctx.king[Them];
        const bool enemyKingBack = RelativeRow(Row(enemyKing), Us) <= 1;
        int v = 0;
        for (Bitboard b = queens; b;) {
            const int s = PopLSB(b);
            if (RelativeRow(Row(s), Us) == 1 && enemyKingBack)
                v += QUEEN_ON_SEVENTH;
            enemyKingSafety += Tropism(QUEEN_TROPISM, Distance[s][enemyKing]);
        }
        return v;
    }
    return queens && pos.Board(RelativeSquare(D1, Us)) != (QUEEN | Us) ? -QUEEN_OUT_EARLY : 0;
}

// All of one side's terms but its king's; its pieces' tropism goes to the enemy king's safety.
template <int Us> int SideTerms(const Position& pos, const EvalContext& ctx, int& enemyKingSafety)
{
    return PawnTerms<Us>(pos, ctx) + PassedPawnTerms<Us>(pos, ctx) + KnightTerms<Us>(pos, ctx, enemyKingSafety) +
        BishopTerms<Us>(pos, ctx, enemyKingSafety) + RookTerms<Us>(pos, ctx, enemyKingSafety) +
        QueenTerms<Us>(pos, ctx, enemyKingSafety);
}

}  // namespace

int Evaluate(const Position& pos, PawnTable& pawns, int alpha, int beta)
{
    if (IsInsufficientMaterial(pos))
        return 0;

    int score = MaterialTerms(pos, WHITE) - MaterialTerms(pos, BLACK);
    const int rel = pos.Side() == BLACK ? -score : score;
    if (beta + LAZY_MARGIN < rel)
        return beta;
    if (rel < alpha - LAZY_MARGIN)
        return alpha;

    // The pawn hash is probed (and may be written) only past the lazy exit.
    const EvalContext ctx = MakeContext(pos, ProbePawnHash(pawns, pos));

    // Each king's safety collects the enemy pieces' tropism before it is weighed.
    int kingSafety[2];
    score += KingTerms<WHITE>(pos, ctx, kingSafety[WHITE]) - KingTerms<BLACK>(pos, ctx, kingSafety[BLACK]);
    score +=
        ctx.pawns.score + SideTerms<WHITE>(pos, ctx, kingSafety[BLACK]) - SideTerms<BLACK>(pos, ctx, kingSafety[WHITE]);

    // One division over both kings, so the rounding is that of the difference.
    score += (ctx.phase[BLACK] * kingSafety[WHITE] - ctx.phase[WHITE] * kingSafety[BLACK]) / PHASE_MAX;

    // Not mirror images (> 0 against <= 0), yet the same rule: clearing a score of 0 changes nothing.
    if (CannotWin(pos, WHITE) && score > 0)
        score = 0;
    if (CannotWin(pos, BLACK) && score <= 0)
        score = 0;

    return pos.Side() == BLACK ? -score : score;
}
