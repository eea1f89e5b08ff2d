#include "frontend/polling.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "chess/movetext.h"
#include "frontend/commands.h"
#include "frontend/game.h"
#include "frontend/options.h"
#include "frontend/thinking.h"
#include "io/input.h"
#include "io/output.h"

void StopWithMove(SearchWorker& worker, char*) { worker.Stop(StopMove); }

void AbortSearch(SearchWorker& worker, char*) { worker.Stop(StopAbort); }

void AbortAndKeep(SearchWorker& worker, char* line)
{
    worker.Stop(StopAbort);
    engine.commandQueue.emplace_back(line);
}

void KeepForLater(SearchWorker&, char* line) { engine.commandQueue.emplace_back(line); }

void QuitSearch(SearchWorker& worker, char*)
{
    engine.quitRequested = true;
    worker.Stop(StopQuit);
}

void SetOptionDuringSearch(SearchWorker& worker, char* line)
{
    const EngineOption* option = UciOptionOf(line);
    if (option != nullptr && strcmp(option->name, "MultiPV") == 0) {
        UciSetOption(line);
        return;
    }
    // The tables, the threads, the rules and the books are in use: the rest waits for the end of the
    // search, or starts the analysis again with the new setting.
    if (worker.mode == ModeAnalyze)
        AnalyseAfter(worker, line);
    else
        KeepForLater(worker, line);
}

void IgnoreLine(SearchWorker&, char*) {}

namespace {

// The hit has made the pondering a game move: it ends at once when its time is already spent, or
// when it had nothing left to search.
void EndIfSpent(SearchWorker& worker)
{
    engine.pondering.active = false;
    if (engine.pondering.searchDone || (!worker.bestPv.Empty() && worker.limits.SoftLimitReached(worker.Elapsed())))
        worker.Stop(StopMove);
}

// xboard pondering: the opponent played the expected reply. The clock it set by "time" just before
// gives the limits, counted from the start of the pondering.
void XboardPonderHit(SearchWorker& worker)
{
    MakeGameMove(engine.game, engine.pondering.guess);
    const int64_t start = worker.startTime;
    worker.limits = engine.clock;
    worker.startTime = start;
    PrintSearchedPosition(worker.root);
    EndIfSpent(worker);
}

// A line read during xboard pondering: the expected move is the hit; other lines that leave the
// game as it is run at once or are dropped, by the table; anything else ends the pondering and is
// then carried out as at rest.
void Pondering(SearchWorker& worker, char* line)
{
    if (TextToMove(line, engine.game) == engine.pondering.guess) {
        XboardPonderHit(worker);
        return;
    }
    if (!RunDuringSearch(WhilePondering, worker, line))
        AbortAndKeep(worker, line);
}

bool XboardPondering() { return engine.pondering.active && engine.pondering.guess != 0; }

}  // namespace

void PonderHit(SearchWorker& worker, char*)
{
    if (!engine.pondering.active || engine.pondering.guess != 0)
        return;
    worker.limits = engine.pondering.hitLimits;
    EndIfSpent(worker);
}

namespace {

// Ends the analysis; the command loop then runs the lines, and their last one analyses again.
void Restart(SearchWorker& worker, std::initializer_list<const char*> lines)
{
    worker.Stop(StopAbort);
    for (const char* l : lines)
        engine.commandQueue.emplace_back(l);
}

}  // namespace

void AnalyseAfter(SearchWorker& worker, char* line) { Restart(worker, {line, "analyze"}); }

void AnalyseOneBack(SearchWorker& worker, char*) { Restart(worker, {"undo", "analyze"}); }

namespace {

// What the last line read during a count asked of it.
PerftRequest perftRequest = PerftGoOn;

}  // namespace

void EndCount(SearchWorker&, char*) { perftRequest = PerftEndAfterMove; }

void QuitCount(SearchWorker&, char*)
{
    engine.quitRequested = true;
    perftRequest = PerftEndNow;
}

namespace {

SearchColumn ColumnOf(SearchMode mode)
{
    return mode == ModeAnalyze ? WhileAnalysing : mode == ModeEpdTest ? WhileTesting : WhileThinking;
}

// A line read during analysis: a legal move restarts the analysis after it; the rest goes by the table.
void Analysis(SearchWorker& worker, char* line)
{
    // An impossible position has no moves to look for.
    if (IsPlayablePosition(engine.game) && LineToMove(line) != 0) {
        Restart(worker, {"force", line, "analyze"});
        return;
    }
    RunDuringSearch(WhileAnalysing, worker, line);
}

// A line the engine's turn has no use for: a command is carried out after the move; in the console
// language, where a person types ahead (at a terminal or through a pipe), every line is (a move as
// the answer to the engine's, or refused then). A front end's unknown words are ignored, as UCI asks.
bool KeptAfterMove(const char* line) { return engine.protocol == Protocol::Console || FindCommand(line) != nullptr; }

void TakeLine(SearchWorker& worker, std::string& text)
{
    char* line = text.data();
    if (worker.mode == ModeAnalyze)
        Analysis(worker, line);
    else if (XboardPondering())
        Pondering(worker, line);
    else if (!RunDuringSearch(ColumnOf(worker.mode), worker, line) && worker.mode == ModeThink && KeptAfterMove(line))
        KeepForLater(worker, line);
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
        // The front end is gone: finish with the best move, unless the move is the opponent's; the
        // loop then sees the end of input.
        worker.Stop(worker.mode == ModeThink && !XboardPondering() ? StopMove : StopAbort);
        return;
    }
    if (r == LineDropped)
        return;
    TakeLine(worker, text);
}

// Nothing is shown of the position the engine has only guessed.
void FrontEndHooks::IterationDone(const IterationReport& report)
{
    if (!XboardPondering())
        PrintThinking(report);
}

void FrontEndHooks::CurrentMove(const CurrentMoveReport& report)
{
    if (!XboardPondering())
        PrintCurrentMove(report);
}

void FrontEndHooks::WaitForStop(SearchWorker& worker)
{
    static std::string text;
    while (!worker.Stopping()) {
        // A blocking read: nothing else is to be done until a line comes.
        const ReadResult r = ReadInputLine(text);
        if (r == InputEnded)
            worker.Stop(XboardPondering() ? StopAbort : StopMove);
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

PerftRequest PerftInput()
{
    if (!LineWaiting())
        return PerftGoOn;
    // At the end of input the count simply goes on.
    static std::string text;
    if (ReadInputLine(text) != LineRead)
        return PerftGoOn;
    perftRequest = PerftGoOn;
    // What is not answered at once is carried out after the count. The count's own actions do not
    // touch the search object.
    if (!RunDuringSearch(WhilePerft, Worker(), text.data()))
        engine.commandQueue.push_back(text);
    return perftRequest;
}
