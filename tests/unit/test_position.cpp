#include <gtest/gtest.h>

#include <set>

#include "chess_fixture.h"

namespace {

// The whole state, the undo stack by its height alone.
void ExpectSameState(const Position& a, const Position& b)
{
    EXPECT_EQ(StateDifferences(a, b), "");
    EXPECT_EQ(a.UndoCount(), b.UndoCount());
}

// The incremental fields agree with a position set from scratch from the same FEN.
void ExpectConsistent(const Position& pos)
{
    static Position fresh;
    fresh.SetFEN(FenOf(pos).c_str(), pos.Chess960());
    bool board = true, bits = true, counts = true;
    for (int sq = 0; sq < 64; sq++)
        board = board && pos.Board(sq) == fresh.Board(sq);
    for (int code = 0; code < 14; code++) {
        bits = bits && pos.Bits(code) == fresh.Bits(code);
        counts = counts && pos.Count(code) == fresh.Count(code);
    }
    EXPECT_TRUE(board) << FenOf(pos);
    EXPECT_TRUE(bits) << FenOf(pos);
    EXPECT_TRUE(counts) << FenOf(pos);
    EXPECT_EQ(pos.Hash(), fresh.Hash());
    EXPECT_EQ(pos.PawnHash(), fresh.PawnHash());
    EXPECT_EQ(pos.Material(WHITE), fresh.Material(WHITE));
    EXPECT_EQ(pos.Material(BLACK), fresh.Material(BLACK));
    EXPECT_EQ(pos.Checkers(), fresh.Checkers()) << FenOf(pos);
    EXPECT_EQ(pos.King(pos.Side()), fresh.King(pos.Side()));
    EXPECT_EQ(pos.Castlings() & 0x0F, fresh.Castlings() & 0x0F) << FenOf(pos);
    EXPECT_EQ(pos.CastleKey(pos.Castlings() & 0x0F), fresh.CastleKey(fresh.Castlings() & 0x0F)) << FenOf(pos);
}

TEST(Keys, DrawnInFixedOrder)
{
    EnsureChessTables();
    EXPECT_EQ(ZobristKey[A8][0], 0xcf248ba230d54445ULL);
    EXPECT_EQ(ZobristKey[A8][WPAWN], 0x743cf005fc3a3e47ULL);
    EXPECT_EQ(ZobristPawnKey[A8][WPAWN], 0x173b66fau);
    EXPECT_EQ(ZobristPawnKey[A8][BPAWN], 0x2e365530u);
    EXPECT_EQ(ZobristPawnKey[A8][WKNIGHT], 0u);
    EXPECT_EQ(ZobristKey[H1][BKING], 0xa12200b818656a2aULL);
    EXPECT_EQ(ZobristSideKey, 0xf108cc16d095c645ULL);
}

TEST(Keys, StartPositionAndFirstMove)
{
    Position& pos = FreshPosition();
    EXPECT_EQ(pos.Hash(), 0x1481cabc1e0b57a8ULL);
    EXPECT_EQ(pos.PawnHash(), 0x2d9427c0u);
    ASSERT_TRUE(PlayMoves(pos, {"e2e4"}));
    EXPECT_EQ(pos.Hash(), 0x270ef058a119d56dULL);
    EXPECT_EQ(pos.PawnHash(), 0xaf853840u);
    EXPECT_EQ(pos.Key(), 0x270ef058a119d56dULL ^ 15 ^ 44);
}

// Hash, pawn key and position key after real play, as an independent implementation computed them.
TEST(Keys, Conformance)
{
    CheckConformance("keys.txt", [](const Position& pos) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%016llx %08x %016llx", (unsigned long long)pos.Hash(), pos.PawnHash(),
            (unsigned long long)pos.Key());
        return std::string(buf);
    });
}

struct FenCase {
    const char* fen;
    const char* written;  // what FEN writes back
    int side, castlings, ep, fifty, ply;
};

