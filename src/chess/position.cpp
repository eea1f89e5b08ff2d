/*
 * Keeps a chess board and changes it move by move, forwards and back. Put and Lift hold the board
 * array, the bitboards and, on request, the hash keys in step; Make and Unmake build moves from
 * them and look after counts, material and king squares separately. The full form pushes an undo
 * entry, while the counting form leaves the saved state with its caller. Moves come back in
 * reverse order, and the saved state is restored before the pieces because Unmake reads the old
 * en-passant square.
 */
#include "chess/position.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// In the order of the right bits: white short, white long, black short, black long.
constexpr uint8_t StandardRooks[4] = {H1, A1, H8, A8};

}  // namespace

Position::Position()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    // Zero would mean a8, so "no square" has to be set after the memset.
    m_ep = NF;
    SetCastling(0, StandardRooks, false);
}

void Position::Clear()
{
    std::memset(m_bits, 0, sizeof(m_bits));
    std::memset(m_bitsAll, 0, sizeof(m_bitsAll));
    std::memset(m_board, NOPIECE, sizeof(m_board));
    std::memset(m_count, 0, sizeof(m_count));
    m_castlings = 0;
    m_ep = NF;
    m_fifty = 0;
    m_hash = 0;
    m_pawnHash = 0;
    m_king[WHITE] = m_king[BLACK] = A8;
    m_material[WHITE] = m_material[BLACK] = 0;
    m_ply = 0;
    m_side = WHITE;
    m_undoCnt = 0;
    SetCastling(0, StandardRooks, false);
}

// For Chess960 the kings must already stand on their squares, since m_king picks the masks.
// Assigning the rights also wipes the castled marks in bits 4-7.
void Position::SetCastling(int rights, const uint8_t rooks[4], bool chess960)
{
    m_castlings = uint8_t(rights);
    m_chess960 = chess960;
    std::memcpy(m_castleRook, rooks, sizeof m_castleRook);
    std::memset(m_castleKey, 0, sizeof m_castleKey);
    if (!chess960) {
        std::memcpy(m_castleMask, CastleMask, sizeof m_castleMask);
        return;
    }
    std::memset(m_castleMask, 0xFF, sizeof m_castleMask);
    uint64_t key[4] = {};
    for (int i = 0; i < 4; i++) {
        if (!(rights & (1 << i)))
            continue;
        const int colour = i >> 1, corner = (i & 1) ? 0 : 7;
        m_castleMask[rooks[i]] &= uint8_t(~(1 << i));
        // A king move loses both rights of its colour: 3 << 0 clears bits 0-1 for white, 3 << 2
        // clears bits 2-3 for black.
        m_castleMask[m_king[colour]] &= uint8_t(~(3 << (2 * colour)));
        // A rook on its corner file adds no key, so such a set-up hashes like standard chess. A
        // white long rook on b1 (file 1, corner 0) does add one.
        if (File(rooks[i]) != corner)
            key[i] = ZobristCastleKey[i][File(rooks[i])];
    }
    // Each set's key is the XOR of its rights' keys, so set 3 gets key[0] ^ key[1], and Key()
    // needs a single lookup.
    for (int set = 0; set < 16; set++)
        for (int i = 0; i < 4; i++)
            if (set & (1 << i))
                m_castleKey[set] ^= key[i];
}

void Position::CopyBoardFrom(const Position& other)
{
    // Relies on member order: a field declared after m_undos would not be copied.
    std::memcpy(static_cast<void*>(this), &other, offsetof(Position, m_undos));
    m_undoCnt = 0;
}

void CopyPosition(Position& to, const Position& from)
{
    to.CopyBoardFrom(from);
    for (int i = 0; i < from.m_undoCnt; i++)
        to.m_undos[i] = from.m_undos[i];
    to.m_undoCnt = from.m_undoCnt;
}

void Position::ForgetOldestMoves(int keep)
{
    if (m_undoCnt <= keep)
        return;
    int drop = m_undoCnt - keep;
    // The ranges can overlap, hence memmove. With 1472 entries and keep 1024, drop is 448 and
    // entry 448 becomes entry 0.
    std::memmove(m_undos, m_undos + drop, sizeof(UndoEntry) * keep);
    m_undoCnt = keep;
}

template <class Saved> inline void Position::SaveState(Saved& saved) const
{
    saved.castlings = m_castlings;
    saved.checkers = m_checkers;
    saved.ep = m_ep;
    saved.fifty = m_fifty;
}

template <class Saved> inline void Position::RestoreState(const Saved& saved)
{
    m_checkers = saved.checkers;
    m_ep = saved.ep;
    m_castlings = saved.castlings;
    m_fifty = saved.fifty;
}

