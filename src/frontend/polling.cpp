#include "frontend/polling.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "chess/movetext.h"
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
    int32_t value;
    if (ReadOptionValue("MultiPV", words[4], 1, MAX_MULTIPV, value))
        multiPv = value;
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

// Ends the analysis; the command loop then runs the lines, and their last one analyses again.
void Restart(std::initializer_list<const char*> lines)
{
    stopFlag = StopAbort;
    for (const char* l : lines)
        commandQueue.emplace_back(l);
}

// Analysis: a move, a take-back, "new" or "setboard" ends this analysis and leaves the lines that
// make the change and analyse again; a few lines are answered at once; the rest is dropped.
void Analysis(const char* line)
{
    // An impossible position has no moves to look for.
    if (IsPlayablePosition(gamePosition) && TextToMove(line, gamePosition) != 0) {
        Restart({"force", line, "analyze"});
    } else if (MatchCommand(line, "board", 1)) {
        PrintBoard(gamePosition);
    } else if (MatchCommand(line, "quit", 1)) {
        exit(0);
    } else if (MatchCommand(line, "isready", 7)) {
        Out("readyok\n");
    } else if (MatchCommand(line, "ping", 4)) {
        OutF("po%s\n", line + 2);
    } else if (MatchCommand(line, "exit", 2) || MatchCommand(line, "stop", 2)) {
        stopFlag = StopAbort;
    } else if (MatchCommand(line, "new", 3) || MatchCommand(line, "setboard", 8)) {
        // The front end's reset or new position: analysis goes on there.
        Restart({line, "analyze"});
    } else if (MatchCommand(line, "setoption", 8)) {
        SetMultiPv(line);
    } else if (MatchCommand(line, "undo", 4) || MatchCommand(line, "remove", 6)) {
        Restart({"undo", "analyze"});
    }
}

void EpdTest(const char* line)
{
    if (MatchCommand(line, "board", 1))
        PrintBoard(gamePosition);
    else if (MatchCommand(line, "quit", 1))
        exit(0);
    else if (MatchCommand(line, "isready", 7))
        Out("readyok\n");
    else if (MatchCommand(line, "exit", 2) || MatchCommand(line, "new", 3))
        stopFlag = StopAbort;
}

}  // namespace

void CheckInput()
{
    // A first iteration can run for minutes where checks are extended line after line, so the engine's
    // own search listens from the start; Think then plays the best root move it has.
    if (bestPv.Empty() && searchMode != ModeThink)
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
    // Only a whole line is read: half a line must not hold up the search.
    if (!LineWaiting())
        return;
    static std::string text;
    const ReadResult r = ReadInputLine(text);
    if (r == InputEnded) {
        // The front end is gone: finish with the best move; the loop then sees the end of input.
        stopFlag = searchMode == ModeThink ? StopMove : StopAbort;
        return;
    }
    if (r == LineDropped)
        return;
    const char* line = text.c_str();
    switch (searchMode) {
    case ModeThink: Thinking(line); break;
    case ModeAnalyze: Analysis(line); break;
    case ModeEpdTest: EpdTest(line); break;
    default: break;
    }
}

void AwaitAnalysisInput()
{
    static std::string text;
    while (stopFlag == StopNone) {
        const ReadResult r = ReadInputLine(text);
        if (r == InputEnded) {
            stopFlag = StopAbort;
            return;
        }
        if (r == LineRead)
            Analysis(text.c_str());
    }
}

void WaitForStop()
{
    static std::string text;
    while (stopFlag == StopNone) {
        // A blocking read: nothing else is to be done until a line comes.
        const ReadResult r = ReadInputLine(text);
        if (r == InputEnded)
            stopFlag = StopMove;
        else if (r == LineRead)
            Thinking(text.c_str());
    }
}
