#include "frontend/commands.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "book/book.h"
#include "book/probe.h"
#include "chess/movetext.h"
#include "eval/evaluate.h"
#include "frontend/analysis.h"
#include "frontend/game.h"
#include "frontend/startup.h"
#include "search/hash.h"
#include "search/search.h"
#include "tools/diagnostics.h"
#include "tools/epd.h"
#include "tools/perft.h"

Words::Words(const char* line)
    : text(line)
{
    char* p = text.data();
    for (;;) {
        while (*p == ' ')
            *p++ = '\0';
        if (*p == '\0')
            break;
        word.push_back(p);
        while (*p != ' ' && *p != '\0')
            p++;
    }
    count = int(word.size());
}

int64_t WordToInt64(const char* word)
{
    long long v = strtoll(word, nullptr, 10);
    return int64_t(v);
}

int64_t SecondsToMilliseconds(const char* word)
{
    const double seconds = strtod(word, nullptr);
    if (!(seconds == seconds))
        return 0;
    const double ms = seconds * 1000.0;
    if (ms >= 9.2e18)
        return INT64_MAX;
    if (ms <= -9.2e18)
        return INT64_MIN;
    return int64_t(ms);
}

int32_t WordToInt(const char* word)
{
    long v = strtol(word, nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return int32_t(v);
}

namespace {

// A whole number written in digits only, clamped to 64 bits; false for anything else.
bool ReadWhole(const char* word, int64_t& value)
{
    if (*word == '\0' || strspn(word, "0123456789") != strlen(word))
        return false;
    errno = 0;
    const unsigned long long v = strtoull(word, nullptr, 10);
    value = errno == ERANGE || v > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(v);
    return true;
}

}  // namespace

bool ReadOptionValue(const char* name, const char* word, int32_t low, int32_t high, int32_t& value)
{
    int64_t v = 0;
    if (!ReadWhole(word, v) || v < low || v > high) {
        OutF("info string %s must be a whole number from %d to %d, not %s: unchanged\n", name, low, high, word);
        return false;
    }
    value = int32_t(v);
    return true;
}

bool MatchCommand(const char* line, const char* name, int minLength)
{
    size_t length = strcspn(line, " ");
    return length >= size_t(minLength) && length <= strlen(name) && strncmp(line, name, length) == 0;
}

namespace {

// The built-in tables at start-up: 30.4 MB of main hash and 1.6 MB of pawn hash.
constexpr int32_t HASH_OPTION_DEFAULT = 32;
constexpr int32_t HASH_OPTION_MAX = 1024;

bool quitRequested = false;

void NoEffect(char*) {}

void AnalyzeCommand(char*) { Analyze(gamePosition); }

void Attacks(char*) { PrintAttacks(gamePosition); }

void Board(char*) { PrintBoard(gamePosition); }

// A depth limit as the search can take it: 1 to the deepest iteration.
int ClampDepth(int64_t depth) { return depth < 1 ? 1 : depth > MAX_PLY - 1 ? MAX_PLY - 1 : int(depth); }

bool ReadPositiveWhole(const char* word, int64_t& value) { return ReadWhole(word, value) && value >= 1; }

// "epdtest file [seconds [n]]": seconds a finite number at least 0, n a whole number (0 leaves each
// position after its first judged iteration).
void EpdTestCommand(char* line)
{
    Words words(line);
    double seconds = 1.0;
    int64_t n = 3;
    bool good = words[1] != nullptr;
    if (good && words[2] != nullptr) {
        char* end;
        seconds = strtod(words[2], &end);
        good = *end == '\0' && std::isfinite(seconds) && seconds >= 0;
    }
    if (good && words[3] != nullptr)
        good = ReadWhole(words[3], n);
    if (!good) {
        Out("usage: epdtest <file.epd> <seconds>\n");
        return;
    }
    FILE* file = fopen(words[1], "rb");
    if (file == nullptr) {
        OutF("Unable to open file: %s\n", words[1]);
        return;
    }
    const double ms = seconds * 1000.0;
    const int32_t limit = ms >= double(INT32_MAX) ? INT32_MAX : int32_t(ms);
    RunEpdTest(gamePosition, file, limit, n > INT32_MAX ? INT32_MAX : int(n));
    fclose(file);
}

// Lists the book moves of the game position; the move drawn is not played.
void Bk(char*)
{
    std::string text;
    BookProbe(gamePosition, text);
    OutF(" %s\n\n", text.c_str());
}

void BookMaintenance(char* line) { BookCommand(line); }

void Eval(char*) { OutF("eval = %d\n", Evaluate(gamePosition, -50000, 50000)); }

void Fen(char*)
{
    char buf[256];
    Out(gamePosition.FEN(buf));
    Out("\n");
}

void Force(char*) { forceMode = 1; }

// UCI "go": clock words for the side to move, increments, and the fixed limits movetime, depth and
// nodes; xboard's "go" has no words and keeps the limits set by its time commands.
void Go(char* line)
{
    Words words(line);
    const bool white = gamePosition.Side() == WHITE;
    const char* clockWord = white ? "wtime" : "btime";
    const char* incWord = white ? "winc" : "binc";
    // The words that count, as the reading below takes them: each with its value, none after
    // "infinite".
    bool hasClock = false, hasInc = false;
    for (int i = 1; i < words.Count() && strcmp(words[i], "infinite") != 0; i++) {
        if (words[i + 1] == nullptr)
            break;
        const bool clock = strcmp(words[i], clockWord) == 0, inc = strcmp(words[i], incWord) == 0;
        hasClock |= clock;
        hasInc |= inc;
        if (clock || inc || strcmp(words[i], "movetime") == 0 || strcmp(words[i], "depth") == 0 ||
            strcmp(words[i], "nodes") == 0)
            i++;
    }
    // No increment carried over from an earlier game.
    if (hasClock && !hasInc)
        timeControl.increment = 0;

    // A limit word with its value sets that limit for this search, a value below its least clamped to it.
    int64_t moveTime = 0, depth = 0, nodeCount = 0;
    bool infinite = false, hasMoveTime = false, hasDepth = false, hasNodes = false;
    for (int i = 1; i < words.Count(); i++) {
        const char* w = words[i];
        const char* value = words[i + 1];
        if (strcmp(w, "infinite") == 0) {
            infinite = true;
            break;
        }
        if (value == nullptr)
            continue;
        if (strcmp(w, clockWord) == 0) {
            SetTimeBudget(WordToInt64(value));
            i++;
        } else if (strcmp(w, incWord) == 0) {
            SetIncrement(WordToInt64(value));
            i++;
        } else if (strcmp(w, "movetime") == 0) {
            moveTime = WordToInt64(value);
            hasMoveTime = true;
            i++;
        } else if (strcmp(w, "depth") == 0) {
            depth = WordToInt64(value);
            hasDepth = true;
            i++;
        } else if (strcmp(w, "nodes") == 0) {
            nodeCount = WordToInt64(value);
            hasNodes = true;
            i++;
        }
    }
    // Limits for this search only: the settings of the time commands are back for the next one.
    const TimeControl savedTime = timeControl;
    const int32_t savedMargin = fixedMargin;
    bool oneSearch = true;
    if (infinite)
        SetInfinite();
    else if (hasMoveTime)
        SetFixedTime(moveTime < 0 ? 0 : moveTime);
    else if ((hasDepth || hasNodes) && !hasClock)
        SetFixedTime(INT32_MAX);  // a depth or node count alone is the only limit
    else
        oneSearch = false;
    if (hasDepth)
        maxDepth = ClampDepth(depth);
    if (hasNodes)
        nodeLimit = nodeCount < 1 ? 1 : nodeCount;
    infiniteSearch = infinite;
    forceMode = 0;
    if (!RefuseUnplayable())
        Think(gamePosition);
    infiniteSearch = false;
    maxDepth = depthLimit;
    nodeLimit = 0;
    if (oneSearch) {
        timeControl.softLimit = savedTime.softLimit;
        timeControl.hardLimit = savedTime.hardLimit;
        fixedMargin = savedMargin;
    }
}

// xboard "level": only the increment is used, read as seconds that may have a fraction.
void Level(char* line)
{
    Words words(line);
    if (words[3] == nullptr)
        return;
    SetIncrement(SecondsToMilliseconds(words[3]));
    fixedTimeMode = false;
}

void IsReady(char*) { Out("readyok\n"); }

void List(char*) { PrintMoveList(gamePosition); }

// "load file [line]": the line number counts from 1.
void Load(char* line)
{
    Words words(line);
    if (words[1] == nullptr) {
        Out("usage: load <file.epd> <line>\n");
        return;
    }
    int64_t k = 1;
    if (words[2] != nullptr && !ReadPositiveWhole(words[2], k))
        k = 0;
    // A loaded position makes the game playable again, as a valid "setboard" does.
    if (LoadPosition(gamePosition, words[1], k))
        gamePlayable = true;
}

void MirrorCommand(char*) { Mirror(gamePosition); }

void MirrorTestCommand(char* line)
{
    Words words(line);
    if (words[1] != nullptr)
        MirrorTest(gamePosition, words[1]);
}

void New(char*)
{
    forceMode = 0;
    gamePosition.SetInitial();
    gamePlayable = true;
}

void PerftCommand(char* line)
{
    Words words(line);
    int32_t depth = words[1] != nullptr ? WordToInt(words[1]) : 1;
    Perft(gamePosition, depth < 1 ? 1 : depth);
}

// "ping N" is answered by "pong N".
void Ping(char* line)
{
    line[1] = 'o';
    Out(line);
    Out("\n");
}

void Quit(char*) { quitRequested = true; }

void Remove(char*)
{
    gamePosition.UnmakeMove();
    gamePosition.UnmakeMove();
}

// The list stops at a word that is not a legal move; the position reached is kept.
void PlayMoveList(Words& words, int first)
{
    for (int i = first; i < words.Count(); i++) {
        const Move m = TextToMove(words[i], gamePosition);
        if (m == 0) {
            OutF("info string illegal move in position: %s\n", words[i]);
            return;
        }
        MakeGameMove(gamePosition, m);
    }
}

void PositionCommand(char* line)
{
    Words words(line);
    if (words[1] == nullptr)
        return;
    if (strcmp(words[1], "startpos") == 0) {
        gamePosition.SetFEN(START_FEN);
        gamePlayable = true;
        PlayMoveList(words, 3);
    } else if (strcmp(words[1], "fen") == 0) {
        // The FEN is the text between "fen" and "moves".
        const char* fen = strstr(line, "fen") + 3;
        const char* moves = strstr(fen, "moves");
        std::string text(fen, moves != nullptr ? size_t(moves - fen) : strlen(fen));
        if (text.find_first_not_of(' ') == std::string::npos)
            return;
        gamePosition.SetFEN(text.c_str());
        gamePlayable = IsPlayablePosition(gamePosition);
        if (!gamePlayable) {
            Out("info string Illegal position\n");
            return;
        }
        if (moves == nullptr)
            return;
        int first = 2;
        while (first < words.Count() && strcmp(words[first], "moves") != 0)
            first++;
        PlayMoveList(words, first + 1);
    }
}

void Rep(char*) { OutF("total = %d\n", CountRepetitions(gamePosition)); }

// The FEN starts after "setboard" and one blank; without one nothing changes.
void SetBoard(char* line)
{
    if (strlen(line) < 9 || line[9 + strspn(line + 9, " ")] == '\0')
        return;
    if (!gamePosition.SetFEN(line + 9))
        return;
    gamePlayable = IsPlayablePosition(gamePosition);
    if (!gamePlayable)
        Out("tellusererror Illegal position\n");
}

// The third word names the option, the fifth is its value; a line without a value changes nothing.
void SetOption(char* line)
{
    Words words(line);
    if (words[2] == nullptr || words[4] == nullptr)
        return;
    int32_t value;
    if (strcmp(words[2], "MultiPV") == 0) {
        if (ReadOptionValue("MultiPV", words[4], 1, MAX_MULTIPV, value))
            multiPv = value;
    } else if (strcmp(words[2], "Hash") == 0) {
        if (ReadOptionValue("Hash", words[4], 1, HASH_OPTION_MAX, value))
            ResizeHash(value);
    }
}

// xboard "sd": the deepest iteration of every search until the next "sd".
void Sd(char* line)
{
    Words words(line);
    if (words[1] == nullptr)
        return;
    depthLimit = ClampDepth(WordToInt64(words[1]));
    maxDepth = depthLimit;
}

// xboard "st": a fixed time per move, until the next "level".
void St(char* line)
{
    Words words(line);
    if (words[1] == nullptr)
        return;
    SetFixedTime(SecondsToMilliseconds(words[1]));
    fixedTimeMode = true;
}

// xboard "time": the engine's clock in centiseconds; in fixed-time mode the clock does not matter.
void Time(char* line)
{
    Words words(line);
    if (words[1] == nullptr || fixedTimeMode)
        return;
    const int64_t centiseconds = WordToInt64(words[1]);
    const int64_t limit = INT64_MAX / 10;
    SetTimeBudget(centiseconds > limit ? INT64_MAX : centiseconds < -limit ? INT64_MIN : centiseconds * 10);
}

void Uci(char*)
{
    uciMode = 1;
    xboardMode = 0;
    Out("id name ");
    Out(ENGINE_NAME);
    Out("\n");
    OutF("id author %s\n", ENGINE_AUTHOR);
    // The default is the size of the tables made at start-up.
    OutF("option name Hash type spin default %d min 1 max %d\n", HASH_OPTION_DEFAULT, HASH_OPTION_MAX);
    OutF("option name MultiPV type spin default 1 min 1 max %d\n", MAX_MULTIPV);
    Out("uciok\n");
}

void Undo(char*) { gamePosition.UnmakeMove(); }

void Xboard(char*)
{
    uciMode = 0;
    xboardMode = 1;
    Out("\nfeature myname=\"");
    Out(ENGINE_NAME);
    Out("\" setboard=1 analyze=1 colors=0 san=0 ping=1 name=1 done=1\n\n");
}

struct Command {
    const char* name;
    int minLength;
    void (*run)(char* line);
};

// Tried in this order; the order and the minimum lengths decide what each abbreviation means.
const Command commandTable[] = {
    {"?", 1, NoEffect},
    {"accepted", 8, NoEffect},
    {"analyze", 2, AnalyzeCommand},
    {"attacks", 1, Attacks},
    {"board", 1, Board},
    {"bk", 2, Bk},
    {"book", 4, BookMaintenance},
    {"computer", 4, NoEffect},
    {"easy", 4, NoEffect},
    {"epdtest", 3, EpdTestCommand},
    {"eval", 1, Eval},
    {"fen", 3, Fen},
    {"force", 5, Force},
    {"go", 2, Go},
    {"hard", 4, NoEffect},
    {"isready", 7, IsReady},
    {"list", 1, List},
    {"level", 5, Level},
    {"load", 2, Load},
    {"mirror", 2, MirrorCommand},
    {"mt", 2, MirrorTestCommand},
    {"name", 4, NoEffect},
    {"new", 3, New},
    {"perft", 2, PerftCommand},
    {"ping", 4, Ping},
    {"position", 8, PositionCommand},
    {"post", 4, NoEffect},
    {"protover", 8, NoEffect},
    {"quit", 1, Quit},
    {"random", 6, NoEffect},
    {"remove", 3, Remove},
    {"rep", 3, Rep},
    {"result", 6, New},
    {"setboard", 8, SetBoard},
    {"setoption", 8, SetOption},
    {"st", 2, St},
    {"stop", 4, NoEffect},
    {"test", 1, NoEffect},
    {"time", 2, Time},
    {"uci", 3, Uci},
    {"undo", 1, Undo},
    {"xboard", 6, Xboard},
    {"sd", 2, Sd},
};

const Command* Find(const char* line)
{
    for (const Command& c : commandTable)
        if (MatchCommand(line, c.name, c.minLength))
            return &c;
    return nullptr;
}

}  // namespace

const char* FindCommand(const char* line)
{
    const Command* c = Find(line);
    return c != nullptr ? c->name : nullptr;
}

bool RunCommand(char* line)
{
    const Command* c = Find(line);
    if (c == nullptr) {
        OutF("Unknown command: %s\n", line);
        return true;
    }
    c->run(line);
    return !quitRequested;
}
