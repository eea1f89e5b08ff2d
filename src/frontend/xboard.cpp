// The xboard protocol's commands (several of which the console shares: "new", "undo", "force", "st").
#include <cstring>

#include "frontend/analysis.h"
#include "frontend/game.h"
#include "frontend/handlers.h"
#include "frontend/options.h"
#include "frontend/startup.h"
#include "io/output.h"
#include "io/text.h"
#include "search/search.h"

namespace xboard {

void Hard(char*) { engine.ponder = true; }

void Easy(char*) { engine.ponder = false; }

void AnalyzeCommand(char*) { Analyze(Worker(), engine.game); }

// xboard "cores N": the threads of every search from now on.
void Cores(char* line)
{
    Words words(line);
    int32_t value;
    if (words[1] != nullptr && ReadOptionValue("cores", words[1], 1, MAX_THREADS, value))
        SetThreads(value);
}

void Force(char*) { engine.forceMode = true; }

// xboard "level": only the increment is used, read as seconds that may have a fraction.
void Level(char* line)
{
    Words words(line);
    if (words[3] == nullptr)
        return;
    engine.clock.SetIncrement(SecondsToMilliseconds(words[3]));
    engine.fixedTimeMode = false;
}

void New(char*)
{
    engine.forceMode = false;
    // xboard names the variant after every "new" that starts one; at the console it stays.
    if (engine.protocol == Protocol::Xboard)
        engine.chess960 = false;
    engine.game.SetInitial(engine.chess960);
    engine.gamePlayable = true;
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

// "ping N" is answered by "pong N".
void Ping(char* line)
{
    line[1] = 'o';
    Out(line);
    Out("\n");
}

void Post(char*) { engine.postThinking = true; }

void NoPost(char*) { engine.postThinking = false; }

// "protover N": from version 2 on the front end sends "post" or "nopost" itself, and thinking is on
// until it does.
void Protover(char* line)
{
    Words words(line);
    if (words[1] == nullptr)
        return;
    engine.protocolVersion = WordToInt(words[1]);
    if (engine.protocolVersion >= 2)
        engine.postThinking = true;
}

void Remove(char*)
{
    engine.game.UnmakeMove();
    engine.game.UnmakeMove();
}

// The FEN starts after "setboard" and one blank; without one nothing changes. A FEN that cannot be
// read or played on is refused and the game goes on where it was.
void SetBoard(char* line)
{
    if (strlen(line) < 9 || line[9 + strspn(line + 9, " ")] == '\0')
        return;
    const char* fen = line + 9 + strspn(line + 9, " ");
    // The FEN as it came: a front end that sets an empty board on purpose knows it by its text.
    if (!SetPlayableFEN(engine.game, fen, engine.chess960)) {
        OutF("tellusererror Illegal position: %s\n", fen);
        return;
    }
    engine.gamePlayable = true;
}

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

void Undo(char*) { engine.game.UnmakeMove(); }

// A front end that sends no "protover" speaks version 1, which knows no "post" before it is sent:
// a thinking line there may be taken for a move.
void Xboard(char*)
{
    engine.protocol = Protocol::Xboard;
    SetUciOutput(false);
    engine.protocolVersion = 1;
    engine.postThinking = false;
    PrintXboardFeatures();
}

}  // namespace xboard
