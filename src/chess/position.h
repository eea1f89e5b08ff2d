#pragma once
#include "chess/bitboards.h"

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

extern uint64_t ZobristKey[64][14];
extern uint32_t ZobristPawnKey[64][14];
extern uint64_t ZobristSideKey;
// A castling right whose rook is not on its corner, by right (the order of the right bits) and rook
// file; rights with rooks on the corners have no key of their own, so standard keys stay as they are.
extern uint64_t ZobristCastleKey[4][8];

void SetRandomSeed(uint32_t v);
uint32_t Rand32();
uint64_t Rand64();
// Draws all Zobrist keys from seed 42; called once at start-up after InitTables.
void InitHashKeys();

class Position {
public:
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

    Position();

    void Clear();
    void SetInitial(bool chess960 = false);
    // Chess960 reads the castling field as X-FEN or Shredder-FEN; otherwise KQkq with king and rooks
    // at home.
    bool SetFEN(const char* text, bool chess960 = false);
    // Castling as KQkq, in Chess960 a rook's file where KQkq would name another rook.
    char* FEN(char* buf) const;
    uint64_t BookKey() const
    {
        return m_hash ^ uint64_t(m_castlings) ^ uint64_t(m_ep) ^ m_castleKey[m_castlings & 0x0F];
    }
    // The book key after m, to fetch its table slot ahead: exact but after castling and en-passant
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
    // Drops the oldest undo entries so that at most `keep` remain.
    void ForgetOldestMoves(int keep);

    int Side() const { return m_side; }
    int Ep() const { return m_ep; }
    int Fifty() const { return m_fifty; }
    int Castlings() const { return m_castlings; }
    int Ply() const { return m_ply; }
    int King(int colour) const { return m_king[colour]; }
    int Count(int code) const { return m_count[code]; }
    int Material(int colour) const { return m_material[colour]; }
    Bitboard Bits(int code) const { return m_bits[code]; }
    Bitboard BitsAll(int colour) const { return m_bitsAll[colour]; }
    Bitboard Occupied() const { return m_bitsAll[0] | m_bitsAll[1]; }
    bool InCheck() const { return m_checkers != 0; }
    uint64_t Hash() const { return m_hash; }
    uint32_t PawnHash() const { return m_pawnHash; }
    int Board(int s) const { return m_board[s]; }

private:
    void ComputeCheckers();
    template <bool Keys>
    void Put(int s, int code);
    template <bool Keys>
    void Lift(int s);
    template <bool Full>
    void Make(Move m);
    template <bool Full>
    void Unmake(Move m);
    template <bool Keys>
    void MakeCastle960(int king, int rook, int u);
    // Writes the castling rights of a Chess960 set-up as X-FEN; returns the end of the text.
    char* CastlingText960(char* p) const;
    // What a move changes besides the pieces and keys, into and out of an undo entry or a
    // CountingUndo.
    template <class Saved>
    void SaveState(Saved& saved) const;
    template <class Saved>
    void RestoreState(const Saved& saved);
    // Saves what a move or null move changes; the move word is 0 for a null move.
    void PushUndo(Move m);
};

// Pieces of colour a attacking s, slider lines tested against occ.
Bitboard Attackers(const Position& pos, int s, int a, Bitboard occ);

// How often the position has stood since the last capture or pawn move, itself included; 0 when a
// null move lies in between.
int CountRepetitions(const Position& pos);

// Makes a move on the game's position; a game longer than the undo stack forgets its oldest moves.
void MakeGameMove(Position& pos, Move m);

// Whether the text up to its first blank is a FEN placement: 8 ranks of 8 squares in FEN letters.
bool IsPlacementText(const char* text);

// The FEN of Chess960 start position n (0-959) in the standard numbering; 518 is START_FEN.
char* Chess960StartFen(int n, char* buf);

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A position the engine can search and play on: one king per side, the side not to move not in
// check, no pawn on the first or last rank.
bool IsPlayablePosition(const Position& pos);

// Whether a FEN text reads as it is written: a placement (IsPlacementText), then, as far as they are
// given, the side to move (w or b), castling rights (letters of KQkq or of files, or -) and an
// en-passant square on the third or sixth rank (or -). The counters are read as SetFEN reads them.
bool IsFenText(const char* text);

// Sets the position from a FEN that reads as written and gives a playable position; any other text
// leaves the position as it was and gives false.
bool SetPlayableFEN(Position& pos, const char* text, bool chess960);
