#include "frontend/thinking.h"

#include <cinttypes>

#include "chess/movetext.h"
#include "frontend/output.h"
#include "platform/platform.h"
#include "search/search.h"

namespace {

// The best line in SAN from the root, with move numbers, check and mate signs and the mark.
void PrintVariation(const Position& root, int score, const char* mark)
{
    static Position copy;
    copy.CopyBoardFrom(root);
    static MoveList legal;
    char san[16];
    int number = copy.m_ply / 2 + 1;
    for (int i = 0; i < bestPv.count; i++) {
        if (copy.m_side == WHITE)
            OutF("%d. ", number++);
        else if (i == 0)
            OutF("%d. ... ", number++);
        GenAllMoves(copy, legal);
        const Move m = bestPv.moves[i];
        Out(MoveToSAN(m, legal, san));
        copy.MakeMove(m);
        if (copy.m_checkers != 0) {
            if (score == 32766 - i || score == i - 32766) {
                Out("#");
                Out(score > 0 ? " {+" : " {-");
                OutF("Mate in %d}", i / 2 + 1);
            } else {
                Out("+");
            }
        }
        if (i == 0)
            Out(mark);
        Out(" ");
    }
}

void PrintUciScore(int s)
{
    if (s > MATE_SCORE_LIMIT)
        OutF(" mate %d", (MATE - s) / 2 + 1);
    else if (s < -MATE_SCORE_LIMIT)
        OutF(" mate -%d", (s + MATE) / 2);
    else
        OutF(" cp %d", s);
}

void PrintUciLines(int depth)
{
    const int64_t t = PlatformMilliseconds() - startTime;
    const int64_t count = NodeCount();
    for (RootMove& r : rootMoves)
        r.printed = false;
    char text[16];
    for (int k = 1; k <= multiPv; k++) {
        RootMove* chosen = nullptr;
        for (RootMove& r : rootMoves) {
            if (r.printed)
                continue;
            if (r.pv.Empty())
                break;
            if (r.score > -INFINITE_SCORE && (chosen == nullptr || r.score > chosen->score))
                chosen = &r;
        }
        if (chosen == nullptr)
            break;
        chosen->printed = true;
        OutF("info multipv %d depth %d score", k, depth);
        PrintUciScore(chosen->score);
        OutF(" time %" PRId64 " nodes %" PRId64, t, count);
        if (t > 0)
            OutF(" nps %" PRId64, count / t * 1000);
        Out(" pv ");
        for (int i = 0; i < chosen->pv.count; i++) {
            Out(MoveToText(chosen->pv.moves[i], text));
            Out(" ");
        }
        Out("\n");
    }
    if (t > 0)
        OutF("info time %" PRId64 " nodes %" PRId64 " nps %" PRId64 "\n", t, count, count / t * 1000);
}

}  // namespace

void PrintSearchedPosition(const Position& root)
{
    if (uciMode)
        return;
    char fen[128];
    Out("\n");
    Out(root.FEN(fen));
    Out("\n\n");
}

void PrintThinking(const Position& root, int depth, int score, const char* mark)
{
    if (uciMode) {
        PrintUciLines(depth);
        return;
    }
    const int64_t centiseconds = (PlatformMilliseconds() - startTime) / 10;
    OutF(" %2d %9d  %7" PRId64 "  %12" PRId64 " \t", depth, score, centiseconds, NodeCount());
    PrintVariation(root, score, mark);
    Out("\n");
}

void PrintCurrentMove(Move m, int number)
{
    if (!uciMode || PlatformMilliseconds() - startTime <= 1000)
        return;
    char text[16];
    OutF("info currmove %s currmovenumber %d\n", MoveToText(m, text), number);
}
