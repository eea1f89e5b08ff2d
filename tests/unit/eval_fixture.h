#pragma once
#include <cstdlib>

#include "chess/movegen.h"
#include "chess_fixture.h"
#include "eval/pawns.h"
#include "search/hash.h"

// A pawn table as the hash sizing leaves it: zero-filled, slot 0 keyed 1; freed with the object.
struct FreshPawnTable : PawnTable {
    explicit FreshPawnTable(int32_t slots = DEFAULT_PAWN_ENTRIES)
    {
        EnsureChessTables();
        entries = static_cast<PawnEntry*>(std::calloc(size_t(slots), sizeof(PawnEntry)));
        count = slots;
        entries[0].key = 1;
    }
    ~FreshPawnTable() { std::free(entries); }
    FreshPawnTable(const FreshPawnTable&) = delete;
    FreshPawnTable& operator=(const FreshPawnTable&) = delete;
};

// Seeds for random play: the start position and positions that bring every term into reach
// (castling both ways at once, trapped bishops, passers with few pieces, lone minors, queens early).
inline const char* const mirrorSeeds[] = {
    START_FEN,
    "r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 1",
    "r3k2r/B1pq1ppB/1pn2np1/4p3/4P3/1PN2NP1/b1PQ1PPb/R3K2R w KQkq - 0 1",
    "rnbqk2r/ppp2ppp/3p1n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 0 4",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "2r3k1/1P3ppp/8/3p4/8/6P1/p4PKP/3R4 w - - 0 30",
    "8/1P3k2/8/3r4/8/5K2/6p1/8 w - - 0 50",
    "8/PP4k1/8/8/8/8/5ppp/3N2K1 b - - 0 40",
    "8/8/4k3/8/2B5/8/3PK3/8 w - - 0 60",
    "6k1/5ppp/8/8/8/8/n7/6K1 w - - 0 45",
    "4k3/pp3ppp/8/8/8/8/PP3PPP/4K2R w K - 0 20",
    "r3k3/1ppq4/8/3P4/8/8/4QPPP/6K1 b q - 0 25",
};

// Mostly random legal moves; castling is taken when offered, captures now and then, so that
// games reach castled kings, end games and lone pieces.
inline Move PickMove(const MoveList& list)
{
    for (int i = 0; i < list.Size(); i++) {
        Move m = list.Move(i);
        if (Type(MovePiece(m)) == KING && !MoveCaptured(m) &&
            (m == MOVE_WHITE_SHORT || m == MOVE_WHITE_LONG || m == MOVE_BLACK_SHORT || m == MOVE_BLACK_LONG))
            if ((Rand32() >> 16) % 2 == 0)
                return m;
    }
    if ((Rand32() >> 16) % 3 == 0) {
        int captures = 0;
        for (int i = 0; i < list.Size(); i++)
            captures += MoveCaptured(list.Move(i)) != 0;
        if (captures > 0) {
            int k = int((Rand32() >> 16) % uint32_t(captures));
            for (int i = 0; i < list.Size(); i++)
                if (MoveCaptured(list.Move(i)) && k-- == 0)
                    return list.Move(i);
        }
    }
    return list.Move(int((Rand32() >> 16) % uint32_t(list.Size())));
}

// Visits `count` positions of games played with PickMove from the seeds above, in a fixed order
// for a given generator seed (set it before). Stops early when visit returns false; returns how
// many positions were visited.
template <typename Visit> int ForEachPlayedPosition(int count, Visit&& visit)
{
    static Position pos;
    int positions = 0, game = 0;
    while (positions < count) {
        pos.SetFEN(mirrorSeeds[game % (sizeof mirrorSeeds / sizeof mirrorSeeds[0])]);
        game++;
        for (int ply = 0; ply < 240 && positions < count; ply++) {
            positions++;
            if (!visit(static_cast<const Position&>(pos)))
                return positions;
            // Bare kings and lone minors are cut short by the first step; a new game is worth more.
            if (!pos.Bits(WPAWN) && !pos.Bits(BPAWN) && pos.Material(WHITE) + pos.Material(BLACK) <= 405)
                break;
            MoveList list;
            GenAllMoves(pos, list);
            if (list.Size() == 0)
                break;
            pos.MakeMove(PickMove(list));
        }
    }
    return positions;
}
