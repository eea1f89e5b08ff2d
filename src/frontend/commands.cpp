#include "frontend/commands.h"

#include <string>

#include "frontend/game.h"
#include "frontend/handlers.h"
#include "frontend/polling.h"
#include "io/output.h"
#include "io/text.h"

namespace {

void NoEffect(char*) {}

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
constexpr SearchUse SETOPTION = {SetOptionDuringSearch, 0};
constexpr SearchUse RESTART = {AnalyseAfter, 0};
constexpr SearchUse DROP = {IgnoreLine, 0};
constexpr SearchUse PONDERHIT = {PonderHit, 0};

// Tried in this order; the order and the minimum lengths decide what each abbreviation means. The
// columns say what a line does while thinking, analysing, running a suite, counting perft and
// pondering in xboard.
const Command commandTable[] = {
    {"?", 1, NoEffect, {MOVE, NONE, NONE, NONE, DROP}, "move now, while the engine thinks"},
    {"accepted", 8, NoEffect, {LATER, NONE, NONE, NONE, DROP}, "xboard: the front end accepted a feature"},
    {"analyze", 2, xboard::AnalyzeCommand, {NONE, NONE, NONE, NONE},
        "analyse the position, a line a depth, until exit"},
    {"attacks", 1, console::Attacks, {NONE, NONE, NONE, NONE}, "show the squares each side attacks"},
    {"board", 1, console::Board, {NOW, NOW, NOW, NONE, NOW}, "show the board"},
    {"bench", 5, console::BenchCommand, {NONE, NONE, NONE, NONE},
        "the search's signature: nodes of a fixed set of positions to a fixed depth, and the rate"},
    {"bk", 2, console::Bk, {NONE, NONE, NONE, NONE}, "list the book moves of the position"},
    {"book", 4, console::BookCommand, {NONE, NONE, NONE, NONE},
        "book clean | import FILE [PLIES] [w|b] | load FILE | save FILE | polyglot [FILE]"},
    {"chess960", 8, console::Chess960Command, {NONE, NONE, NONE, NONE},
        "chess960 N: a Chess960 game from start position N (0-959; 518 is the usual start)"},
    {"computer", 4, NoEffect, {LATER, NONE, NONE, NONE, DROP}, "xboard: the opponent is a program"},
    // The threads change between searches only: a game move waits for the line, analysis starts again.
    {"cores", 5, xboard::Cores, {LATER, RESTART, NONE, NONE}, "cores N: search on N threads"},
    {"easy", 4, xboard::Easy, {LATER, NONE, NONE, NONE}, "xboard: no thinking on the opponent's time"},
    {"egtpath", 7, xboard::EgtPathCommand, {LATER, RESTART, NONE, NONE},
        "xboard: egtpath syzygy DIR, the folders of the Syzygy tablebases"},
    {"epdtest", 3, console::EpdTestCommand, {NONE, NONE, NONE, NONE}, "epdtest FILE [SECONDS [N]]: run a test suite"},
    {"eval", 1, console::Eval, {NONE, NONE, NONE, NONE}, "show the static evaluation"},
    {"fen", 3, console::Fen, {NONE, NONE, NONE, NONE}, "show the position as FEN"},
    {"force", 5, xboard::Force, {ABORT_KEEP, NONE, NONE, NONE}, "make the moves typed without answering them"},
    {"go", 2, uci::Go, {LATER, NONE, NONE, NONE},
        "play a move now; UCI: go [wtime|btime|winc|binc MS] [depth N] [nodes N] [movetime MS] [infinite]"},
    {"hard", 4, xboard::Hard, {LATER, NONE, NONE, NONE, DROP}, "xboard: think on the opponent's time"},
    {"help", 1, Help, {NONE, NONE, NONE, NONE}, "help [COMMAND]: the commands, or one of them"},
    {"isready", 7, uci::IsReady, {NOW, NOW, NOW, NOW, NOW}, "UCI: answered by readyok"},
    {"list", 1, console::List, {NONE, NONE, NONE, NONE}, "list the legal moves"},
    {"level", 5, xboard::Level, {LATER, NONE, NONE, NONE},
        "level MOVES MINUTES INCREMENT: xboard's clock (the increment counts)"},
    {"load", 2, console::Load, {NONE, NONE, NONE, NONE}, "load FILE [LINE]: the position of a line of an EPD file"},
    {"memory", 6, xboard::MemoryCommand, {LATER, RESTART, NONE, NONE},
        "xboard: memory MB, the size of the hash tables"},
    {"mirror", 2, console::MirrorCommand, {NONE, NONE, NONE, NONE}, "mirror the position, colours reversed"},
    {"mt", 2, console::MirrorTestCommand, {NONE, NONE, NONE, NONE},
        "mt FILE: mirror test of the evaluation over a file of FEN lines"},
    {"name", 4, NoEffect, {LATER, NONE, NONE, NONE, DROP}, "xboard: the opponent's name"},
    // "new" during analysis goes on analysing the new game; in a suite it ends the run.
    {"new", 3, xboard::New, {ABORT_KEEP, RESTART, ABORT, NONE}, "a new game from the start position"},
    {"nopost", 6, xboard::NoPost, {LATER, NONE, NONE, NONE, NOW},
        "xboard: hide the thinking of the engine's own moves"},
    {"option", 6, xboard::OptionCommand, {LATER, RESTART, NONE, NONE}, "xboard: option NAME=VALUE, an engine setting"},
    {"perft", 2, console::PerftCommand, {NONE, NONE, NONE, NONE},
        "perft DEPTH: count the leaves of the move tree, move by move"},
    {"ping", 4, xboard::Ping, {LATER, NOW, NONE, NOW, NOW}, "ping N: answered by pong N"},
    {"ponderhit", 9, NoEffect, {PONDERHIT, NONE, NONE, NONE},
        "UCI: the expected move was played; pondering becomes the search"},
    {"position", 8, uci::PositionCommand, {LATER, NONE, NONE, NONE},
        "UCI: position startpos | fen FEN [moves M1 M2 ...]"},
    {"post", 4, xboard::Post, {LATER, NONE, NONE, NONE, NOW}, "xboard: show the thinking"},
    {"protover", 8, xboard::Protover, {NONE, NONE, NONE, NONE, DROP}, "xboard: the protocol version"},
    {"quit", 1, console::Quit, {QUIT, QUIT, QUIT, {QuitCount, 0}, QUIT}, "end the program"},
    {"random", 6, NoEffect, {NONE, NONE, NONE, NONE, DROP}, "xboard: play with chance (not done)"},
    {"rejected", 8, NoEffect, {LATER, NONE, NONE, NONE, DROP}, "xboard: the front end rejected a feature"},
    // A take-back during analysis is one move, "remove" included, and wants the whole word.
    {"remove", 3, xboard::Remove, {ABORT_KEEP, {AnalyseOneBack, 6}, NONE, NONE}, "take back two moves"},
    {"rep", 3, console::Rep, {NONE, NONE, NONE, NONE}, "how often the position has stood"},
    {"result", 6, xboard::New, {ABORT_KEEP, NONE, NONE, NONE}, "the game is over; a new one starts"},
    {"setboard", 8, xboard::SetBoard, {ABORT_KEEP, RESTART, NONE, NONE}, "setboard FEN: set up a position"},
    {"setoption", 8, uci::SetOption, {SETOPTION, SETOPTION, NONE, NONE},
        "UCI: setoption name NAME [value VALUE], an engine setting"},
    {"st", 2, xboard::St, {LATER, NONE, NONE, NONE}, "st SECONDS: a fixed time a move"},
    // Analysis takes "st" and "sto" for "stop", as it takes "ex" for "exit".
    {"stop", 4, NoEffect, {MOVE, {AbortSearch, 2}, NONE, NONE}, "UCI: move now, while the engine thinks"},
    {"test", 1, NoEffect, {NONE, NONE, NONE, NONE, DROP}, "does nothing"},
    {"time", 2, xboard::Time, {LATER, NONE, NONE, NONE, NOW}, "time CENTISECONDS: xboard, the engine's clock"},
    {"uci", 3, uci::Uci, {NONE, NONE, NONE, NONE}, "speak UCI"},
    {"ucinewgame", 10, uci::UciNewGame, {LATER, NONE, NONE, NONE}, "UCI: a new game; the hash tables are emptied"},
    {"undo", 1, xboard::Undo, {ABORT_KEEP, {AnalyseOneBack, 4}, NONE, NONE}, "take back one move"},
    {"variant", 7, xboard::Variant, {LATER, NONE, NONE, NONE}, "xboard: variant fischerandom | normal"},
    {"xboard", 6, xboard::Xboard, {NONE, NONE, NONE, NONE}, "speak the xboard protocol"},
    {"sd", 2, xboard::Sd, {LATER, NONE, NONE, NONE}, "sd DEPTH: the deepest iteration of every search"},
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

bool RunDuringSearch(SearchColumn column, SearchWorker& worker, char* line)
{
    for (const Command& c : commandTable) {
        const SearchUse& use = c.during[column];
        if ((use.action == nullptr && !use.runCommand) ||
            !MatchCommand(line, c.name, use.minLength != 0 ? use.minLength : c.minLength))
            continue;
        if (use.runCommand)
            c.run(line);
        else
            use.action(worker, line);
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
    return !engine.quitRequested;
}
