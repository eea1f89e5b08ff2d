#pragma once
#include <cstddef>

#include "chess/bitboards.h"
#include "chess/fen.h"
#include "chess/random.h"
#include "chess/zobrist.h"

// Room for a long game plus a full search line on top of it.
constexpr int UNDO_SIZE = 1600;
// The game level keeps at most this many moves; older ones are forgotten (see MakeGameMove).
constexpr int GAME_UNDO_LIMIT = UNDO_SIZE - 128;
constexpr int GAME_UNDO_KEEP = 1024;

struct UndoEntry {
    uint8_t castlings;
    Bitboard checkers;
    uint8_t ep;
    int32_t fifty;
    uint64_t hash;
    Move move;
};

// What a counting move changes besides the pieces, kept by its caller.
struct CountingUndo {
    Bitboard checkers;
    uint8_t ep;
    uint8_t castlings;
    int32_t fifty;
};

class Position {
public:
    Position();

    void Clear();
    void SetInitial(bool chess960 = false);
    // Chess960 reads the castling field as X-FEN or Shredder-FEN; otherwise KQkq with king and rooks
    // at home.
    bool SetFEN(const char* text, bool chess960 = false);
    // Castling as KQkq, in Chess960 a rook's file where KQkq would name another rook.
    char* FEN(char* buf) const;
    // The key of the whole position: the pieces and side to move (m_hash), the castling rights and
    // the en-passant square. The transposition table and the own book are keyed by it.
    uint64_t Key() const { return m_hash ^ uint64_t(m_castlings) ^ uint64_t(m_ep) ^ m_castleKey[m_castlings & 0x0F]; }
    // The key after m, to fetch its table slot ahead: exact but after castling and en-passant
    // captures, whose second square it leaves out.
    uint64_t KeyAfter(Move m) const
    {
        const int from = MoveFrom(m), to = MoveTo(m), piece = MovePiece(m);
        const int captured = MoveCaptured(m), promotion = MovePromotion(m);
        uint64_t h = m_hash ^ ZobristSideKey ^ ZobristKey[from][piece] ^ ZobristKey[to][promotion ? promotion : piece];
        if (captured)
            h ^= ZobristKey[to][captured];
        const int castlings = m_castleMask[from] & m_castlings & m_castleMask[to];
        const int ep = Type(piece) == PAWN && (to - from == 16 || from - to == 16) ? (from + to) / 2 : NF;
        return h ^ uint64_t(castlings) ^ uint64_t(ep) ^ m_castleKey[castlings & 0x0F];
    }
    // Sets the castling rights with their rooks (squares in the order of the right bits) and the
    // tables make and the keys take from them.
    void SetCastling(int rights, const uint8_t rooks[4], bool chess960);

    bool MakeMove(Move m);
    void UnmakeMove();
    // A move made only to generate or count the moves after it (perft's last ply but one): the
    // pieces, side to move, en passant, castling rights, fifty-move count and checkers change; the
    // keys, material, ply and undo stack do not, so nothing but move generation may read the
    // position until UnmakeCountingMove(m, undo) puts it back.
    void MakeCountingMove(Move m, CountingUndo& undo);
    void UnmakeCountingMove(Move m, const CountingUndo& undo);
    void MakeNullMove();
    void UnmakeNullMove();
    void PutPiece(int s, int code);
    void RemovePiece(int s);

    // Copies everything but the undo stack.
    void CopyBoardFrom(const Position& other);
    // The bytes CopyBoardFrom copies: everything before the undo stack.
    static constexpr size_t BoardBytes() { return offsetof(Position, m_undos); }
    // Drops the oldest undo entries so that at most `keep` remain.
    void ForgetOldestMoves(int keep);
    // The game's ply, where a FEN's move number cannot give it (it counts whole moves).
    void SetPly(int ply) { m_ply = ply; }
    // The position with the colours exchanged: each piece a rank mirrored and of the other colour,
    // the other side to move, each side's castling rights and rooks the other's; the counters are
    // kept and the undo stack is dropped. A symmetric evaluation scores it as the original.
    void Mirror();

