#include <climits>

#include "book/probe.h"
#include "chess/movetext.h"
#include "frontend/output.h"
#include "frontend/thinking.h"
#include "platform/platform.h"
#include "search/ordering.h"
#include "search/search.h"

TimeControl timeControl = {2000, 2000, 0};
int searchMode = ModeNone;
volatile int stopFlag = StopNone;
int64_t startTime = 0;
int64_t nodes = 0;
int64_t qnodes = 0;
int iterDepth = 1;
PvLine bestPv;
int maxDepth = MAX_PLY - 1;
int depthLimit = MAX_PLY - 1;
int64_t nodeLimit = 0;
bool fixedTimeMode = false;
int32_t fixedMargin = 0;
bool infiniteSearch = false;
void (*inputCheck)() = nullptr;
void (*stopWait)() = nullptr;

namespace {

inline int32_t ClampMilliseconds(int64_t v) { return v < 0 ? 0 : v > INT32_MAX ? INT32_MAX : int32_t(v); }

}  // namespace

void SetTimeBudget(int64_t remaining)
{
    // Clocks are read in 64 bits; a negative clock plans for nothing and a huge one for what fits.
    const int64_t t = remaining < 0 ? 0 : remaining;
    const int64_t q = t / 30;
    const int64_t inc = timeControl.increment;
    int64_t soft, hard;
    if (t > 2 * q + 2 * inc) {
        soft = q + inc;
        hard = 2 * q + inc;
    } else {
        soft = q;
        hard = 2 * q;
    }
    // The clock never runs down past a reserve for sending the move: 50 ms, or a fifth of a short clock.
    const int64_t reserve = t >= 250 ? 50 : t / 5;
    if (hard > t - reserve)
        hard = t - reserve;
    if (soft > hard)
        soft = hard;
    timeControl.softLimit = ClampMilliseconds(soft);
    timeControl.hardLimit = ClampMilliseconds(hard);
    fixedMargin = 0;
}

void BeginSearch(SearchMode mode, Position& root, const Position& game)
{
    searchMode = mode;
    stopFlag = StopNone;
    nodes = qnodes = 0;
    startTime = PlatformMilliseconds();
    CopyPosition(root, game);
}

void SetIncrement(int64_t milliseconds) { timeControl.increment = ClampMilliseconds(milliseconds); }

void SetFixedTime(int64_t milliseconds)
{
    timeControl.softLimit = timeControl.hardLimit = ClampMilliseconds(milliseconds);
    // The search ends a little early: a tenth of the time, at most 20 ms.
    const int32_t t = timeControl.hardLimit;
    fixedMargin = t / 10 < 20 ? t / 10 : 20;
}

void SetInfinite()
{
    timeControl.softLimit = timeControl.hardLimit = INFINITE_TIME;
    fixedMargin = 0;
}

namespace {

// After "go infinite" the move is held back until the front end asks for it.
bool HoldUntilStop()
{
    if (!infiniteSearch || stopWait == nullptr)
        return true;
    stopFlag = StopNone;
    stopWait();
    return stopFlag != StopAbort;
}

}  // namespace

void AnswerNullMove()
{
    const int mode = searchMode;
    searchMode = ModeThink;
    const bool answer = HoldUntilStop();
    searchMode = mode;
    if (answer)
        Out("bestmove 0000\n");
}

void Think(Position& game)
{
    bestPv.Clear();
    MoveList& legal = moveLists[0];
    GenAllMoves(game, legal);
    if (legal.count == 0) {
        const char* claim = game.m_checkers == 0 ? "1/2-1/2 {Draw: stalemate}"
                            : game.m_side == BLACK ? "1-0 {White mates}"
                                                   : "0-1 {Black mates}";
        // A UCI front end waits for a best move whatever the position: it gets the null move.
        if (!uciMode) {
            OutF("%s\n", claim);
            return;
        }
        OutF("info string %s\n", claim);
        AnswerNullMove();
        return;
    }
    if (IsMaterialDraw(game))
        Out(uciMode ? "info string 1/2-1/2 {Draw: material}\n" : "1/2-1/2 {Draw: material}");

    static Position root;
    BeginSearch(ModeThink, root, game);
    ClearSearchTables();
    PrintSearchedPosition(root);

    int alpha = -INFINITE_SCORE, beta = INFINITE_SCORE;
    Move move = 0;
    std::string bookText;
    // An infinite search is an analysis: the book has nothing to say to it.
    if (!infiniteSearch)
        move = BookProbe(root, bookText);
    if (move != 0)
        PrintBookMoveLine(bookText);
    iterDepth = 1;
    for (bool searching = move == 0; searching;) {
        const int d = iterDepth;
        const int s = SearchRoot(root, alpha, beta, d);
        if (stopFlag == StopMove)
            break;
        if (stopFlag == StopAbort) {
            searchMode = ModeNone;
            return;
        }
        if (s > alpha)
            bestPv = pvTable[0];
        bool end = false;
        const char* mark;
        if (alpha < s && s < beta) {
            mark = "";
            alpha = s - ASPIRATION;
            beta = s + ASPIRATION;
            if (!infiniteSearch && PlatformMilliseconds() - startTime >= int64_t(timeControl.softLimit) - fixedMargin)
                end = true;
        } else {
            mark = s >= beta ? "!" : "?";
            alpha = -INFINITE_SCORE;
            beta = INFINITE_SCORE;
            iterDepth--;
        }
        PrintThinking(root, d, s, mark);
        if (!bestPv.Empty())
            move = bestPv.moves[0];
        if (iterDepth > 5 && s > MATE_SCORE_LIMIT)
            end = true;
        iterDepth++;
        searching = !end && iterDepth < MAX_PLY && iterDepth <= maxDepth;
    }
    if (stopFlag == StopNone && !HoldUntilStop()) {
        searchMode = ModeNone;
        return;
    }
    searchMode = ModeNone;
    // Stopped inside the first iteration: the best root move searched so far, else the first in order.
    if (move == 0)
        move = !pvTable[0].Empty() ? pvTable[0].moves[0] : moveLists[0].Move(0);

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
}
