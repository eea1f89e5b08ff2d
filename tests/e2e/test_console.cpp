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
        {"O-O", false},
        {"0-0-0", false},
        {"O-O#", false},
    };
    for (const auto& [move, coordinates] : moves) {
        SCOPED_TRACE(move);
        const std::string line = std::string(move) + "\n";
        EXPECT_EQ(ReplyOnConsole(line), PROMPT + "Illegal move: " + move + "\n" + PROMPT);
        // xboard keeps its rule, which knows coordinates only; UCI is unchanged.
        EXPECT_EQ(Reply("xboard\n" + line),
            Reply("xboard\n") + (coordinates ? "Illegal move: " : "Unknown command: ") + move + "\n");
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
