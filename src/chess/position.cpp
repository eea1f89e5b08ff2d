#include "chess/position.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

uint64_t ZobristKey[64][14];
uint32_t ZobristPawnKey[64][14];
uint64_t ZobristSideKey;
uint64_t ZobristCastleKey[4][8];

static uint32_t randomState;

void SetRandomSeed(uint32_t v) { randomState = v; }

uint32_t Rand32()
{
    randomState = randomState * 1664525u + 1013904223u;
    return randomState;
}

uint64_t Rand64()
{
    uint64_t r = 0;
    for (int i = 0; i < 5; i++)
        r = (r << 16) ^ Rand32();
    return r;
}

void InitHashKeys()
{
    SetRandomSeed(42);
    for (int s = 0; s < 64; s++) {
        for (int p = 0; p < 14; p++) {
            ZobristKey[s][p] = Rand64();
            ZobristPawnKey[s][p] = (p == WPAWN || p == BPAWN) ? Rand32() : 0;
        }
    }
    ZobristSideKey = Rand64();
    // A generator of their own, so that the keys above and the draws after them stay as they were.
    uint64_t x = 960;
    for (auto& right : ZobristCastleKey)
        for (uint64_t& key : right) {
            x += 0x9e3779b97f4a7c15ULL;
            uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            key = z ^ (z >> 31);
        }
}

namespace {

constexpr uint8_t StandardRooks[4] = {H1, A1, H8, A8};

}  // namespace

Position::Position()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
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
        m_castleMask[m_king[colour]] &= uint8_t(~(3 << (2 * colour)));
        if (File(rooks[i]) != corner)
            key[i] = ZobristCastleKey[i][File(rooks[i])];
    }
    for (int set = 0; set < 16; set++)
        for (int i = 0; i < 4; i++)
            if (set & (1 << i))
                m_castleKey[set] ^= key[i];
}

void Position::CopyBoardFrom(const Position& other)
{
    std::memcpy(static_cast<void*>(this), &other, offsetof(Position, m_undos));
    m_undoCnt = 0;
}

void Position::ForgetOldestMoves(int keep)
{
    if (m_undoCnt <= keep)
        return;
    int drop = m_undoCnt - keep;
    std::memmove(m_undos, m_undos + drop, sizeof(UndoEntry) * keep);
    m_undoCnt = keep;
}

template <class Saved>
inline void Position::SaveState(Saved& saved) const
{
    saved.castlings = m_castlings;
    saved.checkers = m_checkers;
    saved.ep = m_ep;
    saved.fifty = m_fifty;
}

template <class Saved>
inline void Position::RestoreState(const Saved& saved)
{
    m_checkers = saved.checkers;
    m_ep = saved.ep;
    m_castlings = saved.castlings;
    m_fifty = saved.fifty;
}

void Position::PushUndo(Move m)
{
    UndoEntry& e = m_undos[m_undoCnt++];
    SaveState(e);
    e.hash = m_hash;
    e.move = m;
}

void Position::SetInitial(bool chess960) { SetFEN(START_FEN, chess960); }

// The pieces' squares, and with Keys their hash keys.
template <bool Keys>
inline void Position::Put(int s, int code)
{
    ASSERT(s <= H1);
    ASSERT(m_board[s] == NOPIECE);
    ASSERT(code != NOPIECE);
    m_board[s] = uint8_t(code);
    m_bits[code] ^= SquareMask[s];
    m_bitsAll[Colour(code)] ^= SquareMask[s];
    if (Keys) {
        m_hash ^= ZobristKey[s][code];
        m_pawnHash ^= ZobristPawnKey[s][code];
    }
}

template <bool Keys>
inline void Position::Lift(int s)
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

void Position::PutPiece(int s, int code) { Put<true>(s, code); }

void Position::RemovePiece(int s) { Lift<true>(s); }

Bitboard Attackers(const Position& pos, int s, int a, Bitboard occ)
{
    Bitboard result = (PawnAttacks[s][a ^ 1] & pos.m_bits[PAWN | a]) | (KnightAttacks[s] & pos.m_bits[KNIGHT | a]) |
                      (KingAttacks[s] & pos.m_bits[KING | a]);
    Bitboard sliders = (BishopRays[s] & (pos.m_bits[BISHOP | a] | pos.m_bits[QUEEN | a])) |
                       (RookRays[s] & (pos.m_bits[ROOK | a] | pos.m_bits[QUEEN | a]));
    while (sliders) {
        int t = PopLSB(sliders);
        if (!(Between[t][s] & occ))
            result |= SquareMask[t];
    }
    return result;
}

void Position::ComputeCheckers()
{
    m_checkers = Attackers(*this, m_king[m_side], m_side ^ 1, Occupied());
}

