#include "eval/modern.h"

#include <bit>
#include <cstring>
#include <type_traits>

#include "chess/bitboards.h"

// Every term is written once, for the colour Us, and hands its feature counts to a sink: the
// evaluation's sink adds count times weight, the trace's sink keeps the counts. Both therefore see
// exactly the same features.

namespace {

constexpr Bitboard FILE_A = 0x8080808080808080ULL;
constexpr Bitboard NOT_FILE_A = 0x7f7f7f7f7f7f7f7fULL;
// a1, c1, ..., b2, ...: the squares whose file and rank sum is even.
constexpr Bitboard DARK_SQUARES = 0x55aa55aa55aa55aaULL;

inline Bitboard ShiftEast(Bitboard b) { return (b >> 1) & NOT_FILE_A; }
inline Bitboard ShiftWest(Bitboard b) { return (b & NOT_FILE_A) << 1; }
inline Bitboard Sides(Bitboard b) { return ShiftEast(b) | ShiftWest(b); }
// One rank toward the enemy's side.
template <int Us> Bitboard Forward(Bitboard b) { return Us == WHITE ? b << 8 : b >> 8; }
template <int Us> Bitboard PawnAttackSet(Bitboard pawns) { return Sides(Forward<Us>(pawns)); }

inline Bitboard FileMask(int f) { return FILE_A >> f; }
// Rows 0..r (rank 8 down to the row) and rows r..7.
inline Bitboard RowsUpTo(int r) { return ~Bitboard(0) << (8 * (7 - r)); }
inline Bitboard RowsFrom(int r) { return ~Bitboard(0) >> (8 * r); }

// The square as the colour sees it: the vertical flip for Black.
constexpr int RelativeSquare(int s, int colour) { return s ^ (56 * colour); }
// 0 = the colour's first rank.
constexpr int RelativeRank(int s, int colour) { return colour == WHITE ? 7 - (s >> 3) : s >> 3; }

// Of a non-empty set: the square nearest rank 8, and the one nearest rank 1.
inline int NorthMost(Bitboard b) { return std::countl_zero(b); }
inline int SouthMost(Bitboard b) { return BitScan(b); }
// The square of the set nearest the colour's first rank.
template <int Us> int RearMost(Bitboard b) { return Us == WHITE ? SouthMost(b) : NorthMost(b); }

constexpr int Offset(int group) { return ModernGroupOffset(group); }

// Attack maps of both sides, built by the piece terms and read by the threat and king terms.
struct Context {
    Bitboard occ;
    Bitboard pawns[2];
    Bitboard pawnAttacks[2];
    Bitboard mobilityArea[2];
    Bitboard kingZone[2];
    // Squares an enemy pawn may attack some day (the colour's pawns, advancing).
    Bitboard pawnSpan[2];
    // By piece type index: 0 knight, 1 bishop, 2 rook, 3 queen.
    Bitboard attackedBy[2][4];
    Bitboard attacked[2];
    int kingAttackers[2];  // pieces of the colour attacking the enemy's king zone
    int kingAttackSquares[2][4];
};

// Adds count times weight into a middle-game and an end-game sum.
struct ScoreSink {
    int32_t mg = 0;
    int32_t eg = 0;
    template <int Us> void Add(int feature, int count)
    {
        const int c = Us == WHITE ? count : -count;
        mg += c * ModernWeights[feature].mg;
        eg += c * ModernWeights[feature].eg;
    }
};

// Keeps the counts.
struct TraceSink {
    int16_t* count;
    template <int Us> void Add(int feature, int n) { count[feature] += int16_t(Us == WHITE ? n : -n); }
};

inline int Phase(const Position& pos)
{
    const int p = pos.Count(WKNIGHT) + pos.Count(BKNIGHT) + pos.Count(WBISHOP) + pos.Count(BBISHOP) +
        2 * (pos.Count(WROOK) + pos.Count(BROOK)) + 4 * (pos.Count(WQUEEN) + pos.Count(BQUEEN));
    return p < MODERN_PHASE_MAX ? p : MODERN_PHASE_MAX;
}

// A lone minor piece and no pawns: the side cannot win.
inline bool CannotWin(const Position& pos, int c)
{
    const int m = pos.Material(c);
    return !pos.Bits(PAWN | c) && (m == PieceValue[KNIGHT] || m == PieceValue[BISHOP]);
}

template <int Us, class Sink> void Material(const Position& pos, Sink& sink)
{
    for (int t = 0; t < 5; t++) {
        const int n = pos.Count(PAWN + 2 * t + Us);
        if (n)
            sink.template Add<Us>(Offset(G_MATERIAL) + t, n);
    }
    if (pos.Count(BISHOP | Us) >= 2)
        sink.template Add<Us>(Offset(G_BISHOP_PAIR), 1);
}

// Square tables, mobility over safe squares, rooks' files, and the attack maps for what follows.
template <int Us, class Sink> void Pieces(const Position& pos, Context& ctx, Sink& sink)
{
    constexpr int Them = Us ^ 1;
    const Bitboard area = ctx.mobilityArea[Us];
    const Bitboard zone = ctx.kingZone[Them];
    for (int t = 0; t < 4; t++) {
        const int piece = KNIGHT + 2 * t + Us;
        const int pst = Offset(G_KNIGHT_PST) + 64 * t;
        const int mobility = Offset(G_KNIGHT_MOBILITY + t);
        for (Bitboard b = pos.Bits(piece); b;) {
            const int s = PopLSB(b);
            sink.template Add<Us>(pst + RelativeSquare(s, Us), 1);
            Bitboard att = t == 0 ? KnightAttacks[s]
                : t == 1          ? BishopAttacks(s, ctx.occ)
                : t == 2          ? RookAttacks(s, ctx.occ)
                                  : QueenAttacks(s, ctx.occ);
            sink.template Add<Us>(mobility + CountBits(att & area), 1);
            ctx.attackedBy[Us][t] |= att;
            if (t < 2) {
                const Bitboard sq = SquareMask[s];
                if (sq & ctx.pawnAttacks[Us] & ~ctx.pawnSpan[Them])
                    sink.template Add<Us>(Offset(G_OUTPOST) + t, 1);
                if (Forward<Us>(sq) & (ctx.pawns[WHITE] | ctx.pawns[BLACK]))
                    sink.template Add<Us>(Offset(G_MINOR_BEHIND_PAWN), 1);
                if (t == 1)
                    if (int n = CountBits(ctx.pawns[Us] & (sq & DARK_SQUARES ? DARK_SQUARES : ~DARK_SQUARES)))
                        sink.template Add<Us>(Offset(G_BISHOP_PAWNS), n);
            }
            if (att & zone) {
                ctx.kingAttackers[Us]++;
                ctx.kingAttackSquares[Us][t] += CountBits(att & zone);
            }
            if (t == 2) {
                const Bitboard file = FileMask(File(s));
                if (!(ctx.pawns[Us] & file))
                    sink.template Add<Us>(Offset(ctx.pawns[Them] & file ? G_ROOK_SEMI_OPEN_FILE : G_ROOK_OPEN_FILE), 1);
            }
        }
    }
}

// Doubled, isolated, backward, supported and phalanx pawns, and passed pawns by rank: the terms of
// the pawns alone, which the pawn table keeps. Returns the colour's passed pawns.
template <int Us, class Sink> Bitboard PawnStructure(const Context& ctx, Sink& sink)
{
    constexpr int Them = Us ^ 1;
    const Bitboard own = ctx.pawns[Us];
    const Bitboard enemy = ctx.pawns[Them];
    const Bitboard* const front = Us == WHITE ? FrontWhite : FrontBlack;
    Bitboard passed = 0;
    for (Bitboard b = own; b;) {
        const int s = PopLSB(b);
        const Bitboard sq = SquareMask[s];
        const int rank = RelativeRank(s, Us);
        const Bitboard neighbours = Sides(FileMask(File(s)));
        sink.template Add<Us>(Offset(G_PAWN_PST) + RelativeSquare(s, Us), 1);
        if (front[s] & own)
            sink.template Add<Us>(Offset(G_DOUBLED), 1);
        if (!(own & neighbours)) {
            sink.template Add<Us>(Offset(G_ISOLATED), 1);
        } else {
            // No pawn beside or behind on the files next to it, and its stop square held by an enemy pawn.
            const Bitboard besideOrBehind = neighbours & (Us == WHITE ? RowsFrom(Row(s)) : RowsUpTo(Row(s)));
            if (!(own & besideOrBehind) && (Forward<Us>(sq) & ctx.pawnAttacks[Them]))
                sink.template Add<Us>(Offset(G_BACKWARD), 1);
        }
        if (sq & ctx.pawnAttacks[Us])
            sink.template Add<Us>(Offset(G_SUPPORTED) + rank, 1);
        if (Sides(sq) & own)
            sink.template Add<Us>(Offset(G_PHALANX) + rank, 1);
        if (!((front[s] | Sides(front[s])) & enemy)) {
            sink.template Add<Us>(Offset(G_PASSED) + rank, 1);
            passed |= sq;
        }
    }
    return passed;
}

// What stands in front of each passed pawn, and how far the kings are from it.
template <int Us, class Sink> void PassedPawns(const Position& pos, const Context& ctx, Bitboard passed, Sink& sink)
{
    constexpr int Them = Us ^ 1;
    const int ownKing = pos.King(Us);
    const int enemyKing = pos.King(Them);
    for (Bitboard b = passed; b;) {
        const int s = PopLSB(b);
        const int rank = RelativeRank(s, Us);
        const int stop = Us == WHITE ? s - 8 : s + 8;
        if (ctx.occ & SquareMask[stop])
            sink.template Add<Us>(Offset(G_PASSED_BLOCKED) + rank, 1);
        else if (!(ctx.attacked[Them] & SquareMask[stop]))
            sink.template Add<Us>(Offset(G_PASSED_FREE) + rank, 1);
        sink.template Add<Us>(Offset(G_PASSED_OWN_KING) + rank, Distance[stop][ownKing]);
        sink.template Add<Us>(Offset(G_PASSED_ENEMY_KING) + rank, Distance[stop][enemyKing]);
    }
}

// King placement and the pawns in front of it on its file and the two beside it: its own shield
// and the enemy's storm.
template <int Us, class Sink> void King(const Position& pos, const Context& ctx, Sink& sink)
{
    constexpr int Them = Us ^ 1;
    const int k = pos.King(Us);
    sink.template Add<Us>(Offset(G_KING_PST) + RelativeSquare(k, Us), 1);
    const Bitboard ahead = Us == WHITE ? RowsUpTo(Row(k)) : RowsFrom(Row(k));
    const int centre = File(k) < 1 ? 1 : File(k) > 6 ? 6 : File(k);
    for (int f = centre - 1; f <= centre + 1; f++) {
        const Bitboard own = ctx.pawns[Us] & FileMask(f) & ahead;
        const Bitboard enemy = ctx.pawns[Them] & FileMask(f) & ahead;
        sink.template Add<Us>(Offset(G_SHIELD) + (own ? RelativeRank(RearMost<Us>(own), Us) : 0), 1);
        sink.template Add<Us>(Offset(G_STORM) + (enemy ? RelativeRank(RearMost<Us>(enemy), Us) : 0), 1);
    }
}

// Threats against the enemy's pieces, the attack on its king and the checks it must allow.
template <int Us, class Sink> void Threats(const Position& pos, const Context& ctx, Sink& sink)
{
    constexpr int Them = Us ^ 1;
    const Bitboard majors = pos.Bits(ROOK | Them) | pos.Bits(QUEEN | Them);
    const Bitboard pieces = pos.Bits(KNIGHT | Them) | pos.Bits(BISHOP | Them) | majors;
    if (int n = CountBits(ctx.pawnAttacks[Us] & pieces))
        sink.template Add<Us>(Offset(G_THREAT_BY_PAWN), n);
    if (int n = CountBits((ctx.attackedBy[Us][0] | ctx.attackedBy[Us][1]) & majors))
        sink.template Add<Us>(Offset(G_THREAT_MINOR_ON_MAJOR), n);
    if (int n = CountBits(ctx.attackedBy[Us][2] & pos.Bits(QUEEN | Them)))
        sink.template Add<Us>(Offset(G_THREAT_ROOK_ON_QUEEN), n);
    if (int n = CountBits(pieces & ctx.attacked[Us] & ~ctx.attacked[Them]))
        sink.template Add<Us>(Offset(G_HANGING), n);

    sink.template Add<Us>(Offset(G_KING_ATTACKERS) + (ctx.kingAttackers[Us] < 7 ? ctx.kingAttackers[Us] : 7), 1);
    if (ctx.kingAttackers[Us] >= 2)
        for (int t = 0; t < 4; t++)
            if (ctx.kingAttackSquares[Us][t])
                sink.template Add<Us>(Offset(G_KING_ATTACK) + t, ctx.kingAttackSquares[Us][t]);

    const int k = pos.King(Them);
    const Bitboard safe = ~ctx.attacked[Them] & ~pos.BitsAll(Us);
    const Bitboard diagonal = BishopAttacks(k, ctx.occ);
    const Bitboard straight = RookAttacks(k, ctx.occ);
    const Bitboard checks[4] = {KnightAttacks[k], diagonal, straight, diagonal | straight};
    for (int t = 0; t < 4; t++)
        if (int n = CountBits(ctx.attackedBy[Us][t] & checks[t] & safe))
            sink.template Add<Us>(Offset(G_SAFE_CHECK) + t, n);
}

// The pawns' own terms from the table when it is given and holds them, otherwise counted (and
// stored); returns both colours' passed pawns.
template <class Sink> Bitboard PawnTerms(const Position& pos, const Context& ctx, Sink& sink, ModernPawnTable* table)
{
    if constexpr (std::is_same_v<Sink, ScoreSink>) {
        if (table != nullptr) {
            ModernPawnEntry& e = table->entries[pos.PawnHash() % ModernPawnTable::SIZE];
            if (e.key != pos.PawnHash()) {
                ScoreSink pawns;
                e.passed = PawnStructure<WHITE>(ctx, pawns) | PawnStructure<BLACK>(ctx, pawns);
                e.key = pos.PawnHash();
                e.mg = pawns.mg;
                e.eg = pawns.eg;
            }
            sink.mg += e.mg;
            sink.eg += e.eg;
            return e.passed;
        }
    }
    return PawnStructure<WHITE>(ctx, sink) | PawnStructure<BLACK>(ctx, sink);
}

template <class Sink> void Terms(const Position& pos, Sink& sink, ModernPawnTable* table)
{
    Context ctx;
    std::memset(&ctx, 0, sizeof ctx);
    ctx.occ = pos.BitsAll(WHITE) | pos.BitsAll(BLACK);
    for (int c = WHITE; c <= BLACK; c++) {
        ctx.pawns[c] = pos.Bits(PAWN | c);
        ctx.kingZone[c] = KingAttacks[pos.King(c)] | SquareMask[pos.King(c)];
    }
    ctx.pawnAttacks[WHITE] = PawnAttackSet<WHITE>(ctx.pawns[WHITE]);
    ctx.pawnAttacks[BLACK] = PawnAttackSet<BLACK>(ctx.pawns[BLACK]);
    for (int c = WHITE; c <= BLACK; c++) {
        Bitboard span = c == WHITE ? ctx.pawns[c] << 8 : ctx.pawns[c] >> 8;
        for (int i = 0; i < 4; i++)
            span |= c == WHITE ? span << 8 : span >> 8;
        ctx.pawnSpan[c] = Sides(span);
    }
    for (int c = WHITE; c <= BLACK; c++)
        ctx.mobilityArea[c] = ~(ctx.pawns[c] | SquareMask[pos.King(c)] | ctx.pawnAttacks[c ^ 1]);

    Material<WHITE>(pos, sink);
    Material<BLACK>(pos, sink);
    Pieces<WHITE>(pos, ctx, sink);
    Pieces<BLACK>(pos, ctx, sink);
    for (int c = WHITE; c <= BLACK; c++) {
        ctx.attacked[c] = ctx.pawnAttacks[c] | KingAttacks[pos.King(c)] | ctx.attackedBy[c][0] | ctx.attackedBy[c][1] |
            ctx.attackedBy[c][2] | ctx.attackedBy[c][3];
    }
    const Bitboard passed = PawnTerms(pos, ctx, sink, table);
    PassedPawns<WHITE>(pos, ctx, passed & ctx.pawns[WHITE], sink);
    PassedPawns<BLACK>(pos, ctx, passed & ctx.pawns[BLACK], sink);
    King<WHITE>(pos, ctx, sink);
    King<BLACK>(pos, ctx, sink);
    Threats<WHITE>(pos, ctx, sink);
    Threats<BLACK>(pos, ctx, sink);
    if (pos.Side() == WHITE)
        sink.template Add<WHITE>(Offset(G_TEMPO), 1);
    else
        sink.template Add<BLACK>(Offset(G_TEMPO), 1);
}

// The blend of both sums by the phase, and the rule that a lone minor cannot be ahead; White's view.
inline int Blend(int32_t mg, int32_t eg, int phase, bool whiteCannotWin, bool blackCannotWin)
{
    int score = (mg * phase + eg * (MODERN_PHASE_MAX - phase)) / MODERN_PHASE_MAX;
    if (whiteCannotWin && score > 0)
        score = 0;
    if (blackCannotWin && score < 0)
        score = 0;
    return score;
}

int Evaluate(const Position& pos, ModernPawnTable* table)
{
    if (IsInsufficientMaterial(pos))
        return 0;
    ScoreSink sink;
    Terms(pos, sink, table);
    const int score = Blend(sink.mg, sink.eg, Phase(pos), CannotWin(pos, WHITE), CannotWin(pos, BLACK));
    return pos.Side() == BLACK ? -score : score;
}

}  // namespace

