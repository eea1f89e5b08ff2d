#include "chess/movetext.h"

#include <cstring>

static char PromotionLetter(int code)
{
    switch (code) {
    case WKNIGHT: case BKNIGHT: return 'n';
    case WBISHOP: case BBISHOP: return 'b';
    case WROOK: case BROOK: return 'r';
    case WQUEEN: case BQUEEN: return 'q';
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
    if (m == MOVE_WHITE_SHORT || m == MOVE_BLACK_SHORT) {
        std::strcpy(buf, "O-O");
        return buf;
    }
    if (m == MOVE_WHITE_LONG || m == MOVE_BLACK_LONG) {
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

Move TextToMove(const char* text, const Position& pos)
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
        if (StartsWith(text, MoveToText(list.Move(i), buf)))
            return list.Move(i);
    const bool longCastle = StartsWith(text, "O-O-O");
    for (int i = 0; i < list.Size(); i++) {
        const Move m = list.Move(i);
        if (longCastle && (m == MOVE_WHITE_SHORT || m == MOVE_BLACK_SHORT))
            continue;
        if (StartsWith(text, MoveToSAN(m, list, buf)))
            return m;
    }
    return 0;
}
