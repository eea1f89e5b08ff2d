#include "chess/movegen.h"

MoveList::MoveList()
    : count(0)
{
    for (MoveEntry& e : entries)
        e = {0, 0};
}

// A legal position never has more than 218 moves; positions set up from odd FEN texts can.
// Generation stops before a piece once the list could overflow, so no list ever does.
constexpr int ROOM_BEFORE_PIECE = 256 - 28;

bool IsAttacked(const Position& pos, int s, int a)
{
    if (PawnAttacks[s][a ^ 1] & pos.Bits(PAWN | a))
        return true;
    if (KnightAttacks[s] & pos.Bits(KNIGHT | a))
        return true;
    if (KingAttacks[s] & pos.Bits(KING | a))
        return true;
    const Bitboard occ = pos.Occupied();
    if (BishopAttacks(s, occ) & (pos.Bits(BISHOP | a) | pos.Bits(QUEEN | a)))
        return true;
    return (RookAttacks(s, occ) & (pos.Bits(ROOK | a) | pos.Bits(QUEEN | a))) != 0;
}

Bitboard PinMask(const Position& pos, int p, int k, Bitboard occ, int e)
{
    if (Direction[p][k] == 8 || (Between[k][p] & occ))
        return ~Bitboard(0);
    Bitboard result = ~Bitboard(0);
    Bitboard sliders = (BishopRays[k] & (pos.Bits(BISHOP | e) | pos.Bits(QUEEN | e))) |
        (RookRays[k] & (pos.Bits(ROOK | e) | pos.Bits(QUEEN | e)));
    while (sliders) {
        int x = PopLSB(sliders);
        if (Between[p][x] & occ)
            continue;
        if (Between[k][x] & SquareMask[p])
            result &= Between[k][x] | SquareMask[x];
    }
    return result;
}

// Own pieces that stand alone between the king and an enemy slider on its line.
static Bitboard PinnedPieces(const Position& pos, int u, int k, Bitboard occ)
{
    const int e = u ^ 1;
    Bitboard pinned = 0;
    Bitboard sliders = (BishopRays[k] & (pos.Bits(BISHOP | e) | pos.Bits(QUEEN | e))) |
        (RookRays[k] & (pos.Bits(ROOK | e) | pos.Bits(QUEEN | e)));
    while (sliders) {
        int x = PopLSB(sliders);
        Bitboard b = Between[k][x] & occ;
        if (b && !(b & (b - 1)) && (b & pos.BitsAll(u)))
            pinned |= b;
    }
    return pinned;
}

// Whether colour e attacks s with the given occupancy (the king-destination test).
static inline bool AttackedWith(const Position& pos, int s, int e, Bitboard occ)
{
    return (PawnAttacks[s][e ^ 1] & pos.Bits(PAWN | e)) || (KnightAttacks[s] & pos.Bits(KNIGHT | e)) ||
        (KingAttacks[s] & pos.Bits(KING | e)) ||
        (BishopAttacks(s, occ) & (pos.Bits(BISHOP | e) | pos.Bits(QUEEN | e))) ||
        (RookAttacks(s, occ) & (pos.Bits(ROOK | e) | pos.Bits(QUEEN | e)));
}

// Chess960 castling, not in check: every square the king and the rook cross or land on is empty
// but for those two, and no square the king stands on, crosses or lands on is attacked once both
// have left their squares (the rook may have screened its king).
static bool CanCastle960(const Position& pos, int king, int rook, int e)
{
    // Only a set-up with two kings of one colour can leave the rights with another king.
    if (((king ^ rook) & 56) || pos.Board(rook) != (ROOK | (e ^ 1)))
        return false;
    const bool kingSide = rook > king;
    const int kingTo = (king & 56) + (kingSide ? 6 : 2), rookTo = (king & 56) + (kingSide ? 5 : 3);
    const Bitboard occ = pos.Occupied() ^ SquareMask[king] ^ SquareMask[rook];
    const Bitboard kingPath = Between[king][kingTo] | SquareMask[kingTo];
    if ((kingPath | Between[rook][rookTo] | SquareMask[rookTo]) & occ)
        return false;
    // The king's own square too: the rook may be what kept it out of check.
    Bitboard crossed = kingPath | SquareMask[king];
    while (crossed)
        if (AttackedWith(pos, PopLSB(crossed), e, occ))
            return false;
    return true;
}

enum GenKind { GEN_ALL, GEN_EVASIONS, GEN_CAPTURES };

constexpr Bitboard RANK_8 = 0xff00000000000000ULL, RANK_7 = 0x00ff000000000000ULL;
constexpr Bitboard RANK_2 = 0x000000000000ff00ULL, RANK_1 = 0x00000000000000ffULL;
constexpr Bitboard NOT_FILE_A = 0x7f7f7f7f7f7f7f7fULL, NOT_FILE_H = 0xfefefefefefefefeULL;

