#include "book/import.h"

#include <climits>
#include <cstring>
#include <istream>

#include "book/book.h"
#include "chess/movegen.h"
#include "chess/movetext.h"
#include "io/files.h"
#include "io/input.h"
#include "io/output.h"
#include "io/text.h"
#include "platform/platform.h"

namespace {

// Games are read a line at a time and only their first plies kept: the bound is for time, not memory.
// A database of a million games is some 1 GB.
constexpr uint64_t PGN_FILE_MAX_BYTES = 4096 * MEGABYTE;

bool IsPgnSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Characters that end a move or number token without being part of it (a NUL byte is part of it).
bool EndsToken(char c) { return IsPgnSpace(c) || (c != '\0' && strchr("{}()[];$", c) != nullptr); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool Equals(const char* text, size_t length, const char* word)
{
    return strlen(word) == length && memcmp(text, word, length) == 0;
}

// Progress goes to the screen only: it overwrites itself and would only clutter the log.
void WriteToScreen(const char* format, int games)
{
    char text[64];
    int length = snprintf(text, sizeof text, format, games, int(book.entries.size()));
    PlatformWrite(text, size_t(length));
}

// Reads a PGN text a line at a time; comments and variations may run across lines.
class PgnReader {
public:
    PgnReader(int32_t plies, int filter)
        : maxPly(plies)
        , colours(filter)
    {
    }

    void Line(const std::string& s);
    // The end of the text ends the game that is open.
    int Finish()
    {
        open = false;
        return games;
    }

private:
    void Token(const char* text, size_t length);
    void MoveToken(const char* text, size_t length);
    void Tag(const std::string& name, const std::string& value);
    size_t ReadTag(const std::string& s, size_t i);
    void Begin();
    bool SetUp();
    void Skip(const char* why);

    const int32_t maxPly;
    const int colours;
    int games = 0;
    int lineNumber = 0;
    bool inComment = false;
    int variationDepth = 0;

    // The game being read.
    bool open = false;
    bool sawMove = false;
    bool ready = false;  // scratch holds the game's position
    bool skipping = false;  // the rest of the game is ignored
    int moves = 0;
    bool hasFen = false;
    bool setUpTag = false;
    std::string fen;
};

void PgnReader::Line(const std::string& s)
{
    lineNumber++;
    const size_t n = s.size();
    // An escape line: meant for other programs.
    if (!inComment && n > 0 && s[0] == '%')
        return;
    size_t i = 0;
    while (i < n) {
        if (inComment) {
            size_t close = s.find('}', i);
            if (close == std::string::npos)
                return;
            inComment = false;
            i = close + 1;
            continue;
        }
        const char c = s[i];
        if (IsPgnSpace(c)) {
            i++;
            continue;
        }
        switch (c) {
        case '{':
            inComment = true;
            i++;
            continue;
        case ';': return;
        case '(':
            variationDepth++;
            i++;
            continue;
        case ')':
            if (variationDepth > 0)
                variationDepth--;
            i++;
            continue;
        default: break;
        }
        // Everything inside a variation is passed over; only comments and parentheses count there.
        if (variationDepth > 0 || c == '}' || c == ']') {
            i++;
            continue;
        }
        if (c == '[') {
            i = ReadTag(s, i);
            continue;
        }
        size_t end = i + 1;
        while (end < n && !EndsToken(s[end]))
            end++;
        // "$12": an annotation glyph.
        if (c != '$')
            Token(s.data() + i, end - i);
        i = end;
    }
}

// A tag pair from its "[" to its "]" (or the end of the line); returns where reading goes on.
size_t PgnReader::ReadTag(const std::string& s, size_t i)
{
    const size_t n = s.size();
    size_t j = i + 1;
    while (j < n && IsPgnSpace(s[j]))
        j++;
    size_t nameStart = j;
    while (j < n && !IsPgnSpace(s[j]) && s[j] != '"' && s[j] != ']')
        j++;
    std::string name = s.substr(nameStart, j - nameStart);
    while (j < n && IsPgnSpace(s[j]))
        j++;
    std::string value;
    if (j < n && s[j] == '"') {
        for (j++; j < n && s[j] != '"'; j++) {
            if (s[j] == '\\' && j + 1 < n)
                j++;
            value += s[j];
        }
    }
    size_t close = s.find(']', j);
    Tag(name, value);
    return close == std::string::npos ? n : close + 1;
}

void PgnReader::Tag(const std::string& name, const std::string& value)
{
    // Tags after a game's moves belong to the next game.
    if (open && sawMove)
        open = false;
    if (!open)
        Begin();
    if (name == "FEN") {
        hasFen = true;
        fen = value;
    } else if (name == "SetUp") {
        setUpTag = value == "1";
    }
}

void PgnReader::Begin()
{
    open = true;
    sawMove = ready = skipping = hasFen = setUpTag = false;
    moves = 0;
    fen.clear();
    games++;
    WriteToScreen("Games: %d, nodes: %d\r", games);
}

void PgnReader::Token(const char* text, size_t length)
{
    // "!", "?!" and the like standing alone.
    if (strspn(text, "!?") >= length)
        return;
    if (Equals(text, length, "1-0") || Equals(text, length, "0-1") || Equals(text, length, "1/2-1/2") ||
        Equals(text, length, "*")) {
        open = false;
        return;
    }
    // Move numbers: "12", "12.", "12...", also glued to the move ("12...Nf6"), or dots alone.
    size_t digits = 0;
    while (digits < length && IsDigit(text[digits]))
        digits++;
    if (digits == length)
        return;
    size_t dots = digits;
    while (dots < length && text[dots] == '.')
        dots++;
    if (dots > digits) {
        text += dots;
        length -= dots;
        if (length == 0)
            return;
    }
    MoveToken(text, length);
}

bool PgnReader::SetUp()
{
    Position& pos = book.scratch;
    if (hasFen) {
        if (fen.size() >= LINE_SIZE || !SetPlayableFEN(pos, fen.c_str(), false))
            return false;
    } else if (setUpTag) {
        return false;
    } else {
        pos.SetInitial();
    }
    ready = true;
    return true;
}

// Reports the game once; its further moves are passed over.
void PgnReader::Skip(const char* why)
{
    skipping = true;
    OutF("game %d, line %d: %s\n", games, lineNumber, why);
}

void PgnReader::MoveToken(const char* text, size_t length)
{
    if (!open)
        Begin();
    sawMove = true;
    if (skipping || moves >= PGN_GAME_MOVES)
        return;
    if (!ready && !SetUp()) {
        Skip(hasFen ? "unusable FEN, game skipped" : "SetUp without FEN, game skipped");
        return;
    }
    Position& pos = book.scratch;
    if (pos.Ply() >= maxPly)
        return;
    const Move m = PgnTextToMove(text, length, pos);
    if (m == 0) {
        // A NUL byte in the token would end the report line early.
        std::string shown(text, length > 40 ? 40 : length);
        shown.resize(strlen(shown.c_str()));
        Skip(("no legal move " + shown + ", rest of the game skipped").c_str());
        return;
    }
    pos.MakeMove(m);
    moves++;
    const bool counted = colours == BOOK_BOTH_COLOURS || Colour(MovePiece(m)) == colours;
    BookAdd(pos.Key(), counted ? 1 : 0);
}

}  // namespace

int ImportPgn(std::istream& in, int32_t maxPly, int colours)
{
    PgnReader reader(maxPly, colours);
    std::string line;
    while (std::getline(in, line))
        reader.Line(line);
    return reader.Finish();
}

bool BookImportPgn(const char* arguments)
{
    const Words words(arguments);
    if (words.Count() == 0)
        return false;
    int32_t maxPly = DEFAULT_MAX_PLY;
    if (words[1] != nullptr && !ReadInteger(words[1], maxPly)) {
        Out("usage: book import <file.pgn> [maxPly] [w|b]\n");
        return false;
    }
    InputFile file;
    if (!file.Open(words[0], PGN_FILE_MAX_BYTES)) {
        if (file.Missing())
            OutF("can't open %s\n", words[0]);
        else
            ReportRefusal(file, words[0]);
        return false;
    }
    InputFileBuffer buffer(file);
    std::istream in(&buffer);
    OutF("maxPly = %d\n", maxPly);
    int colours = BOOK_BOTH_COLOURS;
    if (words[2] != nullptr && words[2][0] == 'w') {
        colours = WHITE;
        Out("white's moves only\n");
    } else if (words[2] != nullptr && words[2][0] == 'b') {
        colours = BLACK;
        Out("black's moves only\n");
    }
    const int games = ImportPgn(in, maxPly, colours);
    book.scratch.SetInitial();
    book.entries.try_emplace(book.scratch.Key(), 1);
    WriteToScreen("Games: %d, nodes: %d\n", games);
    return true;
}
