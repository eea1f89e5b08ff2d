#include <cstdio>
#include <cstring>

#include "book/book.h"
#include "chess/bitboards.h"
#include "chess/position.h"
#include "frontend/commands.h"
#include "frontend/game.h"
#include "frontend/startup.h"
#include "io/files.h"
#include "io/output.h"
#include "platform/platform.h"
#include "search/hash.h"
#include "search/search.h"
#include "tools/bench.h"

namespace {

void PrintUsage()
{
    Out("Usage: quelm [-log] [-hash N] [-threads N] [bench] [-h]\n"
        "  -log        append everything read and written to quelm.log in the current directory\n"
        "  -hash N     size the hash tables for N megabytes\n"
        "  -threads N  search on N threads (bench too)\n"
        "  bench       search a fixed set of positions and print the node total and rate, then end\n"
        "  -h, --help  this text\n"
        "Quelm reads moves and commands from standard input: from a chess front end (xboard or UCI) or typed\n"
        "at the terminal.\n\n");
    PrintCommandList();
}

}  // namespace

int main(int argc, char** argv)
{
    // "-threads" takes the next argument whatever it is, as "-hash" does.
    int32_t threads = 1;
    for (int i = 2; i < argc; i++)
        if (strcmp(argv[i - 1], "-threads") == 0)
            threads = WordToInt(argv[i]);
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-h") == 0 || strcmp(argv[i], "--help") == 0) {
            PrintUsage();
            return 0;
        }
        // "quelm bench", as engines have it: the signature of the search, and nothing else.
        if (strcmp(argv[i], "bench") == 0) {
            InitTables();
            InitHashKeys();
            Bench(threads < 1 ? 1 : threads > MAX_THREADS ? MAX_THREADS : threads);
            return 0;
        }
    }
    // "-hash" takes the next argument whatever it is, so "-hash -log" both reads 0 and opens the log.
    int32_t hashMegabytes = 0;
    // The log is a file of its own or none: a pipe or a device at its name is not written to.
    FileKind logKind = FileKind::Regular;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-log") == 0 && logFile == nullptr && logKind == FileKind::Regular)
            logFile = PlatformOpenAppend("quelm.log", logKind);  // binary: lines are kept exactly as read
        if (strcmp(argv[i - 1], "-hash") == 0)
            hashMegabytes = WordToInt(argv[i]);
    }

    Highlight(true);
    Out("\n");
    Out(ENGINE_NAME);
    Out(" (");
    Out(ENGINE_DATE);
    Out(")\n\n");
    Highlight(false);

    InitIO();
    // A pipe on standard input selects UCI's form of output from the start; the protocol itself is
    // chosen by "uci" or "xboard".
    SetUciOutput(pipeInput != 0);
    if (logKind != FileKind::Regular && logKind != FileKind::Missing)
        OutF("can't write quelm.log: it is %s\n", KindWords(logKind).c_str());
    InitTables();
    InitHashKeys();
    InitHash(engine.transTable, engine.pawnTable);
    if (hashMegabytes != 0) {
        Out("resize hash:\n");
        ResizeHash(engine.transTable, engine.pawnTable, hashMegabytes);
    }
    if (threads != 1)
        SetThreads(threads);
    BookInit();

    // The seed goes to the screen only, so that logs of different runs compare equal.
    int32_t seed = int32_t(PlatformCalendarSeconds());
    char text[32];
    int length = snprintf(text, sizeof text, "seed = %d\n", seed);
    PlatformWrite(text, size_t(length));
    SetRandomSeed(uint32_t(seed));
    Out("\n");

    // A person at a terminal learns where to start; a front end gets nothing it does not expect.
    if (!pipeInput)
        Out("Type help for the commands, quit to end.\n");
    engine.game.SetInitial();
    CommandLoop();

    if (logFile != nullptr)
        fclose(logFile);
    return 0;
}
