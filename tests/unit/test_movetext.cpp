#include <gtest/gtest.h>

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
            // Every SAN text reads back as its own move.
            EXPECT_EQ(TextToMove(buf, pos), list.Move(i)) << buf;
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

}  // namespace