// Counting sets of squares: a build for any x86-64 processor leaves out the POPCNT instruction, and
// perft's counting generator then takes it where the processor has it (see CountLegalMoves).
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && !defined(__POPCNT__)
#define QUELM_POPCNT_AT_RUN_TIME 1
#endif

template <bool Popcnt> static inline int CountSet(Bitboard b)
{
    if (Popcnt)
        return __builtin_popcountll(b);
    return CountBits(b);
}

// The number of moves of unpinned pawns, as the pawn-by-pawn generation below produces them.
template <GenKind Kind, bool Popcnt>
static int CountFreePawnMoves(Bitboard pawns, int u, Bitboard occ, Bitboard enemy, Bitboard T)
{
    const Bitboard empty = ~occ;
    Bitboard push, twice, capturesA, capturesB, last;  // captures in the two diagonal directions
    if (u == WHITE) {
        push = (pawns << 8) & empty;
        twice = (((pawns & RANK_2) << 8) & empty) << 8 & empty;
        capturesA = (pawns & NOT_FILE_A) << 9;
        capturesB = (pawns & NOT_FILE_H) << 7;
        last = RANK_8;
    } else {
        push = (pawns >> 8) & empty;
        twice = (((pawns & RANK_7) >> 8) & empty) >> 8 & empty;
        capturesA = (pawns >> 9) & NOT_FILE_A;
        capturesB = (pawns >> 7) & NOT_FILE_H;
        last = RANK_1;
    }
    push &= T;
    capturesA &= enemy & T;
    capturesB &= enemy & T;
    int n =
        4 * (CountSet<Popcnt>(push & last) + CountSet<Popcnt>(capturesA & last) + CountSet<Popcnt>(capturesB & last)) +
        CountSet<Popcnt>(capturesA & ~last) + CountSet<Popcnt>(capturesB & ~last);
    if (Kind != GEN_CAPTURES)
        n += CountSet<Popcnt>(push & ~last) + CountSet<Popcnt>(twice & T);
    return n;
}

