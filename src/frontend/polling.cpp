#include "frontend/polling.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "chess/movetext.h"
#include "frontend/commands.h"
#include "frontend/game.h"
#include "frontend/thinking.h"
#include "io/input.h"
#include "io/output.h"

void StopWithMove(SearchWorker& worker, char*) { worker.Stop(StopMove); }

void AbortSearch(SearchWorker& worker, char*) { worker.Stop(StopAbort); }

void AbortAndKeep(SearchWorker& worker, char* line)
{
    worker.Stop(StopAbort);
    commandQueue.emplace_back(line);
}

void KeepForLater(SearchWorker&, char* line) { commandQueue.emplace_back(line); }

void QuitSearch(SearchWorker& worker, char*)
{
    quitRequested = true;
    worker.Stop(StopQuit);
}

void SetMultiPvNow(SearchWorker& worker, char* line)
{
    Words words(line);
    // The threads change between searches only.
    if (words[2] != nullptr && strcmp(words[2], "Threads") == 0) {
        commandQueue.emplace_back(line);
        return;
    }
    if (words[2] == nullptr || strcmp(words[2], "MultiPV") != 0 || words[4] == nullptr)
        return;
    int32_t value;
    if (ReadOptionValue("MultiPV", words[4], 1, MAX_MULTIPV, value))
        worker.multiPv = value;
}

namespace {

// Ends the analysis; the command loop then runs the lines, and their last one analyses again.
void Restart(SearchWorker& worker, std::initializer_list<const char*> lines)
{
    worker.Stop(StopAbort);
    for (const char* l : lines)
        commandQueue.emplace_back(l);
}

}  // namespace

void AnalyseAfter(SearchWorker& worker, char* line) { Restart(worker, {line, "analyze"}); }

void AnalyseOneBack(SearchWorker& worker, char*) { Restart(worker, {"undo", "analyze"}); }

// Perft has no search object: finding the line in its column is what ends the count.
void EndCount(SearchWorker&, char*) {}

namespace {

SearchColumn ColumnOf(SearchMode mode)
{
    return mode == ModeAnalyze ? WhileAnalysing : mode == ModeEpdTest ? WhileTesting : WhileThinking;
}

// A line read during analysis: a legal move restarts the analysis after it; the rest goes by the table.
void Analysis(SearchWorker& worker, char* line)
{
    // An impossible position has no moves to look for.
    if (IsPlayablePosition(gamePosition) && TextToMove(line, gamePosition) != 0) {
        Restart(worker, {"force", line, "analyze"});
        return;
    }
    RunDuringSearch(WhileAnalysing, &worker, line);
}

void TakeLine(SearchWorker& worker, std::string& text)
{
    char* line = text.data();
    if (worker.mode == ModeAnalyze)
        Analysis(worker, line);
    else
        RunDuringSearch(ColumnOf(worker.mode), &worker, line);
}

}  // namespace

void FrontEndHooks::Poll(SearchWorker& worker)
{
    // Only a whole line is read: half a line must not hold up the search.
    if (!LineWaiting())
        return;
    static std::string text;
    const ReadResult r = ReadInputLine(text);
    if (r == InputEnded) {
        // The front end is gone: finish with the best move; the loop then sees the end of input.
        worker.Stop(worker.mode == ModeThink ? StopMove : StopAbort);
        return;
    }
    if (r == LineDropped)
        return;
    TakeLine(worker, text);
}

void FrontEndHooks::IterationDone(const SearchWorker& worker, const Iteration& iteration)
{
    PrintThinking(worker, iteration);
}

void FrontEndHooks::CurrentMove(const SearchWorker& worker, Move m, int number) { PrintCurrentMove(worker, m, number); }

void FrontEndHooks::WaitForStop(SearchWorker& worker)
{
    static std::string text;
    while (!worker.Stopping()) {
        // A blocking read: nothing else is to be done until a line comes.
        const ReadResult r = ReadInputLine(text);
        if (r == InputEnded)
            worker.Stop(StopMove);
        else if (r == LineRead)
            TakeLine(worker, text);
    }
}

void AwaitAnalysisInput(SearchWorker& worker)
{
    static std::string text;
    while (!worker.Stopping()) {
        const ReadResult r = ReadInputLine(text);
        if (r == InputEnded) {
            worker.Stop(StopAbort);
            return;
        }
        if (r == LineRead)
            Analysis(worker, text.data());
    }
}

bool PerftStopRequested()
{
    if (!InputAvailable())
        return false;
    // Any other line is dropped; at the end of input the count simply goes on.
    static std::string line;
    return ReadInputLine(line) == LineRead && RunDuringSearch(WhilePerft, nullptr, line.data());
}