// Must run before the move changes anything, as it records the old state. The stored hash is what
// CountRepetitions compares; UnmakeMove gets m_hash back by XOR instead.
void Position::PushUndo(Move m)
{
    UndoEntry& e = m_undos[m_undoCnt++];
    SaveState(e);
    e.hash = m_hash;
    e.move = m;
}

void Position::SetInitial(bool chess960) { SetFEN(START_FEN, chess960); }

// The pieces' squares, and with Keys their hash keys.
template <bool Keys> inline void Position::Put(int s, int code)
{
    ASSERT(s <= H1);
    ASSERT(m_board[s] == NOPIECE);
    ASSERT(code != NOPIECE);
    // XOR sets the bits only because the square is empty; Lift clears them with the same XOR. The
    // pawn key is updated without a type test, so it covers pawns alone only if ZobristPawnKey is
    // zero for other pieces.
    m_board[s] = uint8_t(code);
    m_bits[code] ^= SquareMask[s];
    m_bitsAll[Colour(code)] ^= SquareMask[s];
    if (Keys) {
        m_hash ^= ZobristKey[s][code];
        m_pawnHash ^= ZobristPawnKey[s][code];
    }
}

template <bool Keys> inline void Position::Lift(int s)
{
    ASSERT(s <= H1);
    int piece = m_board[s];
    ASSERT(piece != NOPIECE);
    m_board[s] = NOPIECE;
    m_bits[piece] ^= SquareMask[s];
    m_bitsAll[Colour(piece)] ^= SquareMask[s];
    if (Keys) {
        m_hash ^= ZobristKey[s][piece];
        m_pawnHash ^= ZobristPawnKey[s][piece];
    }
}

// Leaves m_count, m_material and m_king alone; a caller setting up a position has to fill them
// itself.
void Position::PutPiece(int s, int code) { Put<true>(s, code); }

void Position::RemovePiece(int s) { Lift<true>(s); }

Bitboard Attackers(const Position& pos, int s, int a, Bitboard occ)
{
    // Pawns are looked up in reverse: the squares a pawn of the other colour would attack from s
    // are those from which a pawn of colour a attacks s.
    Bitboard result = (PawnAttacks[s][a ^ 1] & pos.Bits(PAWN | a)) | (KnightAttacks[s] & pos.Bits(KNIGHT | a)) |
        (KingAttacks[s] & pos.Bits(KING | a));
    // Sliders aligned with s on an empty board, then kept only if nothing in occ stands between.
    // The pieces come from pos, not occ, so a caller that has removed some from occ must mask the
    // result, as SEE does.
    Bitboard sliders = (BishopRays[s] & (pos.Bits(BISHOP | a) | pos.Bits(QUEEN | a))) |
        (RookRays[s] & (pos.Bits(ROOK | a) | pos.Bits(QUEEN | a)));
    while (sliders) {
        int t = PopLSB(sliders);
        if (!(Between[t][s] & occ))
            result |= SquareMask[t];
    }
    return result;
}

void Position::ComputeCheckers() { m_checkers = Attackers(*this, m_king[m_side], m_side ^ 1, Occupied()); }

// The king goes to the g- or c-file, the rook beside it on the inner side; either may already
// stand there, or on the other's target.
template <bool Keys> void Position::MakeCastle960(int king, int rook, int u)
{
    const bool kingSide = rook > king;
    const int kingTo = (king & 56) + (kingSide ? 6 : 2), rookTo = (king & 56) + (kingSide ? 5 : 3);
    // Both pieces leave before either lands, because targets may overlap: king f1 with rook g1
    // ends as king g1, rook f1.
    Lift<Keys>(king);
    Lift<Keys>(rook);
    Put<Keys>(kingTo, KING | u);
    Put<Keys>(rookTo, ROOK | u);
    m_king[u] = uint8_t(kingTo);
    m_castlings |= u == WHITE ? (kingSide ? CASTLED_WHITE_SHORT : CASTLED_WHITE_LONG)
                              : (kingSide ? CASTLED_BLACK_SHORT : CASTLED_BLACK_LONG);
}