    int Side() const { return m_side; }
    int Ep() const { return m_ep; }
    int Fifty() const { return m_fifty; }
    // The rights in bits 0-3 (CASTLE_*), the castled marks in bits 4-7 (CASTLED_*).
    int Castlings() const { return m_castlings; }
    int Ply() const { return m_ply; }
    int King(int colour) const { return m_king[colour]; }
    int Count(int code) const { return m_count[code]; }
    int Material(int colour) const { return m_material[colour]; }
    Bitboard Bits(int code) const { return m_bits[code]; }
    Bitboard BitsAll(int colour) const { return m_bitsAll[colour]; }
    Bitboard Occupied() const { return m_bitsAll[0] | m_bitsAll[1]; }
    Bitboard Checkers() const { return m_checkers; }
    bool InCheck() const { return m_checkers != 0; }
    // The key of the pieces and the side to move, and of the pawns alone.
    uint64_t Hash() const { return m_hash; }
    uint32_t PawnHash() const { return m_pawnHash; }
    int Board(int s) const { return m_board[s]; }
    bool Chess960() const { return m_chess960; }
    // The rook of castling right i (in the order of the right bits), and the key of a set of rights.
    int CastleRook(int i) const { return m_castleRook[i]; }
    uint64_t CastleKey(int rights) const { return m_castleKey[rights]; }
    // The moves made since the position was set, oldest first (a long game keeps only the latest:
    // ForgetOldestMoves), and what each changed.
    int UndoCount() const { return m_undoCnt; }
    const UndoEntry& Undo(int i) const { return m_undos[i]; }

private:
    friend void CopyPosition(Position& to, const Position& from);

    Bitboard m_bits[14];
    Bitboard m_bitsAll[2];
    uint8_t m_board[64];
    uint8_t m_castlings;
    Bitboard m_checkers;
    int32_t m_count[14];
    uint8_t m_ep;
    int32_t m_fifty;
    uint64_t m_hash;
    uint32_t m_pawnHash;
    uint8_t m_king[2];
    int32_t m_material[2];
    int32_t m_ply;
    uint8_t m_side;
    // The castling set-up, fixed when the position is set: each right's rook (in the order of the
    // right bits), the rights a move from or to each square keeps, and the key of each set of rights.
    uint8_t m_castleRook[4];
    uint8_t m_castleMask[64];
    uint64_t m_castleKey[16];
    // Set up for Chess960: castling is the king taking its own rook (MOVE_CASTLE).
    bool m_chess960;
    UndoEntry m_undos[UNDO_SIZE];
    int32_t m_undoCnt;

    void ComputeCheckers();
    template <bool Keys> void Put(int s, int code);
    template <bool Keys> void Lift(int s);
    template <bool Full> void Make(Move m);
    template <bool Full> void Unmake(Move m);
    template <bool Keys> void MakeCastle960(int king, int rook, int u);
    // Writes the castling rights of a Chess960 set-up as X-FEN; returns the end of the text.
    char* CastlingText960(char* p) const;
    // What a move changes besides the pieces and keys, into and out of an undo entry or a
    // CountingUndo.
    template <class Saved> void SaveState(Saved& saved) const;
    template <class Saved> void RestoreState(const Saved& saved);
    // Saves what a move or null move changes; the move word is 0 for a null move.
    void PushUndo(Move m);
};

// Pieces of colour a attacking s, slider lines tested against occ.
Bitboard Attackers(const Position& pos, int s, int a, Bitboard occ);

// How often the position has stood since the last capture or pawn move, itself included; 0 when a
// null move lies in between.
int CountRepetitions(const Position& pos);

// Less than a rook's worth of pieces: a side without pawns and with less than this against a bare
// king cannot mate by force.
constexpr int MIN_MATING_MATERIAL = 600;

// Neither side can mate: bare kings, or no pawns and one side with less than a rook's worth of
// pieces against a bare king.
inline bool IsInsufficientMaterial(const Position& pos)
{
    const int w = pos.Material(WHITE), b = pos.Material(BLACK);
    if (w == 0 && b == 0)
        return true;
    if (pos.Count(WPAWN) != 0 || pos.Count(BPAWN) != 0)
        return false;
    return (w == 0 && b < MIN_MATING_MATERIAL) || (b == 0 && w < MIN_MATING_MATERIAL);
}

// Copies a position with the used part of its undo stack.
void CopyPosition(Position& to, const Position& from);

// Makes a move on the game's position; a game longer than the undo stack forgets its oldest moves.
void MakeGameMove(Position& pos, Move m);

// A position the engine can search and play on: one king per side, the side not to move not in
// check, no pawn on the first or last rank.
bool IsPlayablePosition(const Position& pos);
