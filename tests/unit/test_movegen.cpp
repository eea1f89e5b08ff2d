/*
 * Checks the move generators by comparing the text of their move lists with expected strings, and
 * the leaf counts built on them with known totals. ListText and MovesOf turn a generated list into
 * text without sorting it, so a change in generation order fails these tests even when the set of
 * moves is right. The perft tests walk whole trees through CountLeaves, and some ask for
 * near-identical positions in turn so that counts kept from one would show up as wrong answers for
 * the next. Chess960 positions are set up by calling SetFEN with true as its second argument, on a
 * static Position that is reused from case to case.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "chess_fixture.h"
#include "tools/perft.h"

namespace {

// Writes a space after each move and another before the dashes, so two spaces stand before "--
// total"; the expected text has to match that spacing exactly.
std::string ListText(const Position& pos)
{
    MoveList list;
    GenAllMoves(pos, list);
    std::string text;
    char buf[8];
    for (int i = 0; i < list.Size(); i++)
        text += std::string(MoveToText(list.Move(i), buf)) + " ";
    return text + " -- total " + std::to_string(list.Size()) + " moves";
}

// Takes the generator as a parameter so that full generation, captures, checks and evasions share
// one comparison. The space goes before each move but the first, so an empty list gives "" and the
// expected strings carry no trailing space.
std::string MovesOf(void (*gen)(const Position&, MoveList&), const Position& pos)
{
    MoveList list;
    gen(pos, list);
    std::string text;
    char buf[8];
    for (int i = 0; i < list.Size(); i++)
        text += std::string(i ? " " : "") + MoveToText(list.Move(i), buf);
    return text;
}

// The "list" text, generation order included, as an independent implementation wrote it.
TEST(MoveGen, Conformance) { CheckConformance("movegen.txt", ListText); }

// Pins the order itself: pawns before knights, each from the h-file towards the a-file, and a
// pawn's single step before its double step.
TEST(MoveGen, StartPositionOrder)
{
    Position& pos = FreshPosition();
    EXPECT_EQ(MovesOf(GenAllMoves, pos),
        "h2h3 h2h4 g2g3 g2g4 f2f3 f2f4 e2e3 e2e4 d2d3 d2d4 c2c3 c2c4 b2b3 b2b4 "
        "a2a3 a2a4 g1h3 g1f3 b1c3 b1a3");
}

// One row of the table below: gen is run on the position from fen, and its output must equal moves
// in content and in order; name only labels a failure.
struct GenCase {
    const char* name;
    const char* fen;
    void (*gen)(const Position&, MoveList&);
    const char* moves;
};

TEST(MoveGen, Cases)
{
    // Some rows come in pairs that differ by one piece. With the rook on a5, d5c6 would take both
    // pawns off the fifth rank and expose the king on f5, so it must be missing; without the rook
    // the same capture must appear, right after d5d6.
    const GenCase cases[] = {
        {"pinned knight has no moves", "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", GenAllMoves, "e1f1 e1d1 e1f2 e1d2"},
        {"pinned rook moves along its file and takes the pinner", "4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", GenAllMoves,
            "e2e3 e2e4 e2e5 e2e6 e2e7 e1f1 e1d1 e1f2 e1d2"},
        {"en passant that opens the rank is refused", "8/8/8/r1pP1K2/8/8/8/7k w - c6 0 2", GenAllMoves,
            "d5d6 f5g4 f5f4 f5e4 f5g5 f5e5 f5g6 f5f6 f5e6"},
        {"en passant without the rook", "8/8/8/2pP1K2/8/8/8/7k w - c6 0 2", GenAllMoves,
            "d5d6 d5c6 f5g4 f5f4 f5e4 f5g5 f5e5 f5g6 f5f6 f5e6"},
        {"en passant that opens a diagonal through the captured pawn", "8/5b2/8/3pP3/8/1K6/8/7k w - d6 0 2",
            GenAllMoves, "e5e6 b3c2 b3b2 b3a2 b3c3 b3a3 b3b4 b3a4"},
        {"double check leaves only king moves", "4k3/8/8/8/8/5n2/8/r3K3 w - - 0 1", GenAllMoves, "e1f2 e1e2"},
        {"a king checked along a file cannot step back on it", "4r2k/8/8/8/8/8/8/4K3 w - - 0 1", GenAllMoves,
            "e1f1 e1d1 e1f2 e1d2"},
        {"evasions by block, capture and king", "4k3/8/8/R3r3/8/3B4/8/4K1N1 w - - 0 1", GenAllMoves,
            "g1e2 d3e2 d3e4 a5e5 e1f1 e1d1 e1f2 e1d2"},
        {"king takes an undefended checker", "4k3/8/8/8/8/8/3q4/R3K1N1 w - - 0 1", GenEvasions, "e1f1 e1d2"},
        {"castling through an attacked square is refused", "r3k2r/8/8/8/8/5b2/8/R3K2R w KQkq - 0 1", GenAllMoves,
            "h1g1 h1f1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 a1d1 a1c1 a1b1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 "
            "e1f1 e1f2 e1d2 e1g1"},
        {"long castling with b1 attacked is legal", "4k3/8/8/8/8/8/1r6/R3K3 w Q - 0 1", GenAllMoves,
            "a1d1 a1c1 a1b1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 e1f1 e1d1 e1c1"},
        {"castling needs empty squares", "4k3/8/8/8/8/8/8/RN2K1NR w KQ - 0 1", GenAllMoves,
            "g1e2 g1h3 g1f3 b1d2 b1c3 b1a3 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 "
            "e1f1 e1d1 e1f2 e1e2 e1d2"},
        {"captures include the four promotion pushes", "3qk3/2P5/8/8/8/8/8/4K3 w - - 0 1", GenCaptures,
            "c7c8q c7c8r c7c8b c7c8n c7d8q c7d8r c7d8b c7d8n"},
        {"king captures only undefended pieces", "4k3/8/8/8/8/2p5/3n1n2/4K3 w - - 0 1", GenCaptures, "e1f2"},
        {"queen checks from each square once, no pawn checks", "4k3/8/8/8/8/8/3P4/3QK3 w - - 0 1", GenChecks,
            "d1e2 d1a4 d1h5"},
        {"no knight check in reach", "4k3/8/8/4N3/8/8/8/4K3 w - - 0 1", GenChecks, ""},
        {"knight checks from two squares", "4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", GenChecks, "e4f6 e4d6"},
        {"pawn on its last rank has no push", "P3k3/8/8/8/8/8/8/4K2p w - - 0 1", GenAllMoves,
            "e1f1 e1d1 e1f2 e1e2 e1d2"},
    };
    for (const GenCase& c : cases) {
        Position& pos = FreshPosition(c.fen);
        EXPECT_EQ(MovesOf(c.gen, pos), c.moves) << c.name << ": " << c.fen;
    }
}

// Positions set up by hand can have more moves than a list holds: generation stops short of the
// end, and the counting used by perft agrees with the list.
TEST(MoveGen, CrowdedPositionsStayInTheList)
{
    // The last position is not crowded: the pawn on d4 checks the king on c5, and e4d3 en passant
    // removes the checker. It makes the list and the count agree on that evasion too.
    const char* fens[] = {
        "K2QQQQ1/1Q5Q/Q6Q/2Q2Q1Q/Q4Q1Q/Q1Q5/Q5Q1/3QQ1Qk w - - 0 1",  // above 228 moves
        "QQQQQQQQ/8/QQQQQQQQ/8/QQQQQQQQ/8/8/K6k w - - 0 1",
        "rnbqkbnr/PPPPPPPP/8/8/8/8/pppppppp/RNBQKBNR w KQkq - 0 1",
        "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
    };
    for (const char* fen : fens) {
        Position& pos = FreshPosition(fen);
        MoveList list;
        GenAllMoves(pos, list);
        EXPECT_LE(list.Size(), 256) << fen;
        // Where generation stops early, the count has to stop at the same number; one that went on
        // past the end of the list would fail here.
        EXPECT_EQ(CountLegalMoves(pos), list.Size()) << fen;
    }
}

struct PerftCase {
    const char* fen;
    // counts[i] is the number of leaves at depth i + 1. Rows may differ in length: the start
    // position goes to depth 6, the second position to depth 5.
    std::vector<uint64_t> counts;
};

const PerftCase perftCases[] = {
    {START_FEN, {20, 400, 8902, 197281, 4865609, 119060324}},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", {48, 2039, 97862, 4085603, 193690690}},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {14, 191, 2812, 43238, 674624, 11030083}},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", {6, 264, 9467, 422333, 15833292}},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", {44, 1486, 62379, 2103487, 89941194}},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", {46, 2079, 89890, 3894594, 164075551}},
};

// Runs one side of a split by expected size: totals above limit when above is true, the others
// when it is false. Two calls with the same limit and opposite flags therefore cover each total
// exactly once.
void CheckPerft(uint64_t limit, bool above)
{
    for (const PerftCase& c : perftCases) {
        Position& pos = FreshPosition(c.fen);
        for (size_t d = 0; d < c.counts.size(); d++) {
            // A total equal to the limit counts as not above it. With 3000000, the start
            // position's 197281 (depth 4) belongs to the quick run and its 4865609 (depth 5) to
            // the slow one.
            if ((c.counts[d] > limit) != above)
                continue;
            EXPECT_EQ(CountLeaves(pos, int(d + 1)), c.counts[d]) << c.fen << " depth " << d + 1;
        }
        EXPECT_EQ(FenOf(pos), FenOf(FreshPosition(c.fen)));
    }
}

TEST(Perft, KnownTotals) { CheckPerft(3000000, false); }

TEST(SlowPerft, DeepTotals) { CheckPerft(3000000, true); }

// Counts are kept by position and depth: positions that differ only in castling rights or in the
// en-passant square have counts of their own, asked for in turn.
TEST(Perft, TableKeepsRightsAndEnPassantApart)
{
    // The two leading zeros only fill the places of depths 1 and 2, which the loop below doesn't
    // ask for.
    const PerftCase cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {0, 0, 13744, 314346}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", {0, 0, 11522, 261282}},
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", {0, 0, 25743, 750449}},
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3", {0, 0, 24743, 721357}},
    };
    // Depth is the outer loop, so the positions of a pair are counted back to back at the same
    // depth. A table blind to castling rights would answer 13744 again where 11522 is due.
    for (int depth : {3, 4})
        for (const PerftCase& c : cases)
            EXPECT_EQ(CountLeaves(FreshPosition(c.fen), depth), c.counts[depth - 1]) << c.fen << " depth " << depth;
}

// Mate and stalemate have no moves; a depth-0 count is the position itself.
TEST(Perft, NoMoves)
{
    // Mate: the queen on g7 is guarded by its king.
    EXPECT_EQ(CountLeaves(FreshPosition("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"), 1), 0u);
    // Stalemate: the queen on f7 covers g8, g7 and h7 without giving check. Asking for depth 2
    // shows that a line ending early adds no leaf.
    EXPECT_EQ(CountLeaves(FreshPosition("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"), 2), 0u);
    EXPECT_EQ(CountLeaves(FreshPosition(), 0), 1u);
}

}  // namespace

namespace {

// The Chess960 castling moves of a position set up for Chess960, and the FEN after each.
std::string Castles960(const char* fen)
{
    EnsureChessTables();
    static Position pos;
    pos.SetFEN(fen, true);
    MoveList list;
    GenAllMoves(pos, list);
    std::string text;
    char buf[8];
    for (int i = 0; i < list.Size(); i++) {
        const Move m = list.Move(i);
        // Ordinary moves are left out, so an empty result means that no Chess960 castling was
        // generated.
        if (!IsCastle960(m))
            continue;
        // The move is made only to read the FEN after it, and must be taken back before the next
        // one, since the list belongs to the position before the move.
        pos.MakeMove(m);
        text += std::string(text.empty() ? "" : ", ") + MoveToText(m, buf) + " " + FenOf(pos);
        pos.UnmakeMove();
    }
    return text;
}

}  // namespace

TEST(MoveGen, Chess960Castling)
{
    // The move text names the rook's square, not the king's target: "d1c1" puts the king on c1 and
    // the rook on d1. The FEN after it shows both landing squares and the lost rights. Where both
    // wings are possible, the short side comes first.
    const struct {
        const char* name;
        const char* fen;
        const char* castles;
    } cases[] = {
        {"king and rook swap places", "4k3/8/8/8/8/8/8/2RK4 w C - 0 1", "d1c1 4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
        {"king already on its target", "4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1 4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
        {"rook on the king's target", "4k3/8/8/8/8/8/8/4K1R1 w G - 0 1", "e1g1 4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
        {"both wings, Black", "1r2k1r1/8/8/8/8/8/8/4K3 b bg - 0 1",
            "e8g8 1r3rk1/8/8/8/8/8/8/4K3 w - - 1 2, e8b8 2kr2r1/8/8/8/8/8/8/4K3 w - - 1 2"},
        {"a square the king crosses is attacked", "k3r3/8/8/8/8/8/8/1K5R w H - 0 1", ""},
        {"the same without the attacker", "k7/8/8/8/8/8/8/1K5R w H - 0 1", "b1h1 k7/8/8/8/8/8/8/5RK1 b - - 1 1"},
        // The rook screens its king's target from the rook behind it.
        {"attacked once the rook has left", "4k3/8/8/8/8/8/8/rRK5 w B - 0 1", ""},
        {"the rook's target taken", "4k3/8/8/8/8/8/8/RK1N4 w A - 0 1", ""},
        {"a piece on the rook's path only", "4k3/8/8/8/8/8/8/RN4K1 w A - 0 1", ""},
        // The rook's own square may be attacked.
        {"the rook attacked", "1r2kr2/8/8/8/8/8/8/1R2K3 w B - 0 1", "e1b1 1r2kr2/8/8/8/8/8/8/2KR4 b - - 1 1"},
        {"no castling out of check", "4k3/8/8/8/8/8/8/r5KR w H - 0 1", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Castles960(c.fen), c.castles) << c.name;
}

// The same board and rights with the right held by another rook, counted one after the other: the
// counts kept from the first tree must not answer for the second (stockfish's counts).
TEST(Perft, Chess960RightsByRookKeptApart)
{
    EnsureChessTables();
    static Position pos;
    // The rook on f1 stands in the way of castling with the h1 rook but not of castling with
    // itself, so the totals differ. The first position comes again at the end to show that the
    // second one's counts don't answer for it either.
    const struct {
        const char* fen;
        uint64_t count;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/2K2R1R w H - 0 1", 283814},
        {"4k3/8/8/8/8/8/8/2K2R1R w F - 0 1", 293095},
        {"4k3/8/8/8/8/8/8/2K2R1R w H - 0 1", 283814},
    };
    for (const auto& c : cases) {
        pos.SetFEN(c.fen, true);
        EXPECT_EQ(CountLeaves(pos, 5), c.count) << c.fen;
    }
}

// Every start position to depth 4 and positions from random games, as Debian's stockfish counts them
// (tests/clients/chess960_perft.sh makes the file); the builds with assertions take every tenth.
TEST(Perft, Chess960AgainstStockfish)
{
    EnsureChessTables();
    std::ifstream in(std::string(QUELM_TEST_DATA) + "/chess960/perft.txt");
    std::string line;
    static Position pos;
    int n = 0, checked = 0;
    while (std::getline(in, line)) {
#ifdef QUELM_ASSERTS
        // The increment sits inside the test so that skipped lines are counted too, and the check
        // on n below holds in both builds.
        if (n++ % 10 != 0)
            continue;
#else
        n++;
#endif
        // A line reads "FEN;depth;count". If there is no semicolon at all, a + 1 wraps to 0 and
        // the second search fails as well, so checking b alone covers both missing separators.
        const size_t a = line.find(';'), b = line.find(';', a + 1);
        ASSERT_NE(b, std::string::npos) << line;
        pos.SetFEN(line.substr(0, a).c_str(), true);
        EXPECT_EQ(CountLeaves(pos, std::stoi(line.substr(a + 1, b - a - 1))), std::stoull(line.substr(b + 1))) << line;
        checked++;
    }
    // Guards against a missing or shortened file: if it can't be opened, the loop never runs and n
    // stays 0.
    EXPECT_EQ(n, 1060);
    // Taking every tenth of 1060 lines, from the first, leaves 106, so the bound holds for the
    // thinned run as well.
    EXPECT_GT(checked, 100);
}