// With Full, everything a move changes, saved on the undo stack; without, only what move
// generation reads (see MakeCountingMove).
template <bool Full> void Position::Make(Move m)
{
    const int from = MoveFrom(m), to = MoveTo(m), piece = MovePiece(m);
    const int captured = MoveCaptured(m), promotion = MovePromotion(m);
    const int u = Colour(piece), o = u ^ 1;
    ASSERT(u == m_side);

    if (Full) {
        PushUndo(m);
        if (captured) {
            m_material[o] -= PieceValue[captured];
            m_count[captured]--;
        }
    }

    bool special = false;  // en passant and castling change a second square
    switch (piece) {
    case WPAWN:
    case BPAWN:
        m_fifty = 0;
        Lift<Full>(from);
        // A pawn cannot reach m_ep by a plain push, since the square behind it holds the pawn that
        // just advanced two. For e5xd6, to is 19 and the captured pawn stands on 27, d5.
        if (to == m_ep) {
            Lift<Full>(piece == WPAWN ? to + 8 : to - 8);
            Put<Full>(to, piece);
            special = true;
        } else {
            if (captured)
                Lift<Full>(to);
            if (promotion) {
                Put<Full>(to, promotion);
                if (Full) {
                    m_material[u] += PieceValue[promotion] - PieceValue[piece];
                    m_count[promotion]++;
                    m_count[piece]--;
                }
            } else
                Put<Full>(to, piece);
        }
        // Set after each double step, whether or not an enemy pawn can capture: e2e4 goes 52 to 36
        // and gives 44, e3.
        if (piece == WPAWN)
            m_ep = to == from - 16 ? uint8_t(from - 8) : uint8_t(NF);
        else
            m_ep = to == from + 16 ? uint8_t(from + 8) : uint8_t(NF);
        break;
    case WKING:
    case BKING: {
        m_fifty++;
        m_ep = NF;
        // Tested first because to holds the king's own rook here, which the ordinary path would
        // try to overwrite.
        if (IsCastle960(m)) {
            MakeCastle960<Full>(from, to, u);
            special = true;
            break;
        }
        Lift<Full>(from);
        const int home = piece == WKING ? E1 : E8;
        if (!captured && from == home) {
            if (to == home + 2) {
                Lift<Full>(home + 3);
                Put<Full>(home + 1, ROOK | u);
                m_castlings |= piece == WKING ? CASTLED_WHITE_SHORT : CASTLED_BLACK_SHORT;
                special = true;
            } else if (to == home - 2) {
                Lift<Full>(home - 4);
                Put<Full>(home - 1, ROOK | u);
                m_castlings |= piece == WKING ? CASTLED_WHITE_LONG : CASTLED_BLACK_LONG;
                special = true;
            }
        }
        if (captured) {
            m_fifty = 0;
            Lift<Full>(to);
        }
        Put<Full>(to, piece);
        m_king[u] = uint8_t(to);
        break;
    }
    default:
        m_fifty++;
        m_ep = NF;
        Lift<Full>(from);
        if (captured) {
            m_fifty = 0;
            Lift<Full>(to);
        }
        Put<Full>(to, piece);
        break;
    }

    // Masking with to as well drops the right of a rook captured on its home square.
    m_castlings = m_castleMask[from] & m_castlings & m_castleMask[to];

    const int k = m_king[o];
    const Bitboard occ = Occupied();
    Bitboard checkers;
    // The shortcut below looks only at the piece on to, which would miss the castled rook and
    // lines opened by the pawn taken en passant.
    if (special)
        checkers = Attackers(*this, k, u, occ);
    else {
        const Bitboard toMask = SquareMask[to];
        // Direction is 8 when the squares share no line, odd on a diagonal and even on a rank or
        // file, so unaligned sliders skip the attack lookup.
        const int dir = Direction[k][to];
        // Reads the board rather than piece, so a promoted pawn checks as what it has become.
        switch (Type(m_board[to])) {
        case PAWN: checkers = PawnAttacks[k][o] & toMask; break;
        case KNIGHT: checkers = KnightAttacks[k] & toMask; break;
        case BISHOP: checkers = (dir & 1) ? BishopAttacks(k, occ) & toMask : 0; break;
        case ROOK: checkers = (dir != 8 && !(dir & 1)) ? RookAttacks(k, occ) & toMask : 0; break;
        case QUEEN: checkers = dir != 8 ? QueenAttacks(k, occ) & toMask : 0; break;
        default: checkers = 0; break;
        }
    }
    // Discovered check: only a line through the vacated square can have opened. A slider found
    // twice does no harm, as the bits are ORed.
    const int d = Direction[k][from];
    if (d != 8) {
        Bitboard sliders = (d & 1) ? (m_bits[BISHOP | u] | m_bits[QUEEN | u]) & BishopRays[k]
                                   : (m_bits[ROOK | u] | m_bits[QUEEN | u]) & RookRays[k];
        while (sliders) {
            int t = PopLSB(sliders);
            if (!(Between[t][k] & occ))
                checkers |= SquareMask[t];
        }
    }
    m_checkers = checkers;
    m_side = uint8_t(o);
    if (Full) {
        m_ply++;
        m_hash ^= ZobristSideKey;
    }
}