// The generation order: pawns, en passant, knights, bishops, rooks, queens, king, castling;
// pieces of one kind and the targets of one piece from the highest square down.
// CountOnly counts the moves the list would receive without writing them (perft's last ply), with
// Popcnt by the processor's instruction.
template <GenKind Kind, bool CountOnly, bool Popcnt = false> static int Generate(const Position& pos, MoveList* list)
{
    const int u = pos.Side(), e = u ^ 1, k = pos.King(u);
    const Bitboard own = pos.BitsAll(u);
    const Bitboard occ = own | pos.BitsAll(e);
    // The enemy king is never a target: it can only be attacked in positions set up by hand.
    const Bitboard enemy = pos.BitsAll(e) & ~pos.Bits(KING | e);
    MoveEntry* out = CountOnly ? nullptr : list->entries;
    int n = 0;
    auto add = [&](Move m) {
        if (!CountOnly)
            out[n].move = m;
        n++;
    };
    // The moves of one piece to each target square, highest square first.
    auto addAll = [&](int from, Bitboard targets, int piece) {
        if (CountOnly) {
            n += CountSet<Popcnt>(targets);
            return;
        }
        while (targets) {
            const int t = PopLSB(targets);
            out[n++].move = MakeMoveWord(from, t, piece, pos.Board(t));
        }
    };

    Bitboard T = ~Bitboard(0), E = ~Bitboard(0);
    if (Kind == GEN_EVASIONS) {
        Bitboard checkers = pos.Checkers();
        while (checkers) {
            int c = PopLSB(checkers);
            int t = Type(pos.Board(c));
            if (t == BISHOP || t == ROOK || t == QUEEN) {
                T &= SquareMask[c] | Between[c][k];
                E &= ~(Between[c][k] | Ray[k][Direction[c][k]]);
            } else
                T &= SquareMask[c];
        }
    }
    // Where pieces other than the king may go.
    const Bitboard pieceTargets = (Kind == GEN_CAPTURES ? enemy : ~own & ~pos.Bits(KING | e)) & T;
    const Bitboard pinned = PinnedPieces(pos, u, k, occ);

    auto pinMask = [&](int s) -> Bitboard { return (pinned & SquareMask[s]) ? Ray[k][Direction[k][s]] : ~Bitboard(0); };

    // Pawns.
    {
        const int pawn = PAWN | u;
        const int push = u == WHITE ? -8 : 8;
        const int startRow = u == WHITE ? 6 : 1;
        const int promoRow = u == WHITE ? 1 : 6;
        const int lastRow = u == WHITE ? 0 : 7;
        Bitboard pawns = pos.Bits(pawn);
        if (CountOnly) {
            // Pawns free of pins are counted a whole set at a time; pinned ones one by one below.
            n += CountFreePawnMoves<Kind, Popcnt>(pawns & ~pinned, u, occ, enemy, T);
            pawns &= pinned;
        }
        while (pawns && (CountOnly || n <= ROOM_BEFORE_PIECE)) {
            const int s = PopLSB(pawns);
            const Bitboard allowed = pinMask(s) & T;
            const int row = Row(s);
            if (row != lastRow && pos.Board(s + push) == NOPIECE) {
                const int t = s + push;
                if (row == promoRow) {
                    if (allowed & SquareMask[t]) {
                        add(MakeMoveWord(s, t, pawn, 0, QUEEN | u));
                        add(MakeMoveWord(s, t, pawn, 0, ROOK | u));
                        add(MakeMoveWord(s, t, pawn, 0, BISHOP | u));
                        add(MakeMoveWord(s, t, pawn, 0, KNIGHT | u));
                    }
                } else if (Kind != GEN_CAPTURES) {
                    if (allowed & SquareMask[t])
                        add(MakeMoveWord(s, t, pawn));
                    if (row == startRow && pos.Board(t + push) == NOPIECE && (allowed & SquareMask[t + push]))
                        add(MakeMoveWord(s, t + push, pawn));
                }
            }
            Bitboard caps = PawnAttacks[s][u] & enemy & allowed;
            if (row == promoRow) {
                while (caps) {
                    const int t = PopLSB(caps);
                    const int captured = pos.Board(t);
                    add(MakeMoveWord(s, t, pawn, captured, QUEEN | u));
                    add(MakeMoveWord(s, t, pawn, captured, ROOK | u));
                    add(MakeMoveWord(s, t, pawn, captured, BISHOP | u));
                    add(MakeMoveWord(s, t, pawn, captured, KNIGHT | u));
                }
            } else
                addAll(s, caps, pawn);
        }

        // En passant.
        const int ep = pos.Ep();
        if (ep != NF && (CountOnly || n <= ROOM_BEFORE_PIECE)) {
            const int capSquare = u == WHITE ? ep + 8 : ep - 8;
            if (Kind != GEN_EVASIONS || pos.Checkers() == SquareMask[capSquare]) {
                Bitboard takers = PawnAttacks[ep][e] & pos.Bits(pawn);
                while (takers) {
                    const int s = PopLSB(takers);
                    const Bitboard occLess = occ ^ SquareMask[capSquare];
                    if (!(PinMask(pos, s, k, occLess, e) & SquareMask[ep]))
                        continue;
                    const Bitboard occAfter = occLess ^ SquareMask[s] ^ SquareMask[ep];
                    if (BishopAttacks(k, occAfter) & (pos.Bits(BISHOP | e) | pos.Bits(QUEEN | e)))
                        continue;
                    if (RookAttacks(k, occAfter) & (pos.Bits(ROOK | e) | pos.Bits(QUEEN | e)))
                        continue;
                    add(MakeMoveWord(s, ep, pawn, PAWN | e));
                }
            }
        }
    }

    // Knights; a pinned knight cannot move at all.
    {
        const int piece = KNIGHT | u;
        Bitboard knights = pos.Bits(piece) & ~pinned;
        while (knights && (CountOnly || n <= ROOM_BEFORE_PIECE)) {
            const int s = PopLSB(knights);
            addAll(s, KnightAttacks[s] & pieceTargets, piece);
        }
    }

    // Sliders.
    for (int type = BISHOP; type <= QUEEN; type += 2) {
        const int piece = type | u;
        Bitboard sliders = pos.Bits(piece);
        while (sliders && (CountOnly || n <= ROOM_BEFORE_PIECE)) {
            const int s = PopLSB(sliders);
            Bitboard attacks = type == BISHOP ? BishopAttacks(s, occ)
                : type == ROOK                ? RookAttacks(s, occ)
                                              : QueenAttacks(s, occ);
            addAll(s, attacks & pieceTargets & pinMask(s), piece);
        }
    }

    // King: only when it really stands on its square (a position set up without one has none).
    const int king = KING | u;
    if (pos.Board(k) == king && (CountOnly || n <= ROOM_BEFORE_PIECE)) {
        Bitboard targets = KingAttacks[k] & (Kind == GEN_CAPTURES ? enemy : ~own & ~pos.Bits(KING | e)) & E;
        while (targets) {
            const int t = PopLSB(targets);
            if (!AttackedWith(pos, t, e, occ))
                add(MakeMoveWord(k, t, king, pos.Board(t)));
        }
        if (Kind == GEN_ALL && pos.Chess960()) {
            for (int i = 2 * u; i < 2 * u + 2; i++)
                if ((pos.Castlings() & (1 << i)) && CanCastle960(pos, k, pos.CastleRook(i), e))
                    add(MakeMoveWord(k, pos.CastleRook(i), king) | MOVE_CASTLE);
        } else if (Kind == GEN_ALL) {
            const int home = u == WHITE ? E1 : E8;
            const uint8_t shortRight = u == WHITE ? CASTLE_WHITE_SHORT : CASTLE_BLACK_SHORT;
            const uint8_t longRight = u == WHITE ? CASTLE_WHITE_LONG : CASTLE_BLACK_LONG;
            if (k == home) {
                if ((pos.Castlings() & shortRight) && pos.Board(home + 1) == NOPIECE &&
                    pos.Board(home + 2) == NOPIECE && !IsAttacked(pos, home + 1, e) && !IsAttacked(pos, home + 2, e))
                    add(MakeMoveWord(home, home + 2, king));
                if ((pos.Castlings() & longRight) && pos.Board(home - 1) == NOPIECE && pos.Board(home - 2) == NOPIECE &&
                    pos.Board(home - 3) == NOPIECE && !IsAttacked(pos, home - 1, e) && !IsAttacked(pos, home - 2, e))
                    add(MakeMoveWord(home, home - 2, king));
            }
        }
    }
    if (!CountOnly)
        list->count = n;
    return n;
}

