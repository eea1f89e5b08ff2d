#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support.h"

namespace {

// The time and rate lines vary from run to run.
std::string MaskTiming(std::string text)
{
    for (auto [label, mask] : {std::pair {" Time:  ", "T"}, std::pair {" Knps:  ", "R"}}) {
        for (size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
            size_t from = at + std::strlen(label), to = text.find('\n', from);
            text.replace(from, to - from, mask);
        }
    }
    return text;
}

const std::string START_DEPTH_1 =
    "\n h2h3 - 1\n h2h4 - 1\n g2g3 - 1\n g2g4 - 1\n f2f3 - 1\n f2f4 - 1\n e2e3 - 1\n e2e4 - 1\n d2d3 - 1\n"
    " d2d4 - 1\n c2c3 - 1\n c2c4 - 1\n b2b3 - 1\n b2b4 - 1\n a2a3 - 1\n a2a4 - 1\n g1h3 - 1\n g1f3 - 1\n"
    " b1c3 - 1\n b1a3 - 1\n\n Nodes: 20\n Time:  T\n Knps:  R\n\n";

// On one thread and on four, which share the root moves out and print the same.
const std::vector<std::vector<std::string>> PERFT_THREADS = {{}, {"-threads", "4"}};

TEST(PerftCommand, OutputAndDepthWords)
{
    for (const auto& args : PERFT_THREADS) {
        SCOPED_TRACE(args.size());
        EXPECT_EQ(MaskTiming(Reply("perft 1\n", args)), START_DEPTH_1);
        for (const char* line : {"perft\n", "perft 0\n", "perft -3\n", "perft abc\n", "pe\n", "pe x\n"})
            EXPECT_EQ(MaskTiming(Reply(line, args)), START_DEPTH_1) << line;
        EXPECT_EQ(MaskTiming(Reply("setboard 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1\nperft 3\n", args)),
            "\n\n Nodes: 0\n Time:  T\n Knps:  R\n\n");
        EXPECT_EQ(Reply("perft 64\nperft 99999999999\n", args),
            "perft: depth 64 is above the limit of 63\nperft: depth 2147483647 is above the limit of 63\n");
    }
    // Every root move's count in its place.
    EXPECT_EQ(MaskTiming(Reply("perft 4\n", PERFT_THREADS[1])), MaskTiming(Reply("perft 4\n")));
}

TEST(PerftCommand, PromotionTextAndWideTotals)
{
    std::string out = MaskTiming(Reply("setboard 8/1P6/8/8/8/8/8/k1K5 w - - 0 1\nperft 1\n"));
    EXPECT_NE(out.find(" b7b8q - 1\n b7b8r - 1\n b7b8b - 1\n b7b8n - 1\n"), std::string::npos) << out;
}

// "exit" waiting after a root move stops the count; other lines are kept and run after it.
TEST(PerftCommand, ExitStopsAndOtherInputWaits)
{
    for (const auto& args : PERFT_THREADS) {
        SCOPED_TRACE(args.size());
        EXPECT_EQ(Reply("perft 4\nexit\nfen\n", args), "\n h2h3 - 8457\n" + START_FEN_LINE);
        EXPECT_EQ(Reply("perft 2\nex\n", args), "\n h2h3 - 20\n");
        std::string out = MaskTiming(Reply("perft 1\nboard\nlist\nfen\n", args));
        EXPECT_EQ(out, MaskTiming(Reply("perft 1\n", args)) + Reply("board\nlist\nfen\n")) << out;
        // The game position and its history are untouched by a stopped count.
        EXPECT_EQ(Reply("force\ne2e4\nperft 3\nexit\nfen\nundo\nfen\n", args).substr(1),
            " h7h6 - 562\n"
            "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n" +
                START_FEN_LINE);
    }
    // A deep count stopped after its first move ends at once, its threads with it.
    EXPECT_EQ(Reply("perft 7\nexit\nquit\n", PERFT_THREADS[1]), "\n h2h3 - 106678423\n");
}

// While a count runs, "isready" and "ping" are answered at once, "quit" ends it and the program at
// once, and the rest waits for its end.
TEST(PerftCommand, InputDuringACount)
{
    for (const auto& args : PERFT_THREADS) {
        SCOPED_TRACE(args.size());
        {
            Session s(args);
            s.Send("perft 7\n");
            ASSERT_TRUE(s.WaitFor(" h2h3 - 106678423\n", 120000));
            s.Send("fen\nisready\nping 7\nundo\nfen\n");
            std::string seen;
            ASSERT_TRUE(s.WaitForLine("pong 7", 60000, &seen)) << seen;
            EXPECT_NE(seen.find("readyok\n"), std::string::npos) << seen;
            EXPECT_EQ(seen.find(" Nodes:"), std::string::npos) << seen;
            ASSERT_TRUE(s.WaitFor(" Nodes: 3195901860\n", 120000));
            ASSERT_TRUE(s.WaitFor(" Knps: "));
            ASSERT_TRUE(s.WaitFor("\n\n" + START_FEN_LINE + START_FEN_LINE));
            s.Send("quit\n");
            ExpectCleanExit(s.Wait());
        }
        // In the middle of a root move that counts for minutes: the count stops at the line.
        Session s(args);
        s.Send("perft 9\nlist\nquit\n");
        const RunResult r = s.Wait(10000);
        ExpectCleanExit(r);
        EXPECT_EQ(AfterStartup(r.out), "\n") << r.out;
    }
}

TEST(GameCommands, MovesTakeBacksAndSetUp)
{
    EXPECT_EQ(Reply("force\ne4\nNf6\nfen\nremove\nfen\n"),
        "rnbqkb1r/pppppppp/5n2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 1 2\n" + START_FEN_LINE);
    EXPECT_EQ(Reply("force\nsetboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1\nO-O\nfen\nlist\n"),
        "4k3/8/8/8/8/8/8/5RK1 b - - 1 1\ne8e7 e8d7 e8d8  -- total 3 moves\n");
    EXPECT_EQ(Reply("setboard 1234\nfen\nsetboard\nfen\n"),
        "tellusererror Illegal position: 1234\n" + START_FEN_LINE + START_FEN_LINE);
    EXPECT_EQ(Reply("force\ne4\ne5\nnew\nfen\n"), START_FEN_LINE);
}

// "mt" leaves the image of its last line as the game position. When that line is no position to
// play on, nor is the image: it is not searched and no move is made on it until a new game.
TEST(GameCommands, MirrorTestLeavesAnImpossiblePosition)
{
    TempDir dir;
    dir.Write("kingless.fen", "8/8/8/8/8/8/8/k7 w - - 0 1\n");
    const std::string mt = "mt " + dir.File("kingless.fen") + "\n";
    EXPECT_EQ(Reply(mt + "go depth 2\nfen\nforce\na8a7\nnew\nforce\ne2e4\nfen\n"),
        "8/8/8/8/8/8/8/k7 w - - 0 1\ninfo string Illegal position\nbestmove 0000\nK7/8/8/8/8/8/8/8 b - - 0 1\n"
        "Illegal move: a8a7\nrnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n");
    const std::string xboard = Reply("xboard\n" + mt + "go\n");
    EXPECT_NE(xboard.find("\ntellusererror Illegal position\n"), std::string::npos) << xboard;
    EXPECT_EQ(xboard.find("\nmove "), std::string::npos) << xboard;
}

// A game far longer than a search line plus a normal game: counts, FEN, take-back and repetitions
// stay right.
TEST(GameCommands, LongGameInForceMode)
{
    std::string input = "force\ne2e4\ne7e5\n";
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 1200; i++)
        input += std::string(cycle[i % 4]) + "\n";
    // And a count from the position reached.
    input += "fen\nrep\nundo\nfen\nrep\nperft 2\n";
    std::string out = MaskTiming(Reply(input));
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 1200 602\n");
    EXPECT_NE(out.find("total = 301\n"), std::string::npos);
    EXPECT_NE(out.find("\n Nodes: 778\n"), std::string::npos);
    EXPECT_NE(out.find("rnbqkb1r/pppp1ppp/5n2/4p3/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 1199 601\ntotal = 300\n"),
        std::string::npos)
        << out;
}

