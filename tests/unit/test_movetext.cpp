#include <gtest/gtest.h>

#include <cctype>

#include "chess_fixture.h"

namespace {

std::string Text(Move m)
{
    char buf[8];
    return m ? MoveToText(m, buf) : "0";
}

std::string San(const Position& pos, const char* move)
{
    MoveList list;
    GenAllMoves(pos, list);
    char buf[16];
    Move m = TextToMove(move, pos);
    return m ? MoveToSAN(m, list, buf) : "0";
}

// SAN of every legal move in generation order, as an independent implementation wrote it.
TEST(MoveText, SanConformance)
{
    CheckConformance("san.txt", [](const Position& pos) {
        MoveList list;
        GenAllMoves(pos, list);
        std::string got;
        char buf[16];
        for (int i = 0; i < list.Size(); i++) {
            got += std::string(i ? " " : "") + MoveToSAN(list.Move(i), list, buf);
            // Every SAN text reads back as its own move, as a beginning and as the whole text, and
            // so does its coordinate text.
            EXPECT_EQ(TextToMove(buf, pos), list.Move(i)) << buf;
            EXPECT_EQ(ExactTextToMove(buf, pos), list.Move(i)) << buf;
            EXPECT_EQ(ExactTextToMove((std::string(buf) + "+").c_str(), pos), list.Move(i)) << buf;
            char coord[8];
            EXPECT_EQ(ExactTextToMove(MoveToText(list.Move(i), coord), pos), list.Move(i)) << coord;
        }
        return got;
    });
}

TEST(MoveText, Reading)
{
    const struct {
        const char* fen;
        const char* input;
        const char* move;  // coordinate text of the result, "0" for none
    } cases[] = {
        {START_FEN, "e2e4", "e2e4"},
        {START_FEN, "e4", "e2e4"},
        {START_FEN, "e4?!", "e2e4"},
        {START_FEN, "e2e4 ", "e2e4"},
        {START_FEN, "Nf3", "g1f3"},
        {START_FEN, "Nf3+", "g1f3"},
        {START_FEN, "g1f3", "g1f3"},
        {START_FEN, "Ng1f3", "0"},
        {START_FEN, "e2-e4", "0"},
        {START_FEN, "nf3", "0"},
        {START_FEN, "quit", "0"},
        {START_FEN, "e5", "0"},
        {START_FEN, "", "0"},
        {"4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8", "0"},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8", "0"},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8Q", "0"},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e7e8q"},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8Q", "0"},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=Q#", "e7e8q"},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=N", "e7e8n"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "e1g1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O", "e1c1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O+", "e8c8"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0", "0"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Q - 0 1", "O-O", "0"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w K - 0 1", "O-O-O", "0"},
    };
    for (const auto& c : cases) {
        Position& pos = FreshPosition(c.fen);
        EXPECT_EQ(Text(TextToMove(c.input, pos)), c.move) << c.fen << " \"" << c.input << "\"";
    }
}

// The console's reading: the whole text must be a move's text, with at most a check or mate sign
// and an annotation after it; the protocols' reading takes the move the text begins with.
TEST(MoveText, ExactReading)
{
    const struct {
        const char* fen;
        const char* input;
        const char* prefix;  // TextToMove
        const char* exact;  // ExactTextToMove
    } cases[] = {
        {START_FEN, "e2e4", "e2e4", "e2e4"},
        {START_FEN, "e4", "e2e4", "e2e4"},
        {START_FEN, "Nf3", "g1f3", "g1f3"},
        {START_FEN, "Nf3+", "g1f3", "g1f3"},
        {START_FEN, "Nf3#", "g1f3", "g1f3"},
        {START_FEN, "e4!", "e2e4", "e2e4"},
        {START_FEN, "e4?", "e2e4", "e2e4"},
        {START_FEN, "e4!!", "e2e4", "e2e4"},
        {START_FEN, "e4!?", "e2e4", "e2e4"},
        {START_FEN, "e4?!", "e2e4", "e2e4"},
        {START_FEN, "e4??", "e2e4", "e2e4"},
        {START_FEN, "Nf3+!?", "g1f3", "g1f3"},
        {START_FEN, "e2e4!", "e2e4", "e2e4"},
        // Text after a move: the mistyped moves of a person.
        {START_FEN, "d4d5", "d2d4", "0"},
        {START_FEN, "e4e5", "e2e4", "0"},
        {START_FEN, "e4xd5", "e2e4", "0"},
        {START_FEN, "Nf3g5", "g1f3", "0"},
        {START_FEN, "e2e4e5", "e2e4", "0"},
        {START_FEN, "Nc3 Nf3", "b1c3", "0"},
        {START_FEN, "e2e4 ", "e2e4", "0"},
        {START_FEN, "e4!!!", "e2e4", "0"},
        {START_FEN, "e4!+", "e2e4", "0"},
        {START_FEN, "e4++", "e2e4", "0"},
        {START_FEN, "Nf3x", "g1f3", "0"},
        {START_FEN, "+", "0", "0"},
        {START_FEN, "", "0", "0"},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e7e8q", "e7e8q"},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=Q#", "e7e8q", "e7e8q"},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=QN", "e7e8q", "0"},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8qq", "e7e8q", "0"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "e1g1", "e1g1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O", "e1c1", "e1c1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O-O", "e1c1", "0"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w K - 0 1", "O-O-O", "0", "0"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0", "0", "0"},
        // Queens on a1, a3 and c1 reach b2: "Qa1b2" is a move, "Qa1" the beginning of none.
        {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "Qa1b2", "a1b2", "a1b2"},
        {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "Qa1b2c3", "a1b2", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " \"" + c.input + "\"");
        Position& pos = FreshPosition(c.fen);
        EXPECT_EQ(Text(TextToMove(c.input, pos)), c.prefix);
        EXPECT_EQ(Text(ExactTextToMove(c.input, pos)), c.exact);
    }
}

