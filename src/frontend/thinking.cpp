#include "frontend/thinking.h"

#include <cinttypes>

#include "chess/movetext.h"
#include "frontend/game.h"
#include "io/output.h"
#include "platform/platform.h"

namespace {

// The first move of the last UCI line of rank 1 in this search, 0 before the first line.
Move shownMove = 0;

// How many moves of a line are shown: it ends where the game would, at a draw by the fifty-move
// rule or by a repetition (one earlier occurrence since a capture or pawn move, as the search
// counts it); moves after such a draw are no part of a game.
int ShownLength(const Position& root, const PvLine& line)
{
    static Position copy;
    CopyPosition(copy, root);
    for (int i = 0; i < line.count; i++) {
        copy.MakeMove(line.moves[i]);
        if (copy.m_fifty >= 100 || CountRepetitions(copy) >= 2)
            return i + 1;
    }
    return line.count;
}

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
    const int length = ShownLength(root, bestPv);
    for (int i = 0; i < length; i++) {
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

// One line of rank k. A score that is only a bound says so when several lines are shown, where the
// lines after the first are often bounds; a single line is shown as it always was.
void PrintUciLine(const SearchWorker& worker, int k, int depth, const RootMove& line, int64_t t, int64_t count)
{
    char text[16];
    OutF("info multipv %d depth %d score", k, depth);
    PrintUciScore(worker.ShownScore(line.score));
    if (worker.multiPv > 1 && line.bound != BOUND_EXACT)
        Out(line.bound == BOUND_UPPER ? " upperbound" : " lowerbound");
    OutF(" time %" PRId64 " nodes %" PRId64, t, count);
    if (t > 0)
        OutF(" nps %" PRId64, count / t * 1000);
    // Only with tables loaded, so that the line is otherwise as it always was.
    if (worker.tablebases != nullptr && worker.tablebases->largest > 0)
        OutF(" tbhits %" PRId64, worker.tbHits);
    Out(" pv ");
    const int length = ShownLength(worker.root, line.pv);
    for (int i = 0; i < length; i++) {
        Out(MoveToText(line.pv.moves[i], text));
        Out(" ");
    }
    Out("\n");
    if (k == 1)
        shownMove = line.pv.moves[0];
}

void PrintUciLines(const SearchWorker& worker, int depth)
{
    const int64_t t = worker.Elapsed();
    const int64_t count = worker.NodeCount();
    // Which records are printed is kept here, not in the search's records.
    bool printed[ROOT_MOVES] = {};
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
        PrintUciLine(worker, k, depth, worker.rootMoves[chosen], t, count);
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

void ForgetShownLines() { shownMove = 0; }

void PrintPlayedLine(const SearchWorker& worker, Move played)
{
    if (!engine.uciOutput || shownMove == 0 || shownMove == played)
        return;
    // The move is the last finished iteration's, or a playing level's choice among its root moves.
    static RootMove line;
    if (!worker.bestPv.Empty() && worker.bestPv.moves[0] == played) {
        line.pv = worker.bestPv;
        line.score = worker.bestScore;
        line.bound = BOUND_EXACT;
    } else {
        const RootMove* found = nullptr;
        for (const RootMove& r : worker.finishedRoot)
            if (found == nullptr && !r.pv.Empty() && r.pv.moves[0] == played)
                found = &r;
        if (found == nullptr)
            return;
        line = *found;
    }
    PrintUciLine(worker, 1, worker.bestDepth, line, worker.Elapsed(), worker.NodeCount());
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
    // A front end drops a line that took no time (ChessX does): the look into the book counts as a
    // millisecond.
    OutF("info depth 1 score cp 0 time 1 nodes 0 pv %s\n", MoveToText(move, text));
}

void PrintBookMoveLine(const std::string& text)
{
    if (engine.uciOutput)
        return;
    Out(" 0 0 0 0      (");
    Out(text.c_str());
    Out(")\n");
}
