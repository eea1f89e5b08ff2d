#include "chess/movetext.h"

#include <cstring>

static char PromotionLetter(int code)
{
    switch (code) {
    case WKNIGHT:
    case BKNIGHT: return 'n';
    case WBISHOP:
    case BBISHOP: return 'b';
    case WROOK:
    case BROOK: return 'r';
    case WQUEEN:
    case BQUEEN: return 'q';
    default: return 0;
    }
}

char* SquareText(int s, char* buf)
{
    if (s < 0 || s >= NF) {
        buf[0] = '-';
        buf[1] = '\0';
    } else {
        buf[0] = char('a' + File(s));
        buf[1] = char('8' - Row(s));
        buf[2] = '\0';
    }
    return buf;
}

char* MoveToText(Move m, char* buf)
{
    SquareText(MoveFrom(m), buf);
    SquareText(MoveTo(m), buf + 2);
    buf[4] = PromotionLetter(MovePromotion(m));
    buf[5] = '\0';
    return buf;
}

char* MoveToSAN(Move m, const MoveList& legal, char* buf)
{
    static const char PieceLetter[] = "  PPNNBBRRQQKK";
    const int from = MoveFrom(m), to = MoveTo(m), piece = MovePiece(m);
    char* p = buf;
    if (Type(piece) == PAWN) {
        if (MoveCaptured(m)) {
            *p++ = char('a' + File(from));
            *p++ = 'x';
        }
        p = SquareText(to, p) + 2;
        if (char c = PromotionLetter(MovePromotion(m))) {
            *p++ = '=';
            *p++ = char(c - 'a' + 'A');
        }
        *p = '\0';
        return buf;
    }
    if (IsShortCastle(m)) {
        std::strcpy(buf, "O-O");
        return buf;
    }
    if (IsLongCastle(m)) {
        std::strcpy(buf, "O-O-O");
        return buf;
    }
    *p++ = piece < 14 ? PieceLetter[piece] : '?';

    bool ambiguous = false, fileShared = false, rankShared = false;
    for (int i = 0; i < legal.Size(); i++) {
        const Move other = legal.Move(i);
        const int otherFrom = MoveFrom(other);
        if (MovePiece(other) != piece || MoveTo(other) != to || otherFrom == from)
            continue;
        ambiguous = true;
        if (File(otherFrom) == File(from))
            fileShared = true;
        if (Row(otherFrom) == Row(from))
            rankShared = true;
    }
    if (ambiguous) {
        if (!fileShared)
            *p++ = char('a' + File(from));
        else if (!rankShared)
            *p++ = char('8' - Row(from));
        else {
            *p++ = char('a' + File(from));
            *p++ = char('8' - Row(from));
        }
    }
    if (MoveCaptured(m))
        *p++ = 'x';
    SquareText(to, p);
    return buf;
}

static bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The text names the move's text: as its beginning, or exactly.
static bool Names(const char* text, const char* moveText, bool exact)
{
    return exact ? std::strcmp(text, moveText) == 0 : StartsWith(text, moveText);
}

// Chess960 castling as front ends also write it: with zeros, or as the king's move to its target
// (e1g1), which no king move of one step can mean once the passes above have found none.
static Move OtherCastleText(const char* text, const MoveList& list, bool exact)
{
    const bool longZeros = Names(text, "0-0-0", exact);
    const bool zeros = longZeros || Names(text, "0-0", exact);
    char buf[8];
    for (int i = 0; i < list.Size(); i++) {
        const Move m = list.Move(i);
        if (!IsCastle960(m))
            continue;
        const bool kingSide = MoveTo(m) > MoveFrom(m);
        if (zeros && longZeros != kingSide)
            return m;
        SquareText(MoveFrom(m), buf);
        SquareText((MoveFrom(m) & 56) + (kingSide ? 6 : 2), buf + 2);
        if (Names(text, buf, exact))
            return m;
    }
    return 0;
}

static Move ReadMove(const char* text, const Position& pos, bool exact)
{
    // Only a first word with a digit or the letter O can be a move.
    const char* c = text;
    while (*c && *c != ' ' && !(*c >= '0' && *c <= '9') && *c != 'O')
        c++;
    if (!*c || *c == ' ')
        return 0;

    MoveList list;
    GenAllMoves(pos, list);
    char buf[16];
    for (int i = 0; i < list.Size(); i++)
        if (Names(text, MoveToText(list.Move(i), buf), exact))
            return list.Move(i);
    const bool longCastle = StartsWith(text, "O-O-O");
    for (int i = 0; i < list.Size(); i++) {
        const Move m = list.Move(i);
        if (longCastle && IsShortCastle(m))
            continue;
        if (Names(text, MoveToSAN(m, list, buf), exact))
            return m;
    }
    return pos.Chess960() ? OtherCastleText(text, list, exact) : 0;
}

