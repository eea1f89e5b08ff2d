#include <string>

#include "book/probe.h"
#include "chess/movetext.h"
#include "frontend/game.h"
#include "frontend/polling.h"
#include "frontend/thinking.h"
#include "io/output.h"

namespace {

FrontEndHooks hooks;

}  // namespace

Engine engine;

SearchWorker& Worker()
{
    // Made on first use, once the tables exist; it lives as long as the program.
    static SearchWorker* worker = new SearchWorker(engine.transTable, engine.pawnTable, &hooks);
    return *worker;
}

void AnswerNullMove(SearchWorker& worker, const SearchLimits& limits)
{
    // The wait for "stop" reads lines as the engine's own search does.
    const SearchMode mode = worker.mode;
    worker.mode = ModeThink;
    worker.limits = limits;
    const bool answer = worker.HoldUntilStop();
    worker.mode = mode;
    if (answer)
        Out("bestmove 0000\n");
}

namespace {

// The result of a position without a legal move.
const char* NoMoveClaim(const Position& game)
{
    if (game.m_checkers == 0)
        return "1/2-1/2 {Draw: stalemate}";
    return game.m_side == BLACK ? "1-0 {White mates}" : "0-1 {Black mates}";
}

// After the engine's own move: the claim a move of the opponent's into the same position gets, when
// the move ended the game (a material draw that stood before was claimed then).
void ClaimGameEnd(const Position& game, bool drawnBefore)
{
    MoveList legal;
    GenAllMoves(game, legal);
    if (legal.count == 0)
        OutF("%s\n", NoMoveClaim(game));
    else if (IsMaterialDraw(game) && !drawnBefore)
        Out("1/2-1/2 {Draw: material}\n");
}

}  // namespace

void Think(SearchWorker& worker, Position& game, const SearchLimits& limits)
{
    MoveList legal;
    GenAllMoves(game, legal);
    if (legal.count == 0) {
        const char* claim = NoMoveClaim(game);
        // A UCI front end waits for a best move whatever the position: it gets the null move.
        if (!uciMode) {
            OutF("%s\n", claim);
            return;
        }
        OutF("info string %s\n", claim);
        AnswerNullMove(worker, limits);
        return;
    }
    const bool drawn = IsMaterialDraw(game);
    if (drawn)
        Out(uciMode ? "info string 1/2-1/2 {Draw: material}\n" : "1/2-1/2 {Draw: material}");

    worker.Begin(ModeThink, limits, game);
    PrintSearchedPosition(worker.root);

    Move move = 0;
    std::string bookText;
    // An infinite search is an analysis: the book has nothing to say to it.
    if (!limits.infinite)
        move = BookProbe(worker.root, bookText);
    if (move != 0) {
        PrintBookMoveLine(bookText);
    } else {
        DeepeningRules rules;
        rules.playing = true;
        // A forced reply under a clock needs no more than a legal answer; fixed limits keep theirs.
        rules.firstIterationOnly = legal.count == 1 && limits.clockBudget && limits.maxDepth == MAX_SEARCH_DEPTH &&
            limits.nodeLimit == 0;
        worker.Deepen(rules);
        const StopKind stop = worker.StopRequest();
        if (stop == StopAbort || stop == StopQuit) {
            worker.mode = ModeNone;
            return;
        }
        if (!worker.bestPv.Empty())
            move = worker.bestPv.moves[0];
    }
    if (!worker.Stopping() && !worker.HoldUntilStop()) {
        worker.mode = ModeNone;
        return;
    }
    worker.mode = ModeNone;
    // Stopped inside the first iteration: the best root move searched so far, else the first in order.
    if (move == 0)
        move = !worker.pvTable[0].Empty() ? worker.pvTable[0].moves[0] : worker.moveLists[0].Move(0);

    char text[16];
    MoveToText(move, text);
    if (uciMode) {
        OutF("\nbestmove %s\n", text);
    } else {
        Highlight(true);
        OutF("\nmove %s\n\n", text);
        Highlight(false);
    }
    MakeGameMove(game, move);
    // A UCI front end judges the game itself.
    if (!uciMode)
        ClaimGameEnd(game, drawn);
}
