#include "frontend/commands.h"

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
#include "frontend/options.h"
#include "frontend/polling.h"
#include "frontend/startup.h"
#include "frontend/thinking.h"
#include "io/input.h"
#include "io/output.h"
#include "search/hash.h"
#include "search/search.h"
#include "tools/bench.h"
#include "tools/diagnostics.h"
#include "tools/epd.h"
#include "tools/perft.h"

namespace {

void NoEffect(char*) {}

void Hard(char*) { engine.ponder = true; }

void Easy(char*) { engine.ponder = false; }

void AnalyzeCommand(char*) { Analyze(Worker(), gamePosition); }

void Attacks(char*) { PrintAttacks(gamePosition); }

void Board(char*) { PrintBoard(gamePosition); }

// On as many threads as the searches have.
void BenchCommand(char*) { Bench(engine.threads.Count(), Worker().Style()); }

// "search": the search style in use; "search classic|modern" chooses it.
void SearchCommand(char* line)
{
    Words words(line);
    if (words[1] == nullptr) {
        OutF("search %s\n", Worker().Style() == SearchStyle::Modern ? "modern" : "classic");
        return;
    }
    if (strcmp(words[1], "classic") == 0)
        SetSearchStyle(SearchStyle::Classic);
    else if (strcmp(words[1], "modern") == 0)
        SetSearchStyle(SearchStyle::Modern);
    else
        OutF("search: classic or modern, not %s\n", words[1]);
}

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
    RunEpdTest(Worker(), gamePosition, file, limit, n > INT32_MAX ? INT32_MAX : int(n));
    fclose(file);
}

// Lists the book moves of the game position, the Polyglot book's first when one is set; the move drawn
// is not played.
void Bk(char*)
{
    std::string text;
    if (engine.polyglot.Usable()) {
        PolyglotProbe(engine.polyglot, gamePosition, text);
        OutF(" %s: %s\n", engine.polyglot.Path().c_str(), text.c_str());
    }
    BookProbe(gamePosition, text);
    OutF(" %s\n\n", text.c_str());
}

// "book polyglot [FILE]" sets the Polyglot book (none without a file); the rest is the own book's.
void BookMaintenance(char* line)
{
    Words words(line);
    if (words[1] != nullptr && strcmp(words[1], "polyglot") == 0) {
        const char* rest = strstr(line, "polyglot") + 8;
        SetPolyglotBook(rest + strspn(rest, " "));
        return;
    }
    BookCommand(line);
}

// xboard "cores N": the threads of every search from now on.
void Cores(char* line)
{
    Words words(line);
    int32_t value;
    if (words[1] != nullptr && ReadOptionValue("cores", words[1], 1, MAX_THREADS, value))
        SetThreads(value);
}

void Eval(char*) { OutF("eval = %d\n", Evaluate(gamePosition, engine.pawnTable, -50000, 50000)); }

void Fen(char*)
{
    char buf[256];
    Out(gamePosition.FEN(buf));
    Out("\n");
}

void Force(char*) { forceMode = 1; }

// The words of "go" that end a list of moves.
bool IsGoWord(const char* w)
{
    for (const char* word : {"wtime", "btime", "winc", "binc", "movestogo", "depth", "nodes", "mate", "movetime",
             "infinite", "ponder", "searchmoves"})
        if (strcmp(w, word) == 0)
            return true;
    return false;
}