TEST(GameCommands, ListFenAndRepOnConsole)
{
    RunResult r = RunPty("force\nlist\nNf3\nrep\nNf6\nNg1\nNg8\nrep\nq\n");
    ExpectCleanExit(r);
    std::string out = AfterStartup(r.out);
    EXPECT_NE(out.find("h2h3 h2h4 g2g3 g2g4 f2f3 f2f4 e2e3 e2e4 d2d3 d2d4 c2c3 c2c4 b2b3 b2b4 a2a3 a2a4 g1h3 g1f3 "
                       "b1c3 b1a3  -- total 20 moves"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("Black(1): "), std::string::npos);
    EXPECT_NE(out.find("total = 2"), std::string::npos);
}

}  // namespace

namespace {

// On a console White's pieces are bright; the colour is switched back after every square.
TEST(BoardCommand, WhitePiecesHighlightedOnConsole)
{
    auto row = [](const std::string& pieces, bool white) {
        std::string text;
        for (char c : pieces) {
            if (white)
                text += HIGHLIGHT_ON;
            text += ' ';
            text += c;
            text += HIGHLIGHT_OFF;
        }
        return text + "\n";
    };
    std::string board = "\n";
    for (const char* pieces : {"rnbqkbnr", "pppppppp", "--------", "--------", "--------", "--------"})
        board += row(pieces, false);
    board += row("PPPPPPPP", true);
    board += row("RNBQKBNR", true);
    board += "\n";
    EXPECT_EQ(ReplyOnConsole("board\nq\n"), "White(1): " + board + "White(1): ");

    // Through a pipe no escape is written, and the moves played follow the board.
    std::string plain = Reply("force\ne4\ne5\nboard\n");
    EXPECT_EQ(plain.find('\x1b'), std::string::npos);
    EXPECT_NE(plain.find(" R N B Q K B N R\n\n e2e4 e7e5 \n \n"), std::string::npos) << plain;
}

}  // namespace