static const char PieceLetters[] = "  PpNnBbRrQqKk";

static int PieceFromLetter(char c)
{
    for (int code = WPAWN; code <= BKING; code++)
        if (PieceLetters[code] == c)
            return code;
    return NOPIECE;
}

// Reads a decimal number from the start of a word: optional sign, digits; 0 without digits.
static long ReadNumber(const char* s)
{
    long sign = 1, value = 0;
    if (*s == '+' || *s == '-')
        sign = (*s++ == '-') ? -1 : 1;
    while (*s >= '0' && *s <= '9') {
        value = value * 10 + (*s++ - '0');
        if (value > 100000000)
            value = 100000000;  // far beyond any real counter; keeps the arithmetic in range
    }
    return sign * value;
}

// Chess960 castling field: K, Q, k, q for the outermost rook of a wing, a file letter (upper case
// for White) for the rook on that file; a right needs its king and rook on their first rank.
static int ReadCastling960(const Position& pos, const char* field, uint8_t rooks[4])
{
    int rights = 0;
    for (const char* c = field; *c; c++) {
        const int colour = (*c >= 'a' && *c <= 'z') ? BLACK : WHITE;
        const char letter = char(colour == BLACK ? *c - 'a' + 'A' : *c);
        const int first = colour == WHITE ? A1 : A8;
        const int king = pos.m_king[colour];
        if (pos.m_board[king] != (KING | colour) || (king & 56) != first)
            continue;
        const int rook = ROOK | colour;
        int file = -1;
        if (letter == 'K') {
            for (int f = 7; f > File(king) && file < 0; f--)
                if (pos.m_board[first + f] == rook)
                    file = f;
        } else if (letter == 'Q') {
            for (int f = 0; f < File(king) && file < 0; f++)
                if (pos.m_board[first + f] == rook)
                    file = f;
        } else if (letter >= 'A' && letter <= 'H' && pos.m_board[first + letter - 'A'] == rook &&
                   letter - 'A' != File(king)) {
            file = letter - 'A';
        }
        if (file < 0)
            continue;
        const int i = 2 * colour + (file < File(king) ? 1 : 0);
        rights |= 1 << i;
        rooks[i] = uint8_t(first + file);
    }
    return rights;
}

// Copies a FEN text into work (4096 bytes) and splits it into at most max fields at runs of
// blanks; the number of fields.
static int SplitFen(const char* text, char* work, char* fields[], int max)
{
    std::strncpy(work, text, 4095);
    work[4095] = '\0';
    int count = 0;
    for (char* p = work; *p && count < max;) {
        while (*p == ' ')
            p++;
        if (!*p)
            break;
        fields[count++] = p;
        while (*p && *p != ' ')
            p++;
        if (*p)
            *p++ = '\0';
    }
    return count;
}

bool Position::SetFEN(const char* text, bool chess960)
{
    if (std::strlen(text) < 5)
        return false;
    Clear();

    char work[4096];
    char* fields[6] = {};
    const int fieldCount = SplitFen(text, work, fields, 6);

    if (fieldCount > 0) {
        int j = 0;
        for (const char* c = fields[0]; *c && j <= 63; c++) {
            if (*c >= '1' && *c <= '8')
                j += *c - '0';
            else if (*c == '/') {
                if (j & 7)
                    j = (j | 7) + 1;
            } else if (int code = PieceFromLetter(*c)) {
                PutPiece(j, code);
                if (Type(code) == KING)
                    m_king[Colour(code)] = uint8_t(j);
                j++;
            }
        }
    }

    bool sideRead = false;
    if (fieldCount > 1) {
        if (fields[1][0] == 'w')
            sideRead = true;
        else if (fields[1][0] == 'b') {
            m_side = BLACK;
            m_hash ^= ZobristSideKey;
            sideRead = true;
        }
    }

    if (chess960) {
        uint8_t rooks[4];
        std::memcpy(rooks, StandardRooks, sizeof rooks);
        const int rights = sideRead && fieldCount > 2 ? ReadCastling960(*this, fields[2], rooks) : 0;
        SetCastling(rights, rooks, true);
    } else if (sideRead && fieldCount > 2) {
        const char* c = fields[2];
        if (std::strchr(c, 'K') && m_board[E1] == WKING && m_board[H1] == WROOK)
            m_castlings |= CASTLE_WHITE_SHORT;
        if (std::strchr(c, 'Q') && m_board[E1] == WKING && m_board[A1] == WROOK)
            m_castlings |= CASTLE_WHITE_LONG;
        if (std::strchr(c, 'k') && m_board[E8] == BKING && m_board[H8] == BROOK)
            m_castlings |= CASTLE_BLACK_SHORT;
        if (std::strchr(c, 'q') && m_board[E8] == BKING && m_board[A8] == BROOK)
            m_castlings |= CASTLE_BLACK_LONG;
    }

    if (sideRead && fieldCount > 3) {
        const char* c = fields[3];
        if (std::strlen(c) == 2 && c[0] >= 'a' && c[0] <= 'h' && c[1] >= '1' && c[1] <= '8') {
            int ep = (c[0] - 'a') + 8 * ('8' - c[1]);
            // Keep only a square that a double step can have left: empty, on the right rank,
            // with the opponent's pawn in front of it. Make and generation rely on that.
            int pawnSquare = m_side == WHITE ? ep + 8 : ep - 8;
            int wantRow = m_side == WHITE ? 2 : 5;
            if (Row(ep) == wantRow && m_board[ep] == NOPIECE && m_board[pawnSquare] == (PAWN | (m_side ^ 1)))
                m_ep = uint8_t(ep);
        }
    }

    if (sideRead && fieldCount > 4) {
        long fifty = ReadNumber(fields[4]);
        m_fifty = fifty < 0 ? 0 : int32_t(fifty);
    }

    if (sideRead && fieldCount > 5) {
        long ply = 2 * ReadNumber(fields[5]) - 2 + (m_side == BLACK ? 1 : 0);
        m_ply = ply < 0 ? 0 : int32_t(ply);
    }

    for (int s = 0; s < 64; s++) {
        int code = m_board[s];
        if (code != NOPIECE) {
            m_count[code]++;
            m_material[Colour(code)] += PieceValue[code];
        }
    }
    ComputeCheckers();
    return true;
}