// "searchmoves m1 m2 ...": the legal moves of the list, from word first up to the next word of "go";
// each other entry is skipped with a line. The index of the word after the list.
int ReadSearchMoves(const Words& words, int first, MoveList& moves)
{
    int i = first;
    for (; i < words.Count() && !IsGoWord(words[i]); i++) {
        const Move m = gamePlayable ? TextToMove(words[i], gamePosition) : 0;
        if (m == 0) {
            OutF("info string searchmoves: %s is not a legal move, skipped\n", words[i]);
            continue;
        }
        bool listed = false;
        for (int j = 0; j < moves.count; j++)
            listed |= moves.Move(j) == m;
        if (!listed)
            moves.Add(m);
    }
    return i;
}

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
    SearchLimits& clock = engine.clock;
    if (hasClock && !hasInc)
        clock.time.increment = 0;

    // A limit word with its value sets that limit for this search, a value below its least clamped to it.
    MoveList searchMoves;
    int64_t moveTime = 0, depth = 0, nodeCount = 0;
    bool infinite = false, hasMoveTime = false, hasDepth = false, hasNodes = false, ponderWord = false;
    for (int i = 1; i < words.Count(); i++) {
        const char* w = words[i];
        const char* value = words[i + 1];
        if (strcmp(w, "infinite") == 0) {
            infinite = true;
            break;
        }
        if (strcmp(w, "ponder") == 0) {
            ponderWord = true;
            continue;
        }
        if (strcmp(w, "searchmoves") == 0) {
            i = ReadSearchMoves(words, i + 1, searchMoves) - 1;
            continue;
        }
        if (value == nullptr)
            continue;
        if (strcmp(w, clockWord) == 0) {
            clock.SetTimeBudget(WordToInt64(value));
            i++;
        } else if (strcmp(w, incWord) == 0) {
            clock.SetIncrement(WordToInt64(value));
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
    // Limits for this search only: the settings of the time commands stay for the next one.
    SearchLimits limits = clock;
    if (infinite)
        limits.SetInfinite();
    else if (hasMoveTime)
        limits.SetFixedTime(moveTime < 0 ? 0 : moveTime);
    else if ((hasDepth || hasNodes) && !hasClock)
        limits.SetFixedTime(INT32_MAX);  // a depth or node count alone is the only limit
    if (hasDepth)
        limits.maxDepth = ClampDepth(depth);
    if (hasNodes)
        limits.nodeLimit = nodeCount < 1 ? 1 : nodeCount;
    if (searchMoves.count > 0)
        limits.searchMoves = &searchMoves;
    limits.infinite = infinite;
    forceMode = 0;
    // Pondering searches without a limit until "ponderhit" puts these limits in force, or "stop".
    if (ponderWord && !infinite) {
        ponder = PonderState {true, 0, false, limits};
        limits.SetInfinite();
        limits.infinite = true;
    }
    if (!RefuseUnplayable(limits))
        Think(Worker(), gamePosition, limits);
    ponder.active = false;
}

// xboard "level": only the increment is used, read as seconds that may have a fraction.
void Level(char* line)
{
    Words words(line);
    if (words[3] == nullptr)
        return;
    engine.clock.SetIncrement(SecondsToMilliseconds(words[3]));
    engine.fixedTimeMode = false;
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
        MirrorTest(gamePosition, words[1], engine.pawnTable);
}

void New(char*)
{
    forceMode = 0;
    // xboard names the variant after every "new" that starts one; at the console it stays.
    if (xboardMode)
        engine.chess960 = false;
    gamePosition.SetInitial(engine.chess960);
    gamePlayable = true;
}

// "chess960 N": Chess960 from start position N of the standard numbering (518 is the usual start).
void Chess960Command(char* line)
{
    Words words(line);
    int64_t n = -1;
    if (words[1] == nullptr || !ReadWhole(words[1], n) || n < 0 || n > 959) {
        Out("usage: chess960 <0-959>\n");
        return;
    }
    char fen[128];
    engine.chess960 = true;
    forceMode = 0;
    gamePosition.SetFEN(Chess960StartFen(int(n), fen), true);
    gamePlayable = true;
}

// xboard "variant": fischerandom is Chess960, normal the standard game.
void Variant(char* line)
{
    Words words(line);
    if (words[1] != nullptr && (strcmp(words[1], "fischerandom") == 0 || strcmp(words[1], "normal") == 0))
        SetChess960(strcmp(words[1], "fischerandom") == 0);
    else
        OutF("Error (variant not supported): %s\n", words[1] != nullptr ? words[1] : "");
}

void PerftCommand(char* line)
{
    Words words(line);
    int32_t depth = words[1] != nullptr ? WordToInt(words[1]) : 1;
    // On as many threads as the searches have.
    Perft(gamePosition, depth < 1 ? 1 : depth, PerftStopRequested, engine.threads.Count());
}

// "ping N" is answered by "pong N".
void Ping(char* line)
{
    line[1] = 'o';
    Out(line);
    Out("\n");
}

void Post(char*) { postThinking = true; }

void NoPost(char*) { postThinking = false; }

// "protover N": from version 2 on the front end sends "post" or "nopost" itself, and thinking is on
// until it does.
void Protover(char* line)
{
    Words words(line);
    if (words[1] == nullptr)
        return;
    protocolVersion = WordToInt(words[1]);
    if (protocolVersion >= 2)
        postThinking = true;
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
        gamePosition.SetFEN(START_FEN, engine.chess960);
        gamePlayable = true;
        PlayMoveList(words, 3);
    } else if (strcmp(words[1], "fen") == 0) {
        // The FEN is the text between "fen" and "moves".
        const char* fen = strstr(line, "fen") + 3;
        const char* moves = strstr(fen, "moves");
        std::string text(fen, moves != nullptr ? size_t(moves - fen) : strlen(fen));
        if (text.find_first_not_of(' ') == std::string::npos)
            return;
        gamePosition.SetFEN(text.c_str(), engine.chess960);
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
    const char* fen = line + 9 + strspn(line + 9, " ");
    if (!gamePosition.SetFEN(fen, engine.chess960))
        return;
    gamePlayable = IsPlayablePosition(gamePosition);
    // The FEN as it came: a front end that sets an empty board on purpose knows it by its text.
    if (!gamePlayable)
        OutF("tellusererror Illegal position: %s\n", fen);
}

// The third word names the option, the fifth is its value; a line without a value changes nothing.
void SetOption(char* line) { UciSetOption(line); }

void OptionCommand(char* line) { XboardOption(line); }

void MemoryCommand(char* line) { Memory(line); }

void EgtPathCommand(char* line) { EgtPath(line); }

// xboard "sd": the deepest iteration of every search until the next "sd".
void Sd(char* line)
{
    Words words(line);
    if (words[1] == nullptr)
        return;
    engine.clock.maxDepth = ClampDepth(WordToInt64(words[1]));
}

// xboard "st": a fixed time per move, until the next "level".
void St(char* line)
{
    Words words(line);
    if (words[1] == nullptr)
        return;
    engine.clock.SetFixedTime(SecondsToMilliseconds(words[1]));
    engine.fixedTimeMode = true;
}

// xboard "time": the engine's clock in centiseconds; in fixed-time mode the clock does not matter.
void Time(char* line)
{
    Words words(line);
    if (words[1] == nullptr || engine.fixedTimeMode)
        return;
    const int64_t centiseconds = WordToInt64(words[1]);
    const int64_t limit = INT64_MAX / 10;
    engine.clock.SetTimeBudget(centiseconds > limit ? INT64_MAX
            : centiseconds < -limit                 ? INT64_MIN
                                                    : centiseconds * 10);
}

void Uci(char*)
{
    uciMode = 1;
    xboardMode = 0;
    Out("id name ");
    Out(ENGINE_NAME);
    Out("\n");
    OutF("id author %s\n", ENGINE_AUTHOR);
    PrintUciOptions();
    Out("uciok\n");
}

void UciNewGame(char*) { ClearTables(); }

void Undo(char*) { gamePosition.UnmakeMove(); }

// A front end that sends no "protover" speaks version 1, which knows no "post" before it is sent:
// a thinking line there may be taken for a move.
void Xboard(char*)
{
    uciMode = 0;
    xboardMode = 1;
    protocolVersion = 1;
    postThinking = false;
    PrintXboardFeatures();
}

// What a line does during one kind of search: the action, or the row's own command run at once (the
// search goes on); nothing when neither is set. minLength 0 takes the command's own.
struct SearchUse {
    SearchLineAction action;
    int minLength;
    bool runCommand = false;
};

void Help(char* line);

struct Command {
    const char* name;
    int minLength;
    // At rest, in the command loop; nullptr for a line that means something only during a search.
    void (*run)(char* line);
    SearchUse during[SEARCH_COLUMNS];
    // One line for "help"; nullptr for a protocol line that is not listed.
    const char* help;
};

constexpr SearchUse NONE = {nullptr, 0, false};
constexpr SearchUse NOW = {nullptr, 0, true};
constexpr SearchUse MOVE = {StopWithMove, 0};
constexpr SearchUse ABORT = {AbortSearch, 0};
constexpr SearchUse ABORT_KEEP = {AbortAndKeep, 0};
constexpr SearchUse LATER = {KeepForLater, 0};
constexpr SearchUse QUIT = {QuitSearch, 0};
constexpr SearchUse MULTIPV = {SetMultiPvNow, 0};
constexpr SearchUse RESTART = {AnalyseAfter, 0};
constexpr SearchUse DROP = {IgnoreLine, 0};
constexpr SearchUse PONDERHIT = {PonderHit, 0};

// Tried in this order; the order and the minimum lengths decide what each abbreviation means. The
// columns say what a line does while thinking, analysing, running a suite, counting perft and
// pondering in xboard.
const Command commandTable[] = {
    {"?", 1, NoEffect, {MOVE, NONE, NONE, NONE, DROP}, "move now, while the engine thinks"},
    {"accepted", 8, NoEffect, {LATER, NONE, NONE, NONE, DROP}, "xboard: the front end accepted a feature"},
    {"analyze", 2, AnalyzeCommand, {NONE, NONE, NONE, NONE}, "analyse the position, a line a depth, until exit"},
    {"attacks", 1, Attacks, {NONE, NONE, NONE, NONE}, "show the squares each side attacks"},
    {"board", 1, Board, {NOW, NOW, NOW, NONE, NOW}, "show the board"},
    {"bench", 5, BenchCommand, {NONE, NONE, NONE, NONE},
        "the search's signature: nodes of a fixed set of positions to a fixed depth, and the rate"},
    {"bk", 2, Bk, {NONE, NONE, NONE, NONE}, "list the book moves of the position"},
    {"book", 4, BookMaintenance, {NONE, NONE, NONE, NONE},
        "book clean | import FILE [PLIES] [w|b] | load FILE | save FILE | polyglot [FILE]"},
    {"chess960", 8, Chess960Command, {NONE, NONE, NONE, NONE},
        "chess960 N: a Chess960 game from start position N (0-959; 518 is the usual start)"},
    {"computer", 4, NoEffect, {LATER, NONE, NONE, NONE, DROP}, "xboard: the opponent is a program"},
    // The threads change between searches only: a game move waits for the line, analysis starts again.
    {"cores", 5, Cores, {LATER, RESTART, NONE, NONE}, "cores N: search on N threads"},
    {"easy", 4, Easy, {LATER, NONE, NONE, NONE}, "xboard: no thinking on the opponent's time"},
    {"egtpath", 7, EgtPathCommand, {LATER, RESTART, NONE, NONE},
        "xboard: egtpath syzygy DIR, the folders of the Syzygy tablebases"},
    {"epdtest", 3, EpdTestCommand, {NONE, NONE, NONE, NONE}, "epdtest FILE [SECONDS [N]]: run a test suite"},
    {"eval", 1, Eval, {NONE, NONE, NONE, NONE}, "show the static evaluation"},
    {"fen", 3, Fen, {NONE, NONE, NONE, NONE}, "show the position as FEN"},
    {"force", 5, Force, {ABORT_KEEP, NONE, NONE, NONE}, "make the moves typed without answering them"},
    {"go", 2, Go, {LATER, NONE, NONE, NONE},
        "play a move now; UCI: go [wtime|btime|winc|binc MS] [depth N] [nodes N] [movetime MS] [infinite]"},
    {"hard", 4, Hard, {LATER, NONE, NONE, NONE, DROP}, "xboard: think on the opponent's time"},
    {"help", 1, Help, {NONE, NONE, NONE, NONE}, "help [COMMAND]: the commands, or one of them"},
    {"isready", 7, IsReady, {NOW, NOW, NOW, NONE, NOW}, "UCI: answered by readyok"},
    {"list", 1, List, {NONE, NONE, NONE, NONE}, "list the legal moves"},
    {"level", 5, Level, {LATER, NONE, NONE, NONE},
        "level MOVES MINUTES INCREMENT: xboard's clock (the increment counts)"},
    {"load", 2, Load, {NONE, NONE, NONE, NONE}, "load FILE [LINE]: the position of a line of an EPD file"},
    {"memory", 6, MemoryCommand, {LATER, RESTART, NONE, NONE}, "xboard: memory MB, the size of the hash tables"},
    {"mirror", 2, MirrorCommand, {NONE, NONE, NONE, NONE}, "mirror the position, colours reversed"},
    {"mt", 2, MirrorTestCommand, {NONE, NONE, NONE, NONE},
        "mt FILE: mirror test of the evaluation over a file of FEN lines"},
    {"name", 4, NoEffect, {LATER, NONE, NONE, NONE, DROP}, "xboard: the opponent's name"},
    // "new" during analysis goes on analysing the new game; in a suite it ends the run.
    {"new", 3, New, {ABORT_KEEP, RESTART, ABORT, NONE}, "a new game from the start position"},
    {"nopost", 6, NoPost, {LATER, NONE, NONE, NONE, NOW}, "xboard: hide the thinking of the engine's own moves"},
    {"option", 6, OptionCommand, {LATER, RESTART, NONE, NONE}, "xboard: option NAME=VALUE, an engine setting"},
    {"perft", 2, PerftCommand, {NONE, NONE, NONE, NONE},
        "perft DEPTH: count the leaves of the move tree, move by move"},
    {"ping", 4, Ping, {LATER, NOW, NONE, NONE, NOW}, "ping N: answered by pong N"},
    {"ponderhit", 9, NoEffect, {PONDERHIT, NONE, NONE, NONE},
        "UCI: the expected move was played; pondering becomes the search"},
    {"position", 8, PositionCommand, {LATER, NONE, NONE, NONE}, "UCI: position startpos | fen FEN [moves M1 M2 ...]"},
    {"post", 4, Post, {LATER, NONE, NONE, NONE, NOW}, "xboard: show the thinking"},
    {"protover", 8, Protover, {NONE, NONE, NONE, NONE, DROP}, "xboard: the protocol version"},
    {"quit", 1, Quit, {QUIT, QUIT, QUIT, NONE, QUIT}, "end the program"},
    {"random", 6, NoEffect, {NONE, NONE, NONE, NONE, DROP}, "xboard: play with chance (not done)"},
    // A take-back during analysis is one move, "remove" included, and wants the whole word.
    {"remove", 3, Remove, {ABORT_KEEP, {AnalyseOneBack, 6}, NONE, NONE}, "take back two moves"},
    {"rep", 3, Rep, {NONE, NONE, NONE, NONE}, "how often the position has stood"},
    {"result", 6, New, {ABORT_KEEP, NONE, NONE, NONE}, "the game is over; a new one starts"},
    // The search changes between searches only, as the threads do.
    {"search", 3, SearchCommand, {LATER, RESTART, NONE, NONE}, "search [classic | modern]: the search in use"},
    {"setboard", 8, SetBoard, {ABORT_KEEP, RESTART, NONE, NONE}, "setboard FEN: set up a position"},
    {"setoption", 8, SetOption, {MULTIPV, MULTIPV, NONE, NONE},
        "UCI: setoption name NAME [value VALUE], an engine setting"},
    {"st", 2, St, {LATER, NONE, NONE, NONE}, "st SECONDS: a fixed time a move"},
    // Analysis takes "st" and "sto" for "stop", as it takes "ex" for "exit".
    {"stop", 4, NoEffect, {MOVE, {AbortSearch, 2}, NONE, NONE}, "UCI: move now, while the engine thinks"},
    {"test", 1, NoEffect, {NONE, NONE, NONE, NONE, DROP}, "does nothing"},
    {"time", 2, Time, {LATER, NONE, NONE, NONE, NOW}, "time CENTISECONDS: xboard, the engine's clock"},
    {"uci", 3, Uci, {NONE, NONE, NONE, NONE}, "speak UCI"},
    {"ucinewgame", 10, UciNewGame, {LATER, NONE, NONE, NONE}, "UCI: a new game; the hash tables are emptied"},
    {"undo", 1, Undo, {ABORT_KEEP, {AnalyseOneBack, 4}, NONE, NONE}, "take back one move"},
    {"variant", 7, Variant, {LATER, NONE, NONE, NONE}, "xboard: variant fischerandom | normal"},
    {"xboard", 6, Xboard, {NONE, NONE, NONE, NONE}, "speak the xboard protocol"},
    {"sd", 2, Sd, {LATER, NONE, NONE, NONE}, "sd DEPTH: the deepest iteration of every search"},
    // Lines that mean something only during a search; at rest they are unknown commands.
    {"exit", 2, nullptr, {NONE, ABORT, ABORT, {EndCount, 0}, DROP},
        "leave analysis or a test suite, stop perft (while they run)"},
    {"otim", 4, nullptr, {LATER, NONE, NONE, NONE, DROP}, nullptr},
};

const Command* Find(const char* line)
{
    for (const Command& c : commandTable)
        if (c.run != nullptr && MatchCommand(line, c.name, c.minLength))
            return &c;
    return nullptr;
}

void PrintHelpLine(const Command& c)
{
    const std::string shortest(c.name, size_t(c.minLength));
    OutF("  %-10s %-10s %s\n", c.name, ("[" + shortest + "]").c_str(), c.help);
}

// "help": every listed command with its shortest abbreviation; "help WORD": the command WORD selects.
void Help(char* line)
{
    Words words(line);
    if (words[1] != nullptr) {
        for (const Command& c : commandTable)
            if (c.help != nullptr && MatchCommand(words[1], c.name, c.minLength)) {
                PrintHelpLine(c);
                return;
            }
        OutF("help: no command %s\n", words[1]);
        return;
    }
    PrintCommandList();
}

}  // namespace

void PrintCommandList()
{
    Out("Type a move (e2e4, e4, Nf3, O-O) or a command; a command may be shortened down to the letters\n"
        "in brackets.\n");
    for (const Command& c : commandTable)
        if (c.help != nullptr)
            PrintHelpLine(c);
}

const char* FindCommand(const char* line)
{
    const Command* c = Find(line);
    return c != nullptr ? c->name : nullptr;
}

bool RunDuringSearch(SearchColumn column, SearchWorker* worker, char* line)
{
    for (const Command& c : commandTable) {
        const SearchUse& use = c.during[column];
        if ((use.action == nullptr && !use.runCommand) ||
            !MatchCommand(line, c.name, use.minLength != 0 ? use.minLength : c.minLength))
            continue;
        if (use.runCommand)
            c.run(line);
        else if (worker != nullptr)
            use.action(*worker, line);
        return true;
    }
    return false;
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