// The castling texts xboard answers as moves when they are no legal move.
TEST(MoveText, CastlingShape)
{
    for (const char* text : {"O-O", "O-O-O", "0-0", "0-0-0", "O-O+", "O-O-O#", "O-O extra"})
        EXPECT_TRUE(LooksLikeCastling(text)) << text;
    for (const char* text : {"O-O-", "O-0", "OO", "O-O-O-O", "Ke1", "e1g1", "", "O-O!"})
        EXPECT_FALSE(LooksLikeCastling(text)) << text;
}

TEST(MoveText, Writing)
{
    const struct {
        const char* fen;
        const char* move;
        const char* san;
    } cases[] = {
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2"},
        {"4k3/8/8/8/8/1N6/8/1N2K3 w - - 0 1", "b1d2", "N1d2"},
        {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a1b2", "Qa1b2"},
        {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "c1b2", "Qcb2"},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6", "exf6"},
        {"4k3/8/8/8/8/8/1p6/R3K3 b Q - 0 1", "b2a1r", "bxa1=R"},
        {"4k3/8/8/8/8/8/1p6/R3K3 b Q - 0 1", "b2b1n", "b1=N"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "O-O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", "Rxa8"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1d1", "Kd1"},
    };
    for (const auto& c : cases) {
        Position& pos = FreshPosition(c.fen);
        EXPECT_EQ(San(pos, c.move), c.san) << c.fen << " " << c.move;
    }
    char buf[8];
    EXPECT_STREQ(MoveToText(MakeMoveWord(B2, A1, BPAWN, WROOK, BROOK), buf), "b2a1r");
    EXPECT_STREQ(SquareText(NF, buf), "-");
    EXPECT_STREQ(SquareText(E4, buf), "e4");
}

// Spellings a test suite may use for a move, from its SAN: annotations, "0-0", "e8Q", a full
// from-square, coordinate notation.
std::vector<std::string> Spellings(Move m, const std::string& san)
{
    char coord[8], from[4];
    MoveToText(m, coord);
    SquareText(MoveFrom(m), from);
    std::vector<std::string> texts = {san, san + "+", san + "#", san + "!?", coord};
    if (san == "O-O" || san == "O-O-O")
        texts.push_back(san == "O-O" ? "0-0" : "0-0-0");
    const size_t eq = san.find('=');
    if (eq != std::string::npos)
        texts.push_back(san.substr(0, eq) + san.substr(eq + 1));
    const std::string target = san.substr(eq != std::string::npos ? eq - 2 : san.size() - 2, 2);
    const std::string capture = san.find('x') != std::string::npos ? "x" : "";
    if (std::isupper(san[0]) && san[0] != 'O')
        texts.push_back(san.substr(0, 1) + from + capture + target);
    return texts;
}

// Every legal move of the conformance positions (every tenth one), in each spelling, fits its own
// move and no other; with its disambiguation dropped ("Nd2" for "Nbd2") it still fits.
TEST(SuiteMoveText, EverySpellingFitsItsMoveOnly)
{
    EnsureChessTables();
    std::vector<ConformanceCase> cases = ReadConformance("san.txt");
    ASSERT_GT(cases.size(), 1000u);
    static Position pos;
    int failures = 0;
    for (size_t k = 0; k < cases.size() && failures < 5; k += 10) {
        pos.SetInitial();
        ASSERT_TRUE(PlayMoves(pos, cases[k].moves));
        MoveList list;
        GenAllMoves(pos, list);
        char san[16];
        for (int i = 0; i < list.Size(); i++) {
            const Move m = list.Move(i);
            const std::string s = MoveToSAN(m, list, san);
            for (const std::string& text : Spellings(m, s))
                for (int j = 0; j < list.Size(); j++)
                    if (TextMatchesMove(text.c_str(), list.Move(j)) != (i == j) && ++failures <= 5)
                        ADD_FAILURE() << cases[k].fen << ": \"" << text << "\" against move " << j;
            if (std::isupper(s[0]) && s[0] != 'O') {
                const std::string capture = s.find('x') != std::string::npos ? "x" : "";
                const std::string bare = s.substr(0, 1) + capture + s.substr(s.size() - 2);
                EXPECT_TRUE(TextMatchesMove(bare.c_str(), m)) << bare << " for " << s;
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

// Texts that look close to a move but are not it.
TEST(SuiteMoveText, NearMisses)
{
    const struct {
        const char* fen;
        const char* move;  // coordinate text of the engine's move
        const char* text;
        bool fits;
    } cases[] = {
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "d5", false},  // a pawn without a file goes straight
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "exd5", true},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "ed5", true},
        {"4k3/8/8/8/8/8/5P2/2B1K3 w - - 0 1", "f2f4", "Bf4", false},
        {"4k3/8/8/8/8/8/5P2/2B1K3 w - - 0 1", "c1f4", "f4", false},
        {"4k3/8/8/8/8/8/5P2/2B1K3 w - - 0 1", "c1f4", "Bc1-f4", true},
        {"4k3/8/8/8/8/8/5P2/2B1K3 w - - 0 1", "c1f4", "Bd2f4", false},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e8", true},  // no piece letter: a queen
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", "e8", false},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", "e8N", true},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", "e8(N)", true},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", "e7e8Q", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "0-0-0", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "e1g1", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1f1", "O-O", false},
        {START_FEN, "g1f3", "Nf3;", false},
        {START_FEN, "g1f3", "", false},
        {START_FEN, "g1f3", "f3", false},
        {START_FEN, "g1f3", "nf3", false},
        {START_FEN, "g1f3", "Nf3 ", false},
    };
    for (const auto& c : cases) {
        Position& pos = FreshPosition(c.fen);
        const Move m = TextToMove(c.move, pos);
        ASSERT_NE(m, 0u) << c.move;
        EXPECT_EQ(TextMatchesMove(c.text, m), c.fits) << c.fen << " " << c.move << " \"" << c.text << "\"";
    }
}

}  // namespace

// Chess960 castling is written as the king taking its rook and as O-O or O-O-O; it is read in every
// form front ends send: those two, with zeros, and as the king's move to its target where no king
// step of that text exists. Standard castling words in a position set up for Chess960 are the same.
TEST(MoveText, Chess960Castling)
{
    const struct {
        const char* fen;
        const char* input;
        const char* move;
        const char* san;
    } cases[] = {
        {"1r2k1r1/6p1/8/8/8/8/6P1/1R2K1R1 w BGbg - 0 1", "O-O", "e1g1", "O-O"},
        {"1r2k1r1/6p1/8/8/8/8/6P1/1R2K1R1 w BGbg - 0 1", "O-O-O", "e1b1", "O-O-O"},
        {"1r2k1r1/6p1/8/8/8/8/6P1/1R2K1R1 w BGbg - 0 1", "0-0-0", "e1b1", "O-O-O"},
        {"1r2k1r1/6p1/8/8/8/8/6P1/1R2K1R1 w BGbg - 0 1", "0-0", "e1g1", "O-O"},
        {"1r2k1r1/6p1/8/8/8/8/6P1/1R2K1R1 w BGbg - 0 1", "e1c1", "e1b1", "O-O-O"},
        {"1r2k1r1/6p1/8/8/8/8/6P1/1R2K1R1 b BGbg - 0 1", "e8b8", "e8b8", "O-O-O"},
        {"1r2k1r1/6p1/8/8/8/8/6P1/1R2K1R1 b BGbg - 0 1", "O-O", "e8g8", "O-O"},
        // cutechess sends xboard engines castling in SAN, check marks included.
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "O-O+", "e1h1", "O-O"},
        // The king's step to its target is a king move, not castling.
        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1c1", "b1c1", "Kc1"},
        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", "b1a1", "O-O-O"},
        // The king already on its target.
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1g1", "g1h1", "O-O"},
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "O-O-O", "0", ""},
        // The standard start, set up for Chess960.
        {START_FEN, "0-0", "0", ""},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "e1h1", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "e1h1", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O", "e1a1", "O-O-O"},
    };
    EnsureChessTables();
    static Position pos;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.input);
        pos.SetFEN(c.fen, true);
        const Move m = TextToMove(c.input, pos);
        EXPECT_EQ(Text(m), c.move);
        // Each of these texts is the whole of a move's text, as the console needs it.
        EXPECT_EQ(ExactTextToMove(c.input, pos), m);
        if (m != 0) {
            EXPECT_EQ(San(pos, c.input), c.san);
            EXPECT_TRUE(TextMatchesMove(c.san, m));
        }
    }
    // Without Chess960 the same texts mean what they always meant.
    Position& standard = FreshPosition("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(Text(TextToMove("e1g1", standard)), "e1g1");
    EXPECT_EQ(Text(TextToMove("e1h1", standard)), "0");
    EXPECT_EQ(Text(TextToMove("0-0", standard)), "0");
}