void GenEvasions(const Position& pos, MoveList& list) { Generate<GEN_EVASIONS, false>(pos, &list); }

void GenAllMoves(const Position& pos, MoveList& list)
{
    if (pos.Checkers())
        Generate<GEN_EVASIONS, false>(pos, &list);
    else
        Generate<GEN_ALL, false>(pos, &list);
}

#if QUELM_POPCNT_AT_RUN_TIME
// The counting generator built for processors with POPCNT: everything it calls is built into it.
__attribute__((target("popcnt"), flatten)) static int CountWithPopcnt(const Position& pos)
{
    return pos.Checkers() ? Generate<GEN_EVASIONS, true, true>(pos, nullptr)
                          : Generate<GEN_ALL, true, true>(pos, nullptr);
}

static bool ProcessorHasPopcnt()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt");
}
static const bool hasPopcnt = ProcessorHasPopcnt();
#endif

int CountLegalMoves(const Position& pos)
{
#if QUELM_POPCNT_AT_RUN_TIME
    const int n = hasPopcnt ? CountWithPopcnt(pos)
        : pos.Checkers()    ? Generate<GEN_EVASIONS, true>(pos, nullptr)
                            : Generate<GEN_ALL, true>(pos, nullptr);
#else
    const int n = pos.Checkers() ? Generate<GEN_EVASIONS, true>(pos, nullptr) : Generate<GEN_ALL, true>(pos, nullptr);
#endif
    if (n <= ROOM_BEFORE_PIECE)
        return n;
    // Only positions set up by hand get here: count what the guarded generation keeps.
    static MoveList scratch;
    GenAllMoves(pos, scratch);
    return scratch.Size();
}

void GenCaptures(const Position& pos, MoveList& list)
{
    if (pos.Checkers())
        Generate<GEN_EVASIONS, false>(pos, &list);
    else
        Generate<GEN_CAPTURES, false>(pos, &list);
}

void GenChecks(const Position& pos, MoveList& list)
{
    const int u = pos.Side(), k = pos.King(u);
    const int x = pos.King(u ^ 1);
    const Bitboard occ = pos.Occupied();
    const Bitboard empty = ~occ;
    const Bitboard pinned = PinnedPieces(pos, u, k, occ);
    const Bitboard bishopChecks = BishopAttacks(x, occ), rookChecks = RookAttacks(x, occ);
    int n = list.count;
    MoveEntry* out = list.entries;

    for (int type = KNIGHT; type <= QUEEN; type += 2) {
        const int piece = type | u;
        Bitboard pieces = pos.Bits(piece);
        if (type == KNIGHT)
            pieces &= ~pinned;
        while (pieces && n <= ROOM_BEFORE_PIECE) {
            const int s = PopLSB(pieces);
            Bitboard targets;
            switch (type) {
            case KNIGHT: targets = KnightAttacks[s] & KnightAttacks[x]; break;
            case BISHOP: targets = BishopAttacks(s, occ) & bishopChecks; break;
            case ROOK: targets = RookAttacks(s, occ) & rookChecks; break;
            default: targets = QueenAttacks(s, occ) & (bishopChecks | rookChecks); break;
            }
            targets &= empty;
            if (pinned & SquareMask[s])
                targets &= Ray[k][Direction[k][s]];
            while (targets) {
                const int t = PopLSB(targets);
                out[n++].move = MakeMoveWord(s, t, piece);
            }
        }
    }
    list.count = n;
}
