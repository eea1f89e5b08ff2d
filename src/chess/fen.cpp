/*
 * Turns FEN text into a position and back, and builds Chess960 starting positions. SetFEN is
 * forgiving: it skips piece letters it cannot read and drops castling rights or en-passant squares
 * the board does not support. IsPlacementText and IsFenText are strict, and SetPlayableFEN puts
 * them in front of SetFEN. Castling rights are numbered 0 to 3 for White short, White long, Black
 * short and Black long, and the Chess960 reader, the writer and the rook squares share that order.
 */
#include "chess/fen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "chess/position.h"

namespace {

constexpr uint8_t StandardRooks[4] = {H1, A1, H8, A8};

}  // namespace

// The index is the piece code, so the two leading blanks keep the letters in step with WPAWN to
// BKING.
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
        // The largest value before the cap is 1,000,000,009, which fits a 32-bit long, as does
        // twice the cap in SetFEN.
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
        const int king = pos.King(colour);
        if (pos.Board(king) != (KING | colour) || (king & 56) != first)
            continue;
        const int rook = ROOK | colour;
        int file = -1;
        if (letter == 'K') {
            for (int f = 7; f > File(king) && file < 0; f--)
                if (pos.Board(first + f) == rook)
                    file = f;
        } else if (letter == 'Q') {
            for (int f = 0; f < File(king) && file < 0; f++)
                if (pos.Board(first + f) == rook)
                    file = f;
        } else if (letter >= 'A' && letter <= 'H' && pos.Board(first + letter - 'A') == rook &&
            letter - 'A' != File(king)) {
            file = letter - 'A';
        }
        if (file < 0)
            continue;
        // Even for a rook on the h-file side of the king, odd for one on the a-file side: Black's
        // a-side rook gives 2 * 1 + 1 = 3. A second letter for the same wing replaces the first
        // rook.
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
    // strncpy leaves no terminator when the text fills the limit, so one is set by hand; longer
    // text is cut. The fields point into work, which must outlive them.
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

// Text under five characters is refused before anything changes; after Clear the old position is
// gone and the result is true however little could be read. The side has to be read before the
// later fields, which are ignored when it is neither w nor b.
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
                // A full row already ends on a multiple of 8, so only a short one is filled up:
                // after five squares of the first row j goes from 5 to 8.
                if (j & 7)
                    j = (j | 7) + 1;
            } else if (int code = PieceFromLetter(*c)) {
                // The loop test keeps j at 63 or less here, even when the digit before has jumped
                // past the end.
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
            // e6 gives 4 + 8 * 2 = 20; with White to move the pawn must stand on 28, e5.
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
        // Move 12 with Black to move gives ply 23, which FEN turns back into 23 / 2 + 1 = 12; move
        // 0 gives a negative ply, held at 0.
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

// Writes no terminator and returns the place after the last letter, for FEN to go on from.
char* Position::CastlingText960(char* p) const
{
    for (int i = 0; i < 4; i++) {
        if (!(m_castlings & (1 << i)))
            continue;
        const int colour = i >> 1, rook = m_castleRook[i];
        const bool kingSide = !(i & 1);
        // X-FEN: the wing's letter names its outermost rook; any other rook goes by its file.
        const int step = kingSide ? 1 : -1;
        // With White rooks on g1 and h1 and the right belonging to g1, K would be read back as h1,
        // so G is written.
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

// n runs from 0 to 959 (4 * 4 * 6 * 10); beyond that the knight table would be overrun. 518 gives
// bishops on f and c, the queen on d, knights on b and g, then rook a, king e, rook h: the usual
// array.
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
    // Both files are found before either knight is placed, as the table numbers the five squares
    // free at that moment.
    const int first = freeFile(KnightPlaces[n][0]), second = freeFile(KnightPlaces[n][1]);
    rank[first] = rank[second] = 'N';
    // Filling the leftmost free square each time puts the king between the rooks.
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
            // Each slash closes a rank of exactly eight squares, and an eighth slash is refused;
            // the last rank has no slash and is tested at the end.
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

// Only the placement is required; side, castling and en-passant fields are checked when present,
// the move counters not at all.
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
    // With fewer than four fields ep is null, so the count is tested before ep is used.
    return count < 4 || std::strcmp(ep, "-") == 0 ||
        (std::strlen(ep) == 2 && ep[0] >= 'a' && ep[0] <= 'h' && (ep[1] == '3' || ep[1] == '6'));
}

bool SetPlayableFEN(Position& pos, const char* text, bool chess960)
{
    if (!IsFenText(text))
        return false;
    // Tried on a separate position, so pos keeps its state when the text is refused. Text that
    // passed IsFenText has at least 15 placement characters, so SetFEN's length test cannot fail.
    auto trial = std::make_unique<Position>();
    trial->SetFEN(text, chess960);
    return IsPlayablePosition(*trial) && pos.SetFEN(text, chess960);
}
