// What a person typing at the terminal is told: help, refused moves, the end of the game.
#include <string>

#include "support.h"

namespace {

const std::string PROMPT = "White(1): ";
const std::string PERFT_HELP = "  perft      [pe]       perft DEPTH: count the leaves of the move tree, move by move\n";

TEST(Help, ListsTheCommandsFromTheTable)
{
    const std::string list = ReplyOnConsole("help\n");
    ASSERT_EQ(list.rfind(PROMPT + "Type a move", 0), 0u) << list;
    // Each line names the command and the letters that select it.
    for (const char* line : {"  quit       [q]        ", "  undo       [u]        ", "  remove     [rem]      ",
             "  setboard   [setboard] ", "  help       [h]        ", "  exit       [ex]       "})
        EXPECT_NE(list.find(line), std::string::npos) << line;
    EXPECT_NE(list.find(PERFT_HELP), std::string::npos);
    // Protocol lines that are not commands of their own are left out.
    EXPECT_EQ(list.find("otim"), std::string::npos);
    EXPECT_EQ(ReplyOnConsole("h\n"), list);

    EXPECT_EQ(ReplyOnConsole("help pe\nhelp perft 5\nhelp zz\n"),
        PROMPT + PERFT_HELP + PROMPT + PERFT_HELP + PROMPT + "help: no command zz\n" + PROMPT);
}

TEST(Help, CommandLineWordsPrintUsageAndCommandsThenEnd)
{
    for (const char* word : {"-h", "--help"}) {
        SCOPED_TRACE(word);
        RunOptions o;
        o.args = {word};
        o.closeInput = false;  // nothing is read
        o.timeoutMs = 10000;
        RunResult r = RunQuelm(o);
        ExpectCleanExit(r);
        EXPECT_EQ(
            r.out.rfind("Usage: quelm [-log] [-hash N] [-threads N] [-search classic|modern] [bench] [-h]\n", 0), 0u)
            << r.out;
        EXPECT_NE(r.out.find("  -hash N "), std::string::npos);
        EXPECT_NE(r.out.find(PERFT_HELP), std::string::npos);
        EXPECT_EQ(r.out.find(BANNER), std::string::npos);
    }
}

TEST(Help, HintOnAConsoleOnly)
{
    EXPECT_NE(RunPty("quit\n").out.find(CONSOLE_HINT + PROMPT), std::string::npos);
    EXPECT_EQ(RunPipe("quit\n").out.find(CONSOLE_HINT), std::string::npos);
    EXPECT_EQ(RunPipe("xboard\nquit\n").out.find("help"), std::string::npos);
}

// A word shaped like a move that is no legal move of the position; the start position for White.
TEST(Console, IllegalMovesOfEveryShapeAreNamed)
{
    // Whether xboard, which sends coordinates and, in Chess960, castling as O-O, owes the answer.
    const std::pair<const char*, bool> moves[] = {
        {"e2e5", true},
        {"e7e8q", true},
        {"Ke2", false},
        {"Nbd7", false},
        {"R1e2", false},
        {"Qh4xe1", false},
        {"bxa8N", false},
        {"e8=Q", false},
        {"exd5+", false},
        {"O-O", true},
        {"0-0-0", true},
        {"O-O#", true},
    };
    for (const auto& [move, xboardMove] : moves) {
        SCOPED_TRACE(move);
        const std::string line = std::string(move) + "\n";
        EXPECT_EQ(ReplyOnConsole(line), PROMPT + "Illegal move: " + move + "\n" + PROMPT);
        // xboard keeps its rule for the rest; UCI is unchanged.
        EXPECT_EQ(Reply("xboard\n" + line),
            Reply("xboard\n") + (xboardMove ? "Illegal move: " : "Unknown command: ") + move + "\n");
        EXPECT_EQ(Reply(line), "Unknown command: " + std::string(move) + "\n");
    }
    // Words of no move's shape, and a command that looks like one, keep their answers.
    EXPECT_EQ(ReplyOnConsole("hello\nK\ne9\nex\n"),
        PROMPT + "Unknown command: hello\n" + PROMPT + "Unknown command: K\n" + PROMPT + "Unknown command: e9\n" +
            PROMPT + "Unknown command: ex\n" + PROMPT);
    // A legal move in SAN is played.
    EXPECT_EQ(ReplyOnConsole("force\nNf3\nfen\n"),
        PROMPT + PROMPT + "Black(1): rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1\nBlack(1): ");
}

// A person's line is played only when it is exactly a move's text; a line that merely begins with
// one (a mistyped move, two moves) is refused whole and nothing is played. The protocols read the
// same lines as they always have: the move the line begins with.
TEST(Console, OnlyAWholeMoveIsPlayed)
{
    const std::string e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n";
    const std::string nf3 = "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1\n";
    const struct {
        const char* line;
        std::string console;  // the FEN after it at the console, "" for a refusal
        std::string protocols;  // the FEN after it through a pipe and in xboard
    } cases[] = {
        {"e4", e4, e4},
        {"e2e4", e4, e4},
        {"e4!?", e4, e4},
        {"e4??", e4, e4},
        {"e4 ", e4, e4},
        {"Nf3+!", nf3, nf3},
        {"d4d5", "", "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1\n"},
        {"e4e5", "", e4},
        {"e4xd5", "", e4},
        {"Nf3g5", "", nf3},
        {"e2e4e5", "", e4},
        {"Nc3 Nf3", "", "rnbqkbnr/pppppppp/8/8/8/2N5/PPPPPPPP/R1BQKBNR b KQkq - 1 1\n"},
        {"e4 e5", "", e4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string input = std::string("force\n") + c.line + "\nfen\n";
        std::string expected = PROMPT + PROMPT;
        if (c.console.empty())
            expected += "Illegal move: " + std::string(c.line) + "\n" + PROMPT + START_FEN_LINE + PROMPT;
        else
            expected += "Black(1): " + c.console + "Black(1): ";
        EXPECT_EQ(ReplyOnConsole(input), expected);
        EXPECT_EQ(Reply(input), c.protocols);
        EXPECT_EQ(Reply("xboard\n" + input), Reply("xboard\n") + c.protocols);
    }
}

// Lines typed while the engine answers a move are carried out after its move, in order: commands,
// and a move, which is then the answer to the engine's. (The end of input at the end stops each
// search after its first iteration.)
TEST(Console, TypedWhileTheEngineThinks)
{
    for (const char* start : {"e4\n", "force\ne4\ngo\n"}) {
        SCOPED_TRACE(start);
        const std::string out = ReplyOnConsole(std::string("st 30\n") + start + "fen\nlist\nd4\n");
        const size_t at = out.find("\nmove ");
        ASSERT_NE(at, std::string::npos) << out;
        const std::string reply = out.substr(at + 6, 4);
        // The position after e4 and the reply, its moves, then d4 played and answered.
        const std::string fen = Reply("force\ne4\n" + reply + "\nfen\n");
        const size_t fenAt = out.find(fen, at);
        ASSERT_NE(fenAt, std::string::npos) << out;
        const size_t listAt = out.find(" -- total ", fenAt);
        ASSERT_NE(listAt, std::string::npos) << out;
        const std::string afterD4 = Reply("force\ne4\n" + reply + "\nd4\nfen\n");
        const size_t d4At = out.find("\n" + afterD4, listAt);
        ASSERT_NE(d4At, std::string::npos) << out;
        EXPECT_NE(out.find("\nmove ", d4At), std::string::npos) << out;
    }
}

// The engine's own move ends the game: it says so, as it does after the opponent's.
TEST(Console, ClaimAfterTheEnginesGameEndingMove)
{
    const struct {
        const char* fen;
        const char* move;
        const char* claim;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8", "1-0 {White mates}\n"},
        {"8/8/8/8/8/8/p2K4/k7 w - - 0 1", "d2c2", "1/2-1/2 {Draw: stalemate}\n"},
        {"8/8/8/8/8/1k6/4R3/K1n5 b - - 0 1", "c1e2", "1/2-1/2 {Draw: material}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const std::string input = std::string("setboard ") + c.fen + "\nsd 6\ngo\n";
        const std::string moveLine = std::string("\nmove ") + c.move + "\n\n";
        const std::string console = ReplyOnConsole(input);
        EXPECT_NE(console.find(moveLine + HIGHLIGHT_OFF + c.claim), std::string::npos) << console;
        const std::string xboard = Reply("xboard\n" + input);
        EXPECT_NE(xboard.find(moveLine + c.claim), std::string::npos) << xboard;
        EXPECT_EQ(xboard.find(c.claim), xboard.size() - std::string(c.claim).size());
        // A UCI front end judges the game itself.
        const std::string uci = Reply(std::string("position fen ") + c.fen + "\ngo depth 6\n");
        EXPECT_EQ(uci.substr(uci.size() - 15), std::string("\nbestmove ") + c.move + "\n") << uci;
    }
    // A move inside an ending that was drawn already claims nothing more: the claim before the search
    // stays the only one.
    const std::string drawn = Reply("xboard\nsetboard 8/8/8/8/8/2k5/8/K1n5 b - - 0 1\nsd 4\ngo\n");
    const size_t first = drawn.find("{Draw: material}");
    ASSERT_NE(first, std::string::npos) << drawn;
    EXPECT_EQ(drawn.find("{Draw: material}", first + 1), std::string::npos) << drawn;
}

}  // namespace
