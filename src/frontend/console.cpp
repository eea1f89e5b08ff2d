// The console's own commands: looking at the position, tests and tools, the book.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "book/book.h"
#include "book/import.h"
#include "book/probe.h"
#include "eval/evaluate.h"
#include "eval/nnue.h"
#include "frontend/game.h"
#include "frontend/handlers.h"
#include "frontend/options.h"
#include "frontend/polling.h"
#include "frontend/startup.h"
#include "io/files.h"
#include "io/output.h"
#include "io/text.h"
#include "tools/bench.h"
#include "tools/diagnostics.h"
#include "tools/epd.h"
#include "tools/perft.h"

namespace {

bool ReadPositiveWhole(const char* word, int64_t& value) { return ReadWhole(word, value) && value >= 1; }

}  // namespace

namespace console {

void Attacks(char*) { PrintAttacks(engine.game); }

void Board(char*) { PrintBoard(engine.game); }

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
    InputFile file;
    if (!file.Open(words[1], EPD_FILE_MAX_BYTES)) {
        if (file.Missing())
            OutF("Unable to open file: %s\n", words[1]);
        else
            ReportRefusal(file, words[1]);
        return;
    }
    const double ms = seconds * 1000.0;
    const int32_t limit = ms >= double(INT32_MAX) ? INT32_MAX : int32_t(ms);
    RunEpdTest(Worker(), engine.game, file, limit, n > INT32_MAX ? INT32_MAX : int(n));
}

// Lists the book moves of the game position, the Polyglot book's first when one is set; the move drawn
// is not played.
void Bk(char*)
{
    std::string text;
    if (engine.polyglot.Usable()) {
        PolyglotProbe(engine.polyglot, engine.game, text);
        OutF(" %s: %s\n", engine.polyglot.Path().c_str(), text.c_str());
    }
    BookProbe(engine.game, text);
    OutF(" %s\n\n", text.c_str());
}

// "book polyglot [FILE]" sets the Polyglot book (none without a file); "book clean", "book import
// FILE [PLIES] [w|b]", "book load FILE" and "book save FILE" keep the own book. Their command words
// are followed by a blank or the end of the line; the argument starts after the blank.
void BookCommand(char* line)
{
    Words words(line);
    if (words[1] != nullptr && strcmp(words[1], "polyglot") == 0) {
        const char* rest = strstr(line, "polyglot") + 8;
        SetPolyglotBook(rest + strspn(rest, " "));
        return;
    }
    auto argument = [line](const char* command) -> const char* {
        const size_t length = strlen(command);
        if (strncmp(line, command, length) != 0 || (line[length] != ' ' && line[length] != '\0'))
            return nullptr;
        return line[length] == ' ' ? line + length + 1 : line + length;
    };
    if (strcmp(line, "book clean") == 0)
        BookClear();
    else if (const char* arguments = argument("book import"))
        BookImportPgn(arguments);
    else if (const char* name = argument("book load"))
        BookLoad(name);
    else if (const char* target = argument("book save"))
        BookSave(target);
}

// The evaluation of the search in use: the modern search's is its network's.
void Eval(char*)
{
    OutF("eval = %d\n",
        Worker().Style() == SearchStyle::Modern ? EvaluateNetwork(ActiveNetwork(), engine.game)
                                                : Evaluate(engine.game, engine.pawnTable, -50000, 50000));
}

void Fen(char*)
{
    char buf[256];
    Out(engine.game.FEN(buf));
    Out("\n");
}

void List(char*) { PrintMoveList(engine.game); }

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
    if (LoadPosition(engine.game, words[1], k))
        engine.gamePlayable = true;
}

void MirrorCommand(char*) { engine.game.Mirror(); }

void MirrorTestCommand(char* line)
{
    Words words(line);
    if (words[1] == nullptr)
        return;
    MirrorTest(engine.game, words[1], engine.pawnTable);
    // The test reads every line as far as it goes and leaves the image of the last one, which need
    // not be a position to play on.
    engine.gamePlayable = IsPlayablePosition(engine.game);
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
    engine.forceMode = false;
    engine.game.SetFEN(Chess960StartFen(int(n), fen), true);
    engine.gamePlayable = true;
}

void PerftCommand(char* line)
{
    Words words(line);
    int32_t depth = words[1] != nullptr ? WordToInt(words[1]) : 1;
    // On as many threads as the searches have.
    Perft(engine.game, depth < 1 ? 1 : depth, PerftInput, engine.threads.Count());
}

void Rep(char*) { OutF("total = %d\n", CountRepetitions(engine.game)); }

void Quit(char*) { engine.quitRequested = true; }

}  // namespace console
