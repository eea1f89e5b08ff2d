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

constexpr char PieceLetter[14] = {'-', '-', 'P', 'p', 'N', 'n', 'B', 'b', 'R', 'r', 'Q', 'q', 'K', 'k'};

// Castling byte with White's and Black's halves exchanged (rights in bits 0-3, castled marks in 4-7).
uint8_t SwapCastlings(uint8_t c) { return uint8_t(((c & 0x33) << 2) | ((c & 0xcc) >> 2)); }

}  // namespace

void PrintBoard(const Position& pos)
{
    Out("\n");
    for (int s = 0; s < 64; s++) {
        int p = pos.m_board[s];
        char text[3] = {' ', PieceLetter[p], 0};
        if (p != NOPIECE && Colour(p) == WHITE)
            Highlight(true);
        Out(text);
        Highlight(false);
        if (File(s) == 7)
            Out("\n");
    }
    if (pos.m_undoCnt > 0) {
        Out("\n ");
        char buf[8];
        for (int i = 0; i < pos.m_undoCnt; i++) {
            Out(MoveToText(pos.m_undos[i].move, buf));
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

void Mirror(Position& pos)
{
    // Only the board and the counters are needed; the undo stack is dropped anyway.
    uint8_t board[64];
    std::memcpy(board, pos.m_board, sizeof board);
    const int side = pos.m_side;
    const int fifty = pos.m_fifty;
    const int ep = pos.m_ep;
    const int ply = pos.m_ply;
    const uint8_t castlings = pos.m_castlings;
    const bool chess960 = pos.m_chess960;
    // Each side's castling rooks become the other side's, a rank mirrored.
    uint8_t rooks[4];
    for (int i = 0; i < 4; i++)
        rooks[i] = uint8_t(pos.m_castleRook[i ^ 2] ^ 56);

    pos.Clear();
    for (int s = 0; s < 64; s++) {
        int p = board[s];
        if (p == NOPIECE)
            continue;
        int t = s ^ 56;
        pos.PutPiece(t, p ^ 1);
        pos.m_count[p ^ 1]++;
        pos.m_material[Colour(p ^ 1)] += PieceValue[p ^ 1];
        if (p == WKING)
            pos.m_king[BLACK] = uint8_t(t);
        else if (p == BKING)
            pos.m_king[WHITE] = uint8_t(t);
    }
    pos.m_side = uint8_t(side ^ 1);
    pos.m_fifty = fifty;
    pos.m_ep = uint8_t(ep < NF ? ep ^ 56 : NF);
    pos.m_ply = ply;
    pos.SetCastling(SwapCastlings(castlings), rooks, chess960);
    if (pos.m_side == BLACK)
        pos.m_hash ^= ZobristSideKey;
    pos.m_checkers = Attackers(pos, pos.m_king[pos.m_side], pos.m_side ^ 1, pos.Occupied());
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
        Mirror(pos);
        int e2 = Evaluate(pos, pawns, -50000, 50000);
        if (e1 != e2) {
            Out("Incorrect evaluation:\n");
            OutF("e1 = %d\n", e1);
            OutF("e2 = %d\n", e2);
            break;
        }
    }
}