// The pieces back where they stood before m; with Full also the material and counts.
template <bool Full> void Position::Unmake(Move m)
{
    // Expects m_ep to hold its value from before m already; that is how an en-passant capture is
    // recognised.
    const int from = MoveFrom(m), to = MoveTo(m), piece = MovePiece(m);
    const int captured = MoveCaptured(m), promotion = MovePromotion(m);
    const int u = Colour(piece);
    m_side = uint8_t(u);

    if (Full) {
        if (captured) {
            m_material[u ^ 1] += PieceValue[captured];
            m_count[captured]++;
        }
        if (promotion) {
            m_material[u] += PieceValue[piece] - PieceValue[promotion];
            m_count[promotion]--;
            m_count[piece]++;
        }
    }

    if (Type(piece) == KING) {
        m_king[u] = uint8_t(from);
        if (IsCastle960(m)) {
            // The word stores the rook's starting square, so the squares reached are worked out
            // again as in MakeCastle960.
            const int kingTo = (from & 56) + (to > from ? 6 : 2), rookTo = (from & 56) + (to > from ? 5 : 3);
            Lift<Full>(kingTo);
            Lift<Full>(rookTo);
            Put<Full>(from, piece);
            Put<Full>(to, ROOK | u);
            return;
        }
        const int home = u == WHITE ? E1 : E8;
        if (from == home && to == home + 2) {
            Lift<Full>(home + 2);
            Lift<Full>(home + 1);
            Put<Full>(home, piece);
            Put<Full>(home + 3, ROOK | u);
            return;
        }
        if (from == home && to == home - 2) {
            Lift<Full>(home - 2);
            Lift<Full>(home - 1);
            Put<Full>(home, piece);
            Put<Full>(home - 4, ROOK | u);
            return;
        }
    } else if (Type(piece) == PAWN && to == m_ep) {
        Lift<Full>(to);
        Put<Full>(from, piece);
        if (u == WHITE)
            Put<Full>(to + 8, BPAWN);
        else
            Put<Full>(to - 8, WPAWN);
        return;
    }
    // Lifts whatever stands on to, so a promoted piece vanishes and the pawn returns to from.
    Lift<Full>(to);
    Put<Full>(from, piece);
    if (captured)
        Put<Full>(to, captured);
}

// Does not test legality: m must be legal, and the result is true regardless.
bool Position::MakeMove(Move m)
{
    Make<true>(m);
    return true;
}

void Position::UnmakeMove()
{
    if (m_undoCnt == 0)
        return;
    const UndoEntry& e = m_undos[--m_undoCnt];
    RestoreState(e);
    m_ply--;
    m_hash ^= ZobristSideKey;
    Unmake<true>(e.move);
}

void Position::MakeCountingMove(Move m, CountingUndo& undo)
{
    SaveState(undo);
    Make<false>(m);
}

void Position::UnmakeCountingMove(Move m, const CountingUndo& undo)
{
    RestoreState(undo);
    Unmake<false>(m);
}

void Position::MakeNullMove()
{
    // The move word 0 makes CountRepetitions give up here. m_checkers is not recomputed, so the
    // side to move must not be in check.
    PushUndo(0);
    m_ep = NF;
    m_side ^= 1;
    m_hash ^= ZobristSideKey;
    m_ply++;
}

void Position::UnmakeNullMove()
{
    if (m_undoCnt < 1)
        return;
    const UndoEntry& e = m_undos[--m_undoCnt];
    RestoreState(e);
    m_side ^= 1;
    m_hash ^= ZobristSideKey;
    m_ply--;
}

void MakeGameMove(Position& pos, Move m)
{
    // Trimming first leaves at least 128 free entries after the move for a search to push onto.
    if (pos.UndoCount() >= GAME_UNDO_LIMIT)
        pos.ForgetOldestMoves(GAME_UNDO_KEEP);
    pos.MakeMove(m);
}

int CountRepetitions(const Position& pos)
{
    if (pos.UndoCount() == 0)
        return 1;
    int count = 1;
    for (int i = pos.UndoCount() - 1; i >= 0; i--) {
        const UndoEntry& u = pos.Undo(i);
        // Each entry holds the hash from before its move, so after Nf3 Nf6 Ng1 Ng8 entry 0 matches
        // and the count is 2.
        if (u.hash == pos.Hash())
            count++;
        if (u.move == 0)
            return 0;
        // Positions before a capture or pawn move cannot recur, so the walk ends.
        if (MoveCaptured(u.move) != NOPIECE || Type(MovePiece(u.move)) == PAWN)
            break;
    }
    return count;
}

bool IsPlayablePosition(const Position& pos)
{
    // Comes first because the check test below needs a real king square.
    if (pos.Count(WKING) != 1 || pos.Count(BKING) != 1)
        return false;
    // The side that has just moved cannot have left its king in check.
    const int waiting = pos.Side() ^ 1;
    if (Attackers(pos, pos.King(waiting), pos.Side(), pos.Occupied()) != 0)
        return false;
    // A pawn on its first or last rank would step off the board.
    constexpr Bitboard backRanks = 0xff000000000000ffULL;
    return ((pos.Bits(WPAWN) | pos.Bits(BPAWN)) & backRanks) == 0;
}
