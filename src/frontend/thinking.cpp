#include "frontend/thinking.h"

#include <cinttypes>

#include "chess/movetext.h"
#include "frontend/game.h"
#include "io/output.h"
#include "platform/platform.h"

namespace {

// A mate in the protocol's version 2: 100000 plus the moves to mate, or minus them when mated.
bool XboardMateScore(int score, int& column)
{
    if (engine.protocolVersion < 2 || !IsMateScore(score))
        return false;
    column = score > 0 ? 100000 + MovesToMate(score) : -100000 - MovesToMate(score);
    return true;
}

// The best line in SAN from the root, with move numbers, check and mate signs and the mark. A mate
// comment follows the mating move unless the score column already gives the distance: a front end
// that finds no "#" at the end of the line misses the mate.
void PrintVariation(const Position& root, const PvLine& bestPv, int score, const char* mark, bool mateComment)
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
                if (mateComment) {
                    Out(score > 0 ? " {+" : " {-");
                    OutF("Mate in %d}", i / 2 + 1);
                }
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
        OutF(" mate %d", MovesToMate(s));
    else if (s < -MATE_SCORE_LIMIT)
        OutF(" mate -%d", MovesToMate(s));
    else
        OutF(" cp %d", s);
}

void PrintUciLines(const SearchWorker& worker, int depth)
{
    const int64_t t = worker.Elapsed();
    const int64_t count = worker.NodeCount();
    // Which records are printed is kept here, not in the search's records.
    bool printed[ROOT_MOVES] = {};
    char text[16];
    for (int k = 1; k <= worker.multiPv; k++) {
        int chosen = -1;
        for (int i = 0; i < ROOT_MOVES; i++) {
            const RootMove& r = worker.rootMoves[i];
            if (printed[i])
                continue;
            if (r.pv.Empty())
                break;
            if (r.score > -INFINITE_SCORE && (chosen < 0 || r.score > worker.rootMoves[chosen].score))
                chosen = i;
        }
        if (chosen < 0)
            break;
        printed[chosen] = true;
        const RootMove* best = &worker.rootMoves[chosen];
        OutF("info multipv %d depth %d score", k, depth);
        PrintUciScore(worker.ShownScore(best->score));
        OutF(" time %" PRId64 " nodes %" PRId64, t, count);
        if (t > 0)
            OutF(" nps %" PRId64, count / t * 1000);
        // Only with tables loaded, so that the line is otherwise as it always was.
        if (worker.tablebases != nullptr && worker.tablebases->largest > 0)
            OutF(" tbhits %" PRId64, worker.tbHits);
        Out(" pv ");
        for (int i = 0; i < best->pv.count; i++) {
            Out(MoveToText(best->pv.moves[i], text));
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
    if (engine.uciOutput)
        return;
    char fen[128];
    Out("\n");
    Out(root.FEN(fen));
    Out("\n\n");
}

void PrintThinking(const SearchWorker& worker, const Iteration& iteration)
{
    if (engine.uciOutput) {
        PrintUciLines(worker, iteration.depth);
        return;
    }
    if (worker.mode == ModeThink && !engine.postThinking)
        return;
    const int64_t centiseconds = worker.Elapsed() / 10;
    int column = worker.ShownScore(iteration.score);
    const bool mateColumn = XboardMateScore(iteration.score, column);
    OutF(" %2d %9d  %7" PRId64 "  %12" PRId64 " \t", iteration.depth, column, centiseconds, worker.NodeCount());
    PrintVariation(worker.root, worker.bestPv, iteration.score, iteration.mark, !mateColumn);
    Out("\n");
}

void PrintCurrentMove(const SearchWorker& worker, Move m, int number)
{
    if (!engine.uciOutput || worker.Elapsed() <= 1000)
        return;
    char text[16];
    OutF("info currmove %s currmovenumber %d\n", MoveToText(m, text), number);
}

void PrintUciBookMove(Move move, const char* book, const std::string& listing)
{
    char text[16];
    OutF("info string book move from %s: %s\n", book, listing.c_str());
    OutF("info depth 1 score cp 0 time 0 nodes 0 pv %s\n", MoveToText(move, text));
}

void PrintBookMoveLine(const std::string& text)
{
    if (engine.uciOutput)
        return;
    Out(" 0 0 0 0      (");
    Out(text.c_str());
    Out(")\n");
}