Move TextToMove(const char* text, const Position& pos) { return ReadMove(text, pos, false); }

// The length of the text without its PGN marks: an annotation (!, ?, !!, !?, ?!, ??) at the end,
// before it a check or mate sign.
static size_t WithoutMarks(const char* text, size_t n)
{
    const auto mark = [&](size_t i) { return text[i] == '!' || text[i] == '?'; };
    if (n >= 2 && mark(n - 1) && mark(n - 2))
        n -= 2;
    else if (n >= 1 && mark(n - 1))
        n--;
    if (n >= 1 && (text[n - 1] == '+' || text[n - 1] == '#'))
        n--;
    return n;
}

Move ExactTextToMove(const char* text, const Position& pos)
{
    const size_t n = WithoutMarks(text, std::strlen(text));
    char word[16];
    if (n == 0 || n >= sizeof word || std::memchr(text, ' ', n) != nullptr)
        return 0;
    std::memcpy(word, text, n);
    word[n] = '\0';
    return ReadMove(word, pos, true);
}

namespace {

int PromotionType(char c)
{
    switch (c) {
    case 'N':
    case 'n': return KNIGHT;
    case 'B':
    case 'b': return BISHOP;
    case 'R':
    case 'r': return ROOK;
    case 'Q':
    case 'q': return QUEEN;
    default: return 0;
    }
}

int PieceType(char c)
{
    switch (c) {
    case 'P': return PAWN;
    case 'N': return KNIGHT;
    case 'B': return BISHOP;
    case 'R': return ROOK;
    case 'Q': return QUEEN;
    case 'K': return KING;
    default: return 0;
    }
}

bool IsFile(char c) { return c >= 'a' && c <= 'h'; }
bool IsRank(char c) { return c >= '1' && c <= '8'; }

}  // namespace

bool TextMatchesMove(const char* text, Move m)
{
    char t[32];
    size_t n = std::strlen(text);
    if (n == 0 || n >= sizeof t)
        return false;
    std::memcpy(t, text, n + 1);
    while (n > 0 && std::strchr("+#!?", t[n - 1]) != nullptr)
        t[--n] = '\0';

    const bool shortCastle = IsShortCastle(m);
    const bool longCastle = IsLongCastle(m);
    if (std::strcmp(t, "O-O") == 0 || std::strcmp(t, "0-0") == 0)
        return shortCastle;
    if (std::strcmp(t, "O-O-O") == 0 || std::strcmp(t, "0-0-0") == 0)
        return longCastle;

    // Promotion piece at the end: "e8=Q", "e8Q", "e7e8q", "e8(Q)", "e8/Q".
    int promotion = 0;
    if (n >= 3 && t[n - 1] == ')' && t[n - 3] == '(') {
        promotion = PromotionType(t[n - 2]);
        if (promotion == 0)
            return false;
        n -= 3;
    } else if (n >= 2 && PromotionType(t[n - 1]) != 0 && (IsRank(t[n - 2]) || t[n - 2] == '=' || t[n - 2] == '/')) {
        promotion = PromotionType(t[n - 1]);
        n -= t[n - 2] == '=' || t[n - 2] == '/' ? 2 : 1;
    }
    if (n < 2 || !IsFile(t[n - 2]) || !IsRank(t[n - 1]))
        return false;
    const int to = (t[n - 2] - 'a') + 8 * ('8' - t[n - 1]);
    n -= 2;

    // What comes before the target: a piece letter, a file, a rank, a capture or a dash.
    size_t i = 0;
    const int piece = n > 0 ? PieceType(t[0]) : 0;
    if (piece != 0)
        i++;
    int fromFile = -1, fromRank = -1;
    if (i < n && IsFile(t[i]))
        fromFile = t[i++] - 'a';
    if (i < n && IsRank(t[i]))
        fromRank = '8' - t[i++];
    if (i < n && (t[i] == 'x' || t[i] == ':' || t[i] == '-'))
        i++;
    if (i != n)
        return false;

    const int from = MoveFrom(m);
    if (MoveTo(m) != to)
        return false;
    if (fromFile >= 0 && File(from) != fromFile)
        return false;
    if (fromRank >= 0 && Row(from) != fromRank)
        return false;
    const int type = Type(MovePiece(m));
    // A full from-square without a piece letter is coordinate notation and fits any piece;
    // otherwise no letter means a pawn, and a pawn without a file moves straight ahead.
    const bool coordinate = piece == 0 && fromFile >= 0 && fromRank >= 0;
    if (!coordinate) {
        if ((piece == 0 ? PAWN : piece) != type)
            return false;
        if (type == PAWN && fromFile < 0 && File(from) != File(to))
            return false;
    }
    const int movePromotion = MovePromotion(m) != 0 ? Type(MovePromotion(m)) : 0;
    if (movePromotion == 0)
        return promotion == 0;
    return promotion == 0 ? movePromotion == QUEEN : promotion == movePromotion;
}