TEST(SetFEN, FieldsAndLeniencies)
{
    const FenCase cases[] = {
        {START_FEN, START_FEN, WHITE, 15, NF, 0, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", WHITE,
            0, NF, 0, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 3 10",
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 3 10", BLACK, 15, NF, 3, 19},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0",
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", WHITE, 15, NF, 0, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - -5 0",
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", BLACK, 15, NF, 0, 0},
        // A side field that is neither w nor b ends the reading.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 3 10",
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", WHITE, 0, NF, 0, 0},
        {"4k/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, 0, NF, 0, 0},
        {"  8/8/8/8/8/8/8/8   b   -   -  0  1", "8/8/8/8/8/8/8/8 b - - 0 1", BLACK, 0, NF, 0, 1},
        {"88/8/8/8/8/8/8 w - - 0 1", "8/8/8/8/8/8/8/8 w - - 0 1", WHITE, 0, NF, 0, 0},
        // Castling letters anywhere in the field; rights without king and rook at home are dropped.
        {"r3k2r/8/8/8/8/8/8/R3K2R w qxKkQ - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", WHITE, 15, NF, 0, 0},
        {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", "r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1", WHITE, 5 ^ 4 ^ 8, NF, 0, 0},
        {"4k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", "4k2r/8/8/8/8/8/8/R4K1R w k - 0 1", WHITE, 4, NF, 0, 0},
        // En passant: only a square a double step can have left.
        {"rnbqkbnr/pppp1ppp/8/8/4p3/8/PPPPPPPP/RNBQKBNR b KQkq e3 0 1",
            "rnbqkbnr/pppp1ppp/8/8/4p3/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", BLACK, 15, NF, 0, 1},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
            "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", BLACK, 15, E3, 0, 1},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1",
            "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1", WHITE, 15, NF, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - e9 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, 0, NF, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - i3 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, 0, NF, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - e 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, 0, NF, 0, 0},
    };
    for (const FenCase& c : cases) {
        Position& pos = FreshPosition(c.fen);
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(FenOf(pos), c.written);
        EXPECT_EQ(pos.Side(), c.side);
        EXPECT_EQ(pos.Castlings(), c.castlings);
        EXPECT_EQ(pos.Ep(), c.ep);
        EXPECT_EQ(pos.Fifty(), c.fifty);
        EXPECT_EQ(pos.Ply(), c.ply);
        EXPECT_EQ(pos.UndoCount(), 0);
    }
}

// X-FEN (KQkq for the outermost rook of a wing, a file where another rook stands farther out) and
// Shredder-FEN (files only) read the same; FEN writes X-FEN, which reads back to the same position.
TEST(SetFEN, Chess960CastlingFields)
{
    const struct {
        const char* fen;
        const char* written;
        int castlings;
        uint8_t rooks[4];
    } cases[] = {
        {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1",
            "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", 15, {H1, F1, H8, F8}},
        {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1",
            "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", 15, {H1, F1, H8, F8}},
        // Two rooks on one wing: K is the outer one, a file letter the inner one.
        {"k7/8/8/8/8/8/8/2K2R1R w K - 0 1", "k7/8/8/8/8/8/8/2K2R1R w K - 0 1", 1, {H1, A1, H8, A8}},
        {"k7/8/8/8/8/8/8/2K2R1R w F - 0 1", "k7/8/8/8/8/8/8/2K2R1R w F - 0 1", 1, {F1, A1, H8, A8}},
        {"rr2k3/8/8/8/8/8/8/4K3 w b - 0 1", "rr2k3/8/8/8/8/8/8/4K3 w b - 0 1", 8, {H1, A1, H8, B8}},
        {"rr2k3/8/8/8/8/8/8/4K3 w q - 0 1", "rr2k3/8/8/8/8/8/8/4K3 w q - 0 1", 8, {H1, A1, H8, A8}},
        // No rook there, a rook of the other colour, the king's own file, the king off its first
        // rank: the right is dropped.
        {"4k3/8/8/8/8/8/8/1K1r3R w KQCB - 0 1", "4k3/8/8/8/8/8/8/1K1r3R w K - 0 1", 1, {H1, A1, H8, A8}},
        {"4k3/8/8/8/8/8/R7/4K2R w KQE - 0 1", "4k3/8/8/8/8/8/R7/4K2R w K - 0 1", 1, {H1, A1, H8, A8}},
        {"r6r/4k3/8/8/8/8/8/4K3 w kqah - 0 1", "r6r/4k3/8/8/8/8/8/4K3 w - - 0 1", 0, {H1, A1, H8, A8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        EnsureChessTables();
        static Position pos, again;
        pos.SetFEN(c.fen, true);
        EXPECT_EQ(FenOf(pos), c.written);
        EXPECT_EQ(pos.Castlings(), c.castlings);
        for (int i = 0; i < 4; i++) {
            if (c.castlings & (1 << i)) {
                EXPECT_EQ(pos.CastleRook(i), c.rooks[i]) << i;
            }
        }
        again.SetFEN(FenOf(pos).c_str(), true);
        EXPECT_EQ(again.Key(), pos.Key());
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(again.CastleRook(i), pos.CastleRook(i)) << i;
    }
}

// Rights with rooks on the corners keep today's keys; another rook file makes another key.
TEST(Keys, Chess960CastlingByRookFile)
{
    EnsureChessTables();
    static Position standard, chess960;
    standard.SetFEN(START_FEN);
    chess960.SetFEN(START_FEN, true);
    EXPECT_EQ(chess960.Key(), standard.Key());
    EXPECT_EQ(chess960.PawnHash(), standard.PawnHash());
    static Position outer, inner;
    outer.SetFEN("k7/8/8/8/8/8/8/2K2R1R w K - 0 1", true);
    inner.SetFEN("k7/8/8/8/8/8/8/2K2R1R w F - 0 1", true);
    EXPECT_EQ(outer.Hash(), inner.Hash());
    EXPECT_NE(outer.Key(), inner.Key());
    standard.SetFEN("k7/8/8/8/8/8/8/2K2R1R w K - 0 1");
    EXPECT_EQ(outer.Key(), standard.Key() ^ CASTLE_WHITE_SHORT);
}

// A right goes when its king or its own rook moves, or the rook is taken; another rook of the wing
// moving keeps it, and X-FEN then names the rook left by the wing's letter.
TEST(MakeMove, Chess960RightsLost)
{
    const struct {
        const char* fen;
        const char* move;
        const char* after;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/1R2K1R1 w BG - 0 1", "e1f1", "4k3/8/8/8/8/8/8/1R3KR1 b - - 1 1"},
        {"4k3/8/8/8/8/8/8/1R2K1R1 w BG - 0 1", "g1g2", "4k3/8/8/8/8/8/6R1/1R2K3 b Q - 1 1"},
        {"4k1r1/8/8/8/8/8/8/1R2K1R1 b BG - 0 1", "g8g1", "4k3/8/8/8/8/8/8/1R2K1r1 w Q - 0 2"},
        {"1r2k1r1/8/8/8/8/8/8/1R2K3 w Bbg - 0 1", "b1b8", "1R2k1r1/8/8/8/8/8/8/4K3 b k - 0 1"},
        {"4k3/8/8/8/8/8/8/2K2R1R w F - 0 1", "h1h2", "4k3/8/8/8/8/8/7R/2K2R2 b K - 1 1"},
        {"4k3/8/8/8/8/8/8/2K2R1R w F - 0 1", "f1f2", "4k3/8/8/8/8/8/5R2/2K4R b - - 1 1"},
    };
    EnsureChessTables();
    static Position pos;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        pos.SetFEN(c.fen, true);
        const std::string before = FenOf(pos);
        ASSERT_TRUE(PlayMoves(pos, {c.move}));
        EXPECT_EQ(FenOf(pos), c.after);
        ExpectConsistent(pos);
        pos.UnmakeMove();
        EXPECT_EQ(FenOf(pos), before);
    }
}

// The standard numbering: 518 is the usual start, 0 and 959 the ends; every number gives another
// set-up with the bishops on both colours and the king between the rooks.
TEST(Position, Chess960StartPositions)
{
    char fen[128];
    EXPECT_STREQ(Chess960StartFen(518, fen), START_FEN);
    EXPECT_STREQ(Chess960StartFen(0, fen), "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1");
    EXPECT_STREQ(Chess960StartFen(959, fen), "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1");
    std::set<std::string> seen;
    for (int n = 0; n < 960; n++) {
        const std::string rank = std::string(Chess960StartFen(n, fen)).substr(35, 8);
        seen.insert(rank);
        const size_t b1 = rank.find('B'), b2 = rank.rfind('B'), k = rank.find('K');
        EXPECT_EQ((b1 + b2) % 2, 1u) << n;
        EXPECT_TRUE(rank.find('R') < k && rank.rfind('R') > k) << n;
    }
    EXPECT_EQ(seen.size(), 960u);
}

TEST(SetFEN, EmptyBoardAndShortText)
{
    Position& pos = FreshPosition("8/8/8/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(pos.Occupied(), 0u);
    EXPECT_EQ(pos.King(WHITE), A8);
    EXPECT_EQ(pos.King(BLACK), A8);
    EXPECT_EQ(pos.Hash(), ZobristSideKey);
    EXPECT_EQ(pos.Checkers(), 0u);

    pos.SetInitial();
    ASSERT_TRUE(PlayMoves(pos, {"e4"}));
    EXPECT_FALSE(pos.SetFEN("8/8w"));
    EXPECT_EQ(pos.UndoCount(), 1);
    EXPECT_EQ(pos.Ep(), E3);

    EXPECT_TRUE(pos.SetFEN("      "));
    EXPECT_EQ(pos.Occupied(), 0u);
}

TEST(SetFEN, CheckersAndMaterial)
{
    Position& pos = FreshPosition("4k3/8/8/8/1b6/8/8/4K2R w K - 0 1");
    EXPECT_EQ(pos.Checkers(), SquareMask[B4]);
    EXPECT_EQ(pos.Material(WHITE), 600);
    EXPECT_EQ(pos.Material(BLACK), 405);
    EXPECT_EQ(pos.Count(BBISHOP), 1);
    EXPECT_EQ(pos.King(BLACK), E8);
}

// Attackers against a walk along the rays, with occupancies that leave pieces out, as the exchange
// evaluation has them: a slider counts when nothing of the occupancy stands between, itself in it or not.
TEST(Attackers, AgreeWithRayWalk)
{
    EnsureChessTables();
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "1k1r3q/1ppn3p/p4b2/4p3/8/P2N2P1/1PP1R1BP/2K1Q3 w - - 0 1",
        "Q5nr/2rk1ppp/2n1p3/1B1pPbNN/2pP3q/2P4P/PP3PP1/R4RK1 w - - 1 19",
    };
    SetRandomSeed(11);
    for (const char* fen : fens) {
        Position& pos = FreshPosition(fen);
        for (int trial = 0; trial < 50; trial++) {
            const Bitboard occ = pos.Occupied() & (Bitboard(Rand64()) | Bitboard(Rand64()));
            for (int s = 0; s < 64; s++)
                for (int a : {WHITE, BLACK}) {
                    Bitboard expected = (PawnAttacks[s][a ^ 1] & pos.Bits(PAWN | a)) |
                        (KnightAttacks[s] & pos.Bits(KNIGHT | a)) | (KingAttacks[s] & pos.Bits(KING | a));
                    for (int t = 0; t < 64; t++) {
                        const int code = pos.Board(t);
                        const bool diagonal = (Direction[s][t] & 1) != 0, straight = Direction[s][t] < 8 && !diagonal;
                        if (code == (QUEEN | a) || (diagonal && code == (BISHOP | a)) ||
                            (straight && code == (ROOK | a)))
                            if (Direction[s][t] < 8 && !(Between[s][t] & occ))
                                expected |= SquareMask[t];
                    }
                    ASSERT_EQ(Attackers(pos, s, a, occ), expected) << fen << " square " << s << " colour " << a;
                }
        }
    }
}

TEST(MakeMove, RestoresEveryField)
{
    // Quiet, double step, capture, en passant, both castles, promotions with and without capture.
    const struct {
        const char* fen;
        const char* move;
    } cases[] = {
        {START_FEN, "e2e4"},
        {START_FEN, "g1f3"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1h8"},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6"},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8n"},
        {"r3k3/1P6/8/8/8/8/8/4K3 w q - 0 1", "b7a8q"},
        {"4k3/8/8/8/8/8/1p6/R3K3 b Q - 0 1", "b2a1r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        Position& pos = FreshPosition(c.fen);
        static Position before;
        before = pos;
        Move m = TextToMove(c.move, pos);
        ASSERT_NE(m, 0u);
        pos.MakeMove(m);
        ExpectConsistent(pos);
        EXPECT_EQ(pos.UndoCount(), 1);
        pos.UnmakeMove();
        ExpectSameState(pos, before);
    }
}

TEST(MakeMove, CountersCastlingAndChecks)
{
    Position& pos = FreshPosition();
    ASSERT_TRUE(PlayMoves(pos, {"e2e4"}));
    EXPECT_EQ(pos.Ep(), E3);
    EXPECT_EQ(pos.Fifty(), 0);
    EXPECT_EQ(pos.Ply(), 1);
    EXPECT_EQ(pos.Side(), BLACK);
    ASSERT_TRUE(PlayMoves(pos, {"g8f6", "g1f3"}));
    EXPECT_EQ(pos.Fifty(), 2);
    EXPECT_EQ(pos.Ep(), NF);

    pos.SetFEN("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    pos.MakeMove(MOVE_WHITE_SHORT);
    EXPECT_EQ(pos.Board(F1), WROOK);
    EXPECT_EQ(pos.Board(H1), NOPIECE);
    EXPECT_EQ(pos.Castlings(), CASTLED_WHITE_SHORT | CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG);
    pos.UnmakeMove();
    ASSERT_TRUE(PlayMoves(pos, {"h1h8"}));
    EXPECT_EQ(pos.Castlings(), CASTLE_WHITE_LONG | CASTLE_BLACK_LONG);
    EXPECT_EQ(pos.Checkers(), SquareMask[H8]);
    pos.UnmakeMove();
    ASSERT_TRUE(PlayMoves(pos, {"a1b1"}));
    EXPECT_EQ(pos.Castlings(), CASTLE_WHITE_SHORT | CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG);

    // Promotion to a knight with check: material 400 - 100, counts move by one.
    pos.SetFEN("8/1P1k4/8/8/8/8/8/4K3 w - - 0 1");
    ASSERT_TRUE(PlayMoves(pos, {"b7b8n"}));
    EXPECT_EQ(pos.Checkers(), SquareMask[B8]);
    EXPECT_EQ(pos.Material(WHITE), 400);
    EXPECT_EQ(pos.Count(WPAWN), 0);
    EXPECT_EQ(pos.Count(WKNIGHT), 1);

    // En passant that uncovers a rook on the rank: the rook is a checker.
    pos.SetFEN("8/8/8/R2pP2k/8/8/8/4K3 w - d6 0 1");
    ASSERT_TRUE(PlayMoves(pos, {"e5d6"}));
    EXPECT_EQ(pos.Board(D5), NOPIECE);
    EXPECT_EQ(pos.Checkers(), SquareMask[A5]);

    // Discovered check by a bishop behind a knight, and a double check.
    pos.SetFEN("7k/8/8/4N3/8/8/1B6/K7 w - - 0 1");
    ASSERT_TRUE(PlayMoves(pos, {"e5c6"}));
    EXPECT_EQ(pos.Checkers(), SquareMask[B2]);
    pos.SetFEN("7k/8/8/4N3/8/8/1B6/K7 w - - 0 1");
    ASSERT_TRUE(PlayMoves(pos, {"e5f7"}));
    EXPECT_EQ(pos.Checkers(), SquareMask[B2] | SquareMask[F7]);
}

TEST(MakeMove, NullMoveAndEmptyStack)
{
    Position& pos = FreshPosition();
    ASSERT_TRUE(PlayMoves(pos, {"e2e4"}));
    static Position before;
    before = pos;
    pos.MakeNullMove();
    EXPECT_EQ(pos.Ep(), NF);
    EXPECT_EQ(pos.Side(), WHITE);
    EXPECT_NE(pos.Hash(), before.Hash());
    pos.UnmakeNullMove();
    ExpectSameState(pos, before);

    pos.SetInitial();
    before = pos;
    pos.UnmakeMove();
    pos.UnmakeNullMove();
    ExpectSameState(pos, before);
}

// Random games keep every incremental field equal to a fresh set-up, and unmake restores all.
TEST(MakeMove, RandomGamesStayConsistent)
{
    EnsureChessTables();
    static Position pos, start;
    SetRandomSeed(7);
    char fen[128];
    for (int game = 0; game < 120; game++) {
        // Then Chess960 games, whose FEN names rooks off the corners by their files.
        if (game < 60)
            pos.SetInitial();
        else
            pos.SetFEN(Chess960StartFen(int(Rand32() % 960), fen), true);
        start = pos;
        int plies = 0;
        for (; plies < 200; plies++) {
            MoveList list;
            GenAllMoves(pos, list);
            if (list.Size() == 0)
                break;
            pos.MakeMove(list.Move(Rand32() % list.Size()));
            ExpectConsistent(pos);
            if (HasFailure())
                return;
        }
        while (pos.UndoCount())
            pos.UnmakeMove();
        ExpectSameState(pos, start);
    }
}

TEST(GameMoves, LongGameForgetsOnlyTheOldestMoves)
{
    Position& pos = FreshPosition();
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 3000; i++)
        MakeGameMove(pos, TextToMove(cycle[i % 4], pos));
    EXPECT_LE(pos.UndoCount(), GAME_UNDO_LIMIT);
    EXPECT_EQ(FenOf(pos), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 3000 1501");
    pos.UnmakeMove();
    EXPECT_EQ(FenOf(pos), "rnbqkb1r/pppppppp/5n2/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 2999 1500");
}

// What the EPD runner, "load" and analysis accept as a position to search.
TEST(Position, LegalSetUp)
{
    const struct {
        const char* fen;
        bool placement;  // 8 ranks of 8 squares
        bool legal;  // one king each, the side not to move not in check
    } cases[] = {
        {START_FEN, true, true}, {"4k3/8/8/8/8/8/8/4K3 b - -", true, true},
        {"4k3/8/8/8/8/8/8/4K2 w - -", false, false},  // a rank of 7 squares
        {"4k3/8/8/8/8/8/8/4K3/8 w - -", false, false},  // 9 ranks
        {"4k3/8/8/8/8/8/4K3 w - -", false, false},  // 7 ranks
        {"4k3/8/8/8/8/8/8/4K1p2 w - -", false, false},  // 9 squares
        {"4k3/8/8/8/8/8/8/4X3 w - -", false, false}, {"4k3/8/8/8/8/8/8/8 w - -", true, false},  // no white king
        {"4k3/8/8/8/8/8/8/3KK3 w - -", true, false},  // two white kings
        {"4k3/8/8/8/8/8/8/4R1K1 b - -", true, true},  // the side to move may be in check
        {"4k3/8/8/8/8/8/8/4R1K1 w - -", true, false},
        {"4k2R/8/8/8/8/8/8/4K3 w - -", true, false},  // the side not to move in check
    };
    static Position pos;
    EnsureChessTables();
    for (const auto& c : cases) {
        EXPECT_EQ(IsPlacementText(c.fen), c.placement) << c.fen;
        if (!c.placement)
            continue;
        pos.SetFEN(c.fen);
        EXPECT_EQ(IsPlayablePosition(pos), c.legal) << c.fen;
    }
}

// What the front ends' FEN commands take. A text must read as it is written, with the fields it
// gives; what SetFEN would read past (a 9, a tenth square, a missing rank, a side x) is refused, and
// so is a readable position that cannot be played.
TEST(SetPlayableFEN, ReadableAndPlayableOnly)
{
    const struct {
        const char* fen;
        bool readable;  // IsFenText
        bool taken;  // SetPlayableFEN
    } cases[] = {
        {START_FEN, true, true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", true, true},  // placement only: White to move
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b", true, true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", true, true},  // no counters
        {"  rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR   w  KQkq  -  0  1  ", true, true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x -3", true, true},  // counters as SetFEN
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", true, true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1", true, true},  // no such step: dropped
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", true, true},  // Shredder-FEN letters
        {"r3k2r/8/8/8/8/8/8/R3K2R w qxKkQ - 0 1", false, false},  // x is no castling letter
        {"nonsense", false, false},  // what SetFEN reads as nnn5/8/8/8/8/8/8/8
        {"", false, false},  // no placement
        {"1234", false, false},  // too short for SetFEN to read
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, false},  // a shifted board
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1", false, false},  // 9 squares
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPP/RNBQKBNR w KQkq - 0 1", false, false},  // 7 squares
        {"rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, false},  // 7 ranks
        {"rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, false},  // 9 ranks
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w KQkq - 0 1", false, false},
        {"88/8/8/8/8/8/8 w - - 0 1", false, false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", false, false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR white KQkq - 0 1", false, false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e4 0 1", false, false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e 0 1", false, false},
        {"8/8/8/8/8/8/8/8 w - - 0 1", true, false},  // no kings
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", true, false},  // two white kings
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", true, false},  // no white king
        {"4k2P/8/8/8/8/8/8/4K3 b - - 0 1", true, false},  // a pawn on its last rank
        {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", true, false},  // a black pawn on its last rank
        {"4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1", true, false},  // the side not to move in check
        {"4k3/4Q3/8/8/8/8/8/4K3 b - - 0 1", true, true},  // the side to move in check
    };
    EnsureChessTables();
    static Position pos, expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(IsFenText(c.fen), c.readable);
        // A game under way: a refusal leaves it as it was, moves and all.
        pos.SetInitial();
        ASSERT_TRUE(PlayMoves(pos, {"e4"}));
        const std::string before = FenOf(pos);
        EXPECT_EQ(SetPlayableFEN(pos, c.fen, false), c.taken);
        if (c.taken) {
            expected.SetFEN(c.fen);
            EXPECT_EQ(FenOf(pos), FenOf(expected));
            EXPECT_EQ(pos.Key(), expected.Key());
            EXPECT_EQ(pos.UndoCount(), 0);
        } else {
            EXPECT_EQ(FenOf(pos), before);
            EXPECT_EQ(pos.UndoCount(), 1);
        }
    }
    // Chess960 rights by rook file are read as SetFEN reads them.
    ASSERT_TRUE(SetPlayableFEN(pos, "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w BGbg - 0 1", true));
    EXPECT_EQ(pos.Castlings(), 15);
}

}  // namespace

#ifdef QUELM_ASSERTS
// A checked build ends at a broken precondition with its text, the source file and the line.
TEST(CheckedBuildDeathTest, BrokenPreconditionsEndTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EnsureChessTables();
    Position pos;
    pos.SetInitial();
    EXPECT_DEATH(pos.PutPiece(E1, WROOK), "Assertion failed: m_board.s. == NOPIECE, file .*position.cpp, line ");
    EXPECT_DEATH(pos.RemovePiece(E4), "Assertion failed: piece != NOPIECE, file .*position.cpp, line ");
    EXPECT_DEATH(BitScan(0), "Assertion failed: b != 0, file .*bitboards.h, line ");
}
#endif