ModernPawnTable::ModernPawnTable() { Clear(); }

void ModernPawnTable::Clear()
{
    std::memset(static_cast<void*>(entries), 0, sizeof entries);
    // The key 0 (no pawns) belongs to slot 0, whose empty key must differ from it.
    entries[0].key = 1;
}

int EvaluateModern(const Position& pos) { return Evaluate(pos, nullptr); }

int EvaluateModern(const Position& pos, ModernPawnTable& table) { return Evaluate(pos, &table); }

void TraceModern(const Position& pos, ModernTrace& trace)
{
    std::memset(trace.count, 0, sizeof trace.count);
    trace.phase = Phase(pos);
    trace.drawn = IsInsufficientMaterial(pos);
    trace.whiteCannotWin = CannotWin(pos, WHITE);
    trace.blackCannotWin = CannotWin(pos, BLACK);
    if (trace.drawn)
        return;
    TraceSink sink {trace.count};
    Terms(pos, sink, nullptr);
}

int EvaluateTrace(const ModernTrace& trace, const Score* weights)
{
    if (trace.drawn)
        return 0;
    int32_t mg = 0, eg = 0;
    for (int i = 0; i < MODERN_WEIGHT_COUNT; i++) {
        mg += trace.count[i] * weights[i].mg;
        eg += trace.count[i] * weights[i].eg;
    }
    return Blend(mg, eg, trace.phase, trace.whiteCannotWin, trace.blackCannotWin);
}
