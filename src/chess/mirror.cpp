#include <cstring>

#include "chess/position.h"

namespace {

// Castling byte with White's and Black's halves exchanged (rights in bits 0-3, castled marks in 4-7).
uint8_t SwapCastlings(uint8_t c) { return uint8_t(((c & 0x33) << 2) | ((c & 0xcc) >> 2)); }

}  // namespace

void Position::Mirror()
{
    // Only the board and the counters are needed; the undo stack is dropped anyway.
    uint8_t board[64];
    std::memcpy(board, m_board, sizeof board);
    const int side = m_side;
    const int fifty = m_fifty;
    const int ep = m_ep;
    const int ply = m_ply;
    const uint8_t castlings = m_castlings;
    const bool chess960 = m_chess960;
    // Each side's castling rooks become the other side's, a rank mirrored.
    uint8_t rooks[4];
    for (int i = 0; i < 4; i++)
        rooks[i] = uint8_t(m_castleRook[i ^ 2] ^ 56);

    Clear();
    for (int s = 0; s < 64; s++) {
        int p = board[s];
        if (p == NOPIECE)
            continue;
        int t = s ^ 56;
        PutPiece(t, p ^ 1);
        m_count[p ^ 1]++;
        m_material[Colour(p ^ 1)] += PieceValue[p ^ 1];
        if (p == WKING)
            m_king[BLACK] = uint8_t(t);
        else if (p == BKING)
            m_king[WHITE] = uint8_t(t);
    }
    m_side = uint8_t(side ^ 1);
    m_fifty = fifty;
    m_ep = uint8_t(ep < NF ? ep ^ 56 : NF);
    m_ply = ply;
    SetCastling(SwapCastlings(castlings), rooks, chess960);
    if (m_side == BLACK)
        m_hash ^= ZobristSideKey;
    ComputeCheckers();
}
