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
        if (copy.Fifty() >= 100 || CountRepetitions(copy) >= 2)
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
    int number = copy.Ply() / 2 + 1;
    const int length = ShownLength(root, bestPv);
    for (int i = 0; i < length; i++) {
        if (copy.Side() == WHITE)
            OutF("%d. ", number++);
        else if (i == 0)
            OutF("%d. ... ", number++);
        GenAllMoves(copy, legal);
        const Move m = bestPv.moves[i];
        Out(MoveToSAN(m, legal, san));
        copy.MakeMove(m);
        if (copy.InCheck()) {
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
void PrintUciLine(const IterationReport& report, int k, const RootMove& line)
{
    char text[16];
    const int64_t t = report.elapsed, count = report.nodes;
    OutF("info multipv %d depth %d score", k, report.depth);
    PrintUciScore(report.ShownScore(line.score));
    if (report.multiPv > 1 && line.bound != BOUND_EXACT)
        Out(line.bound == BOUND_UPPER ? " upperbound" : " lowerbound");
    OutF(" time %" PRId64 " nodes %" PRId64, t, count);
    if (t > 0)
        OutF(" nps %" PRId64, count / t * 1000);
    // Only with tables loaded, so that the line is otherwise as it always was.
    if (report.tablebases)
        OutF(" tbhits %" PRId64, report.tbHits);
    Out(" pv ");
    const int length = ShownLength(*report.root, line.pv);
    for (int i = 0; i < length; i++) {
        Out(MoveToText(line.pv.moves[i], text));
        Out(" ");
    }
    Out("\n");
    if (k == 1)
        shownMove = line.pv.moves[0];
}

void PrintUciLines(const IterationReport& report)
{
    const int64_t t = report.elapsed, count = report.nodes;
    const std::span<const RootMove> lines = report.lines;
    // Which records are printed is kept here, not in the search's records.
    bool printed[ROOT_MOVES] = {};
    for (int k = 1; k <= report.multiPv; k++) {
        int chosen = -1;
        for (size_t i = 0; i < lines.size(); i++) {
            const RootMove& r = lines[i];
            if (printed[i])
                continue;
            if (r.pv.Empty())
                break;
            if (r.score > -INFINITE_SCORE && (chosen < 0 || r.score > lines[chosen].score))
                chosen = int(i);
        }
        if (chosen < 0)
            break;
        printed[chosen] = true;
        PrintUciLine(report, k, lines[chosen]);
    }
    if (t > 0)
        OutF("info time %" PRId64 " nodes %" PRId64 " nps %" PRId64 "\n", t, count, count / t * 1000);
}

// The xboard thinking line: depth, score, centiseconds, nodes and the variation, whose first move is
// marked "!" when the iteration failed high and "?" when it failed low.
void PrintXboardLine(const IterationReport& report)
{
    if (report.mode == ModeThink && !engine.postThinking)
        return;
    int column = report.ShownScore(report.score);
    const bool mateColumn = XboardMateScore(report.score, column);
    OutF(" %2d %9d  %7" PRId64 "  %12" PRId64 " \t", report.depth, column, report.elapsed / 10, report.nodes);
    const char* mark = report.bound == BOUND_LOWER ? "!" : report.bound == BOUND_UPPER ? "?" : "";
    PrintVariation(*report.root, report.pv, report.score, mark, !mateColumn);
    Out("\n");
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

void PrintThinking(const IterationReport& report)
{
    if (report.highlight)
        Highlight(true);
    if (engine.uciOutput)
        PrintUciLines(report);
    else
        PrintXboardLine(report);
    // A judged line ends in the normal colour whether it was highlighted or not.
    if (report.judged)
        Highlight(false);
}

void ForgetShownLines() { shownMove = 0; }

void PrintPlayedLine(const IterationReport& finished, Move played)
{
    if (!engine.uciOutput || shownMove == 0 || shownMove == played)
        return;
    // The move is the last finished iteration's, or a playing level's choice among its root moves.
    static RootMove line;
    if (!finished.pv.Empty() && finished.pv.moves[0] == played) {
        line.pv = finished.pv;
        line.score = finished.score;
        line.bound = BOUND_EXACT;
    } else {
        const RootMove* found = nullptr;
        for (const RootMove& r : finished.lines)
            if (found == nullptr && !r.pv.Empty() && r.pv.moves[0] == played)
                found = &r;
        if (found == nullptr)
            return;
        line = *found;
    }
    PrintUciLine(finished, 1, line);
}

void PrintCurrentMove(const CurrentMoveReport& report)
{
    if (!engine.uciOutput || report.elapsed <= 1000)
        return;
    char text[16];
    OutF("info currmove %s currmovenumber %d\n", MoveToText(report.move, text), report.number);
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
