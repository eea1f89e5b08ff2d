#pragma once
#include "search/search.h"
#include "tools/perft.h"

// The front end's side of a search: the look at standard input every 1024 nodes and the thinking
// output after every iteration.
class FrontEndHooks : public SearchHooks {
public:
    void Poll(SearchWorker& worker) override;
    void IterationDone(const IterationReport& report) override;
    void CurrentMove(const CurrentMoveReport& report) override;
    // Reads lines as during thinking until one stops the search.
    void WaitForStop(SearchWorker& worker) override;
};

// The analysis has nothing left to search: waits for each line and takes it by the analysis rules
// until one ends the analysis, so that the front end never sees the engine leave analysis mode.
void AwaitAnalysisInput(SearchWorker& worker);
// Perft's look at the input while it counts: "isready" and "ping" are answered at once, "exit" ends
// the count after the root move, "quit" ends it at once and then the program; any other line is
// carried out after the count.
PerftRequest PerftInput();

// What lines do during a search, as the command table names them.
// The engine plays its best move at once.
void StopWithMove(SearchWorker& worker, char* line);
// The search ends without a move.
void AbortSearch(SearchWorker& worker, char* line);
// The search ends without a move and the loop then carries the line out, so that a reset during the
// engine's turn is never lost.
void AbortAndKeep(SearchWorker& worker, char* line);
// Settings and protocol lines that take effect after the move, in the order they came.
void KeepForLater(SearchWorker& worker, char* line);
// The search ends without a word, and then the program.
void QuitSearch(SearchWorker& worker, char* line);
// "setoption name MultiPV value N" changes the number of lines while the search goes on; any other
// option is set once the search has ended (an analysis starts again with it).
void SetOptionDuringSearch(SearchWorker& worker, char* line);
// Analysis: the front end's reset or new position; analysis goes on there.
void AnalyseAfter(SearchWorker& worker, char* line);
// Analysis: one move back, and analysis goes on there.
void AnalyseOneBack(SearchWorker& worker, char* line);
// UCI "ponderhit": the pondering becomes the search, under the limits of its "go" line.
void PonderHit(SearchWorker& worker, char* line);
// A line that means nothing at the moment: dropped.
void IgnoreLine(SearchWorker& worker, char* line);
// Perft: the count ends after this root move.
void EndCount(SearchWorker& worker, char* line);
// Perft: the count ends at once, and then the program.
void QuitCount(SearchWorker& worker, char* line);
