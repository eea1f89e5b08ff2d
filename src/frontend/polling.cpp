#include "frontend/polling.h"

#include <cstdlib>
#include <cstring>

#include "frontend/commands.h"
#include "frontend/game.h"
#include "platform/platform.h"
#include "search/search.h"
#include "tools/diagnostics.h"

namespace {

bool IsWord(const char* line, const char* word)
{
    const size_t n = strlen(word);
    return strncmp(line, word, n) == 0 && (line[n] == '\0' || line[n] == ' ');
}

// "setoption name MultiPV value N" changes the number of lines while the search goes on.
void SetMultiPv(const char* line)
{
    Words words(line);
    if (words[2] == nullptr || strcmp(words[2], "MultiPV") != 0 || words[4] == nullptr)
        return;
    const int32_t value = WordToInt(words[4]);
    multiPv = value < 1 ? 1 : value > MAX_MULTIPV ? MAX_MULTIPV : value;
}

// Commands that end the engine's thinking without a move and are then carried out by the loop,
// so that a reset during the engine's turn is never lost.
bool AbortsThinking(const char* line)
{
    return MatchCommand(line, "new", 3) || MatchCommand(line, "result", 6) || MatchCommand(line, "force", 5) ||
           MatchCommand(line, "undo", 1) || MatchCommand(line, "remove", 3) || MatchCommand(line, "setboard", 8);
}

// Settings and protocol lines that take effect after the move, in the order they came.
bool WaitsForMove(const char* line)
{
    return MatchCommand(line, "ping", 4) || MatchCommand(line, "time", 2) || IsWord(line, "otim") ||
           MatchCommand(line, "level", 5) || MatchCommand(line, "st", 2) || IsWord(line, "sd") ||
           MatchCommand(line, "post", 4) || MatchCommand(line, "easy", 4) || MatchCommand(line, "hard", 4) ||
           MatchCommand(line, "name", 4) || MatchCommand(line, "computer", 4) ||
           MatchCommand(line, "accepted", 8) || IsWord(line, "ucinewgame") || MatchCommand(line, "position", 8) ||
           MatchCommand(line, "go", 2);
}

void Thinking(const char* line)
{
    if (MatchCommand(line, "quit", 1))
        exit(0);
    if (MatchCommand(line, "isready", 7)) {
        Out("readyok\n");
    } else if (MatchCommand(line, "?", 1) || MatchCommand(line, "stop", 4)) {
        stopFlag = StopMove;
    } else if (AbortsThinking(line)) {
        stopFlag = StopAbort;
        commandQueue.emplace_back(line);
    } else if (MatchCommand(line, "setoption", 8)) {
        SetMultiPv(line);
    } else if (MatchCommand(line, "board", 1)) {
        PrintBoard(gamePosition);
    } else if (WaitsForMove(line)) {
        commandQueue.emplace_back(line);
    }
}

void EpdTest(const char* line)
{
    if (MatchCommand(line, "board", 1))
        PrintBoard(gamePosition);
    else if (MatchCommand(line, "quit", 1))
        exit(0);
    else if (MatchCommand(line, "exit", 2) || MatchCommand(line, "new", 3))
        stopFlag = StopAbort;
}

}  // namespace

void CheckInput()
{
    if (bestPv.Empty())
        return;
    // Once the search is stopping, what follows stays in the input for the command loop.
    if (stopFlag != StopNone)
        return;
    if (searchMode == ModeThink || searchMode == ModeEpdTest) {
        if (PlatformMilliseconds() - startTime >= HardStop() || (nodeLimit > 0 && NodeCount() >= nodeLimit)) {
            stopFlag = StopMove;
            return;
        }
    }
    if (!InputAvailable())
        return;
    char line[LINE_SIZE];
    if (ReadInputLine(line) == nullptr) {
        // The front end is gone: finish with the best move; the loop then sees the end of input.
        stopFlag = searchMode == ModeThink ? StopMove : StopAbort;
        return;
    }
    switch (searchMode) {
    case ModeThink: Thinking(line); break;
    case ModeEpdTest: EpdTest(line); break;
    default: break;
    }
}