char* Position::CastlingText960(char* p) const
{
    for (int i = 0; i < 4; i++) {
        if (!(m_castlings & (1 << i)))
            continue;
        const int colour = i >> 1, rook = m_castleRook[i];
        const bool kingSide = !(i & 1);
        // X-FEN: the wing's letter names its outermost rook; any other rook goes by its file.
        const int step = kingSide ? 1 : -1;
        bool outermost = true;
        for (int f = File(rook) + step; f >= 0 && f <= 7; f += step)
            if (m_board[(rook & 56) + f] == (ROOK | colour))
                outermost = false;
        const char letter = outermost ? (kingSide ? 'K' : 'Q') : char('A' + File(rook));
        *p++ = colour == WHITE ? letter : char(letter - 'A' + 'a');
    }
    return p;
}

char* Position::FEN(char* buf) const
{
    char* p = buf;
    int empty = 0;
    for (int s = 0; s < 64; s++) {
        int code = m_board[s];
        if (code == NOPIECE)
            empty++;
        else {
            if (empty)
                *p++ = char('0' + empty);
            empty = 0;
            *p++ = PieceLetters[code];
        }
        if ((s & 7) == 7) {
            if (empty)
                *p++ = char('0' + empty);
            empty = 0;
            if (s != 63)
                *p++ = '/';
        }
    }
    *p++ = ' ';
    *p++ = m_side == WHITE ? 'w' : 'b';
    *p++ = ' ';
    if (!(m_castlings & 0x0F))
        *p++ = '-';
    if (m_chess960)
        p = CastlingText960(p);
    else {
        if (m_castlings & CASTLE_WHITE_SHORT)
            *p++ = 'K';
        if (m_castlings & CASTLE_WHITE_LONG)
            *p++ = 'Q';
        if (m_castlings & CASTLE_BLACK_SHORT)
            *p++ = 'k';
        if (m_castlings & CASTLE_BLACK_LONG)
            *p++ = 'q';
    }
    *p++ = ' ';
    if (m_ep == NF)
        *p++ = '-';
    else {
        *p++ = SquareName[m_ep][0];
        *p++ = SquareName[m_ep][1];
    }
    std::sprintf(p, " %d %d", m_fifty, m_ply / 2 + 1);
    return buf;
}