Move PgnTextToMove(const char* text, size_t length, const Position& pos)
{
    while (length > 0 && strchr("!?+#", text[length - 1]) != nullptr)
        length--;
    char word[8];
    if (length == 0 || length >= sizeof word)
        return 0;
    memcpy(word, text, length);
    word[length] = '\0';
    if (strcmp(word, "0-0") == 0)
        strcpy(word, "O-O");
    else if (strcmp(word, "0-0-0") == 0)
        strcpy(word, "O-O-O");

    // Both notations end in the to-square (but for a promotion letter), so only moves to the last square
    // named in the word can match; castling names no square.
    int to = NF;
    for (size_t i = length - 1; i > 0 && to == NF; i--)
        if (word[i] >= '1' && word[i] <= '8' && word[i - 1] >= 'a' && word[i - 1] <= 'h')
            to = (word[i - 1] - 'a') + 8 * ('8' - word[i]);

    MoveList list;
    GenAllMoves(pos, list);
    char buf[16];
    for (int i = 0; i < list.Size(); i++)
        if ((to == NF || MoveTo(list.Move(i)) == to) && strcmp(word, MoveToText(list.Move(i), buf)) == 0)
            return list.Move(i);
    for (int i = 0; i < list.Size(); i++)
        if ((to == NF || MoveTo(list.Move(i)) == to) && strcmp(word, MoveToSAN(list.Move(i), list, buf)) == 0)
            return list.Move(i);
    return 0;
}

namespace {

bool IsPieceLetter(char c) { return c != '\0' && strchr("KQRBN", c) != nullptr; }
bool IsPromotionLetter(char c) { return c != '\0' && strchr("QRBNqrbn", c) != nullptr; }

// Coordinates: e2e4, e7e8q.
bool IsCoordinateText(const char* w, size_t n)
{
    return (n == 4 || n == 5) && IsFile(w[0]) && IsRank(w[1]) && IsFile(w[2]) && IsRank(w[3]) &&
        (n == 4 || strchr("qrbnQRBN", w[4]) != nullptr);
}

// Castling written with letters O or with zeros.
bool IsCastlingText(const char* w, size_t n)
{
    return (n == 3 || n == 5) && (w[0] == 'O' || w[0] == '0') && w[1] == '-' && w[2] == w[0] &&
        (n == 3 || (w[3] == '-' && w[4] == w[0]));
}

}  // namespace

bool LooksLikeMove(const char* line) { return IsCoordinateText(line, strcspn(line, " ")); }

// The length of the first word without the check or mate signs after it.
static size_t WithoutSigns(const char* text)
{
    size_t n = strcspn(text, " ");
    while (n > 0 && (text[n - 1] == '+' || text[n - 1] == '#'))
        n--;
    return n;
}

bool LooksLikeCastling(const char* line) { return IsCastlingText(line, WithoutSigns(line)); }

bool LooksLikeMoveText(const char* text)
{
    // A check or mate sign may follow any of the shapes.
    const size_t n = WithoutSigns(text);
    const char* w = text;
    if (n < 2)
        return false;
    if (IsCastlingText(w, n))
        return true;
    if (IsPieceLetter(w[0])) {
        // Nf3, Nbd7, R1e2, Qh4e1, Bxc6: a target square, before it a capture sign, before that a
        // file, a rank or a square.
        const char* r = w + 1;
        size_t k = n - 1;
        if (k < 2 || !IsFile(r[k - 2]) || !IsRank(r[k - 1]))
            return false;
        k -= 2;
        if (k > 0 && r[k - 1] == 'x')
            k--;
        return k == 0 || (k == 1 && (IsFile(r[0]) || IsRank(r[0]))) || (k == 2 && IsFile(r[0]) && IsRank(r[1]));
    }
    if (IsCoordinateText(w, n))
        return true;
    if (!IsFile(w[0]))
        return false;
    // Pawn moves: e4, exd5, e8=Q, e8Q, dxe8=Q.
    size_t m = n;
    if (m >= 3 && IsPromotionLetter(w[m - 1])) {
        m--;
        if (w[m - 1] == '=')
            m--;
    }
    return (m == 2 && IsRank(w[1])) || (m == 4 && w[1] == 'x' && IsFile(w[2]) && IsRank(w[3]));
}
