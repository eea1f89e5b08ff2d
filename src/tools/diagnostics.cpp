/*
 * Prints text views of a position (board and moves played, attack counts, legal moves) and tests
 * that the evaluation is the same from both sides. The print functions only read the position they
 * are given. MirrorTest takes a FEN file line by line, sets each line up in the caller's position,
 * and compares its evaluation before and after mirroring.
 */
#include "tools/diagnostics.h"
#include "io/input.h"

#include <cstdio>
#include <cstring>

#include "chess/movegen.h"
#include "chess/movetext.h"
#include "eval/evaluate.h"
#include "io/output.h"
#include "tools/epd.h"

namespace {

// Indexed by piece code: an even code is White's capital letter, the odd one after it Black's
// small one, so 4 gives 'N' and 5 gives 'n'. Codes 0 and 1 print as a dash.
constexpr char PieceLetter[14] = {'-', '-', 'P', 'p', 'N', 'n', 'B', 'b', 'R', 'r', 'Q', 'q', 'K', 'k'};

}  // namespace

void PrintBoard(const Position& pos)
{
    Out("\n");
    for (int s = 0; s < 64; s++) {
        int p = pos.Board(s);
        char text[3] = {' ', PieceLetter[p], 0};
        if (p != NOPIECE && Colour(p) == WHITE)
            Highlight(true);
        Out(text);
        Highlight(false);
        if (File(s) == 7)
            Out("\n");
    }
    if (pos.UndoCount() > 0) {
        Out("\n ");
        char buf[8];
        for (int i = 0; i < pos.UndoCount(); i++) {
            Out(MoveToText(pos.Undo(i).move, buf));
            Out(" ");
        }
        Out("\n ");
    }
    Out("\n");
}

void PrintAttacks(const Position& pos)
{
    const Bitboard occ = pos.Occupied();
    Out("\n");
    for (int row = 0; row < 8; row++) {
        for (int colour = WHITE; colour <= BLACK; colour++) {
            for (int file = 0; file < 8; file++) {
                // One row of the board gives two blocks on the same output line: White's attack
                // counts, a tab, then Black's.
                int n = CountBits(Attackers(pos, row * 8 + file, colour, occ));
                if (n > 0)
                    OutF(" %d", n);
                else
                    Out(" -");
            }
            Out(colour == WHITE ? "\t" : "\n");
        }
    }
    Out("\n");
}

void PrintMoveList(const Position& pos)
{
    MoveList list;
    GenAllMoves(pos, list);
    char buf[8];
    for (int i = 0; i < list.Size(); i++) {
        Out(MoveToText(list.Move(i), buf));
        Out(" ");
    }
    OutF(" -- total %d moves\n", list.Size());
}

void MirrorTest(Position& pos, const char* fileName, PawnTable& pawns)
{
    if (fileName == nullptr || *fileName == 0)
        return;
    InputFile f;
    if (!f.Open(fileName, EPD_FILE_MAX_BYTES)) {
        if (f.Missing())
            OutF("Can't open file: %s\n", fileName);
        else
            ReportRefusal(f, fileName);
        return;
    }
    char line[LINE_SIZE];
    while (f.ReadPart(line, sizeof line)) {
        size_t n = std::strlen(line);
        if (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
            line[n - 1] = 0;
        Out(line);
        Out("\n");
        pos.SetFEN(line);
        int e1 = Evaluate(pos, pawns, -50000, 50000);
        pos.Mirror();
        int e2 = Evaluate(pos, pawns, -50000, 50000);
        // Equal scores are the rule being tested. The first mismatch ends the run, and its FEN
        // line is already on the screen above the two values.
        if (e1 != e2) {
            Out("Incorrect evaluation:\n");
            OutF("e1 = %d\n", e1);
            OutF("e2 = %d\n", e2);
            break;
        }
    }
}