// The king goes to the g- or c-file, the rook beside it on the inner side; either may already
// stand there, or on the other's target.
template <bool Keys>
void Position::MakeCastle960(int king, int rook, int u)
{
    const bool kingSide = rook > king;
    const int kingTo = (king & 56) + (kingSide ? 6 : 2), rookTo = (king & 56) + (kingSide ? 5 : 3);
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
template <bool Full>
void Position::Make(Move m)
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
        if (piece == WPAWN)
            m_ep = to == from - 16 ? uint8_t(from - 8) : uint8_t(NF);
        else
            m_ep = to == from + 16 ? uint8_t(from + 8) : uint8_t(NF);
        break;
    case WKING:
    case BKING: {
        m_fifty++;
        m_ep = NF;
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

    m_castlings = m_castleMask[from] & m_castlings & m_castleMask[to];

    const int k = m_king[o];
    const Bitboard occ = Occupied();
    Bitboard checkers;
    if (special)
        checkers = Attackers(*this, k, u, occ);
    else {
        const Bitboard toMask = SquareMask[to];
        const int dir = Direction[k][to];
        switch (Type(m_board[to])) {
        case PAWN: checkers = PawnAttacks[k][o] & toMask; break;
        case KNIGHT: checkers = KnightAttacks[k] & toMask; break;
        case BISHOP: checkers = (dir & 1) ? BishopAttacks(k, occ) & toMask : 0; break;
        case ROOK: checkers = (dir != 8 && !(dir & 1)) ? RookAttacks(k, occ) & toMask : 0; break;
        case QUEEN: checkers = dir != 8 ? QueenAttacks(k, occ) & toMask : 0; break;
        default: checkers = 0; break;
        }
    }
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
template <bool Full>
void Position::Unmake(Move m)
{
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
    Lift<Full>(to);
    Put<Full>(from, piece);
    if (captured)
        Put<Full>(to, captured);
}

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
    if (pos.m_undoCnt >= GAME_UNDO_LIMIT)
        pos.ForgetOldestMoves(GAME_UNDO_KEEP);
    pos.MakeMove(m);
}

char* Chess960StartFen(int n, char* buf)
{
    // Light-squared bishop, dark-squared bishop, queen on a free square, both knights by a table of
    // the ten ways to place them, then rook, king, rook on the three squares left.
    static const int KnightPlaces[10][2] = {
        {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    char rank[9] = "        ";
    rank[2 * (n % 4) + 1] = 'B';
    n /= 4;
    rank[2 * (n % 4)] = 'B';
    n /= 4;
    auto freeFile = [&](int k) {
        for (int f = 0; f < 8; f++)
            if (rank[f] == ' ' && k-- == 0)
                return f;
        return 0;
    };
    rank[freeFile(n % 6)] = 'Q';
    n /= 6;
    const int first = freeFile(KnightPlaces[n][0]), second = freeFile(KnightPlaces[n][1]);
    rank[first] = rank[second] = 'N';
    rank[freeFile(0)] = 'R';
    rank[freeFile(0)] = 'K';
    rank[freeFile(0)] = 'R';
    char lower[9];
    for (int f = 0; f < 9; f++)
        lower[f] = rank[f] >= 'A' && rank[f] <= 'Z' ? char(rank[f] - 'A' + 'a') : rank[f];
    std::sprintf(buf, "%s/pppppppp/8/8/8/8/PPPPPPPP/%s w KQkq - 0 1", lower, rank);
    return buf;
}

bool IsPlacementText(const char* text)
{
    int rank = 0, squares = 0;
    for (const char* c = text; *c != '\0' && *c != ' '; c++) {
        if (*c == '/') {
            if (squares != 8 || ++rank > 7)
                return false;
            squares = 0;
        } else if (*c >= '1' && *c <= '8') {
            squares += *c - '0';
        } else if (PieceFromLetter(*c) != NOPIECE) {
            squares++;
        } else {
            return false;
        }
        if (squares > 8)
            return false;
    }
    return rank == 7 && squares == 8;
}

int CountRepetitions(const Position& pos)
{
    if (pos.m_undoCnt == 0)
        return 1;
    int count = 1;
    for (int i = pos.m_undoCnt - 1; i >= 0; i--) {
        const UndoEntry& u = pos.m_undos[i];
        if (u.hash == pos.m_hash)
            count++;
        if (u.move == 0)
            return 0;
        if (MoveCaptured(u.move) != NOPIECE || Type(MovePiece(u.move)) == PAWN)
            break;
    }
    return count;
}

bool IsPlayablePosition(const Position& pos)
{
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

bool IsFenText(const char* text)
{
    char work[4096];
    char* fields[4] = {};
    const int count = SplitFen(text, work, fields, 4);
    if (count == 0 || !IsPlacementText(fields[0]))
        return false;
    if (count > 1 && std::strcmp(fields[1], "w") != 0 && std::strcmp(fields[1], "b") != 0)
        return false;
    if (count > 2 && std::strcmp(fields[2], "-") != 0 &&
        std::strspn(fields[2], "KQkqABCDEFGHabcdefgh") != std::strlen(fields[2]))
        return false;
    const char* ep = fields[3];
    return count < 4 || std::strcmp(ep, "-") == 0 ||
        (std::strlen(ep) == 2 && ep[0] >= 'a' && ep[0] <= 'h' && (ep[1] == '3' || ep[1] == '6'));
}

bool SetPlayableFEN(Position& pos, const char* text, bool chess960)
{
    if (!IsFenText(text))
        return false;
    auto trial = std::make_unique<Position>();
    trial->SetFEN(text, chess960);
    return IsPlayablePosition(*trial) && pos.SetFEN(text, chess960);
}
