/*
 * Feeds lines to the quelm command loop and compares the whole answer, so a missing, extra or
 * reordered line fails the test. Most checks are tables for RunCases, where each input goes to its
 * own engine run and no state passes between rows. Many inputs end in "isready" or "fen" as a
 * probe: the first shows whether the loop still runs, the second whether the position changed.
 * Console runs go through ReplyOnConsole, whose answers include the prompts. The last tests check
 * how a run ends rather than what it prints.
 */
#include <random>
#include <string>

#include "support.h"

namespace {

// The longest line still accepted, 1048576 characters without its line end; OddLines has the same
// number spelled out in the expected message.
constexpr size_t MAX_LINE = size_t(1) << 20;
const std::string FEN_AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n";

// The second argument is an input too: RunCases sends it to another run and compares the two
// answers.
Case Same(const std::string& input, const std::string& reference) { return {input, reference, true}; }

// "rem" takes back two half-moves and "u" or "un" one, so after e2e4 e7e5 the first gives the
// initial position and the others the one after e2e4. A refused word such as "ne" must leave the
// position alone.
TEST(CommandLoop, Abbreviations)
{
    RunCases({
        Same("b\n", "board\n"),
        Same("bo\n", "board\n"),
        {"boo\n", "Unknown command: boo\n"},
        Same("a\n", "attacks\n"),
        Same("at\n", "attacks\n"),
        Same("e\n", "eval\n"),
        Same("l\n", "list\n"),
        Same("rep\n", "rep\n"),
        {"t\nti 100\nst 5\n", ""},
        {"sto\n", "Unknown command: sto\n"},
        {"force\ne2e4\ne7e5\nrem\nfen\n", START_FEN_LINE},
        {"force\ne2e4\ne7e5\nu\nfen\n", FEN_AFTER_E4},
        {"force\ne2e4\ne7e5\nun\nfen\n", FEN_AFTER_E4},
        {"force\ne2e4\nne\nfen\n", "Unknown command: ne\n" + FEN_AFTER_E4},
        {"force\ne2e4\nnew\nfen\n", START_FEN_LINE},
        {"force\ne2e4\nresult 1-0\nfen\n", START_FEN_LINE},
        {"force\ne2e4\nresu\nfen\n", "Unknown command: resu\n" + FEN_AFTER_E4},
        {"pi 1\nping 1\n", "Unknown command: pi 1\npong 1\n"},
        {"isread\nisready\n", "Unknown command: isread\nreadyok\n"},
        {"xboar\n", "Unknown command: xboar\n"},
    });
}

// Only the bare word, a prefix of it, or the word followed by a space quits. Where the loop has
// ended, "isready" gets no answer.
TEST(CommandLoop, QuitAndItsLookAlikes)
{
    RunCases({
        {"q\nisready\n", ""},
        {"qu\nisready\n", ""},
        {"qui\nisready\n", ""},
        {"quit\nisready\n", ""},
        {"quit now\nisready\n", ""},
        {"QUIT\nisready\n", "Unknown command: QUIT\nreadyok\n"},
        {"quitx\nisready\n", "Unknown command: quitx\nreadyok\n"},
        {" quit\nisready\n", "Unknown command:  quit\nreadyok\n"},
        {"q\tx\nisready\n", "Unknown command: q\tx\nreadyok\n"},
    });
}

// An empty answer means the command is accepted silently. "ping" echoes the rest of its line
// unchanged, double space included.
TEST(CommandLoop, ProtocolAnswers)
{
    RunCases({
        {"xboard\n", FEATURE_LINE},
        {"uci\n", UCI_ANSWER},
        {"isready\n", "readyok\n"},
        {"ping 42\n", "pong 42\n"},
        {"ping\n", "pong\n"},
        {"ping  a b\n", "pong  a b\n"},
        {"?\naccepted\naccepted san\ncomputer\neasy\nhard\nname Joe\npost\nnopost\nprotover 2\nrandom\nstop\ntest\n"
         "ucinewgame\n",
            ""},
        // xboard's answers to the features: a front end that rejects some (ChessX rejects 17) gets no word.
        {"xboard\nprotover 2\naccepted setboard\nrejected memory\nrejected smp\nrejected egt\nrejected\nping 1\n",
            FEATURE_LINE + "pong 1\n"},
        {"otim 100\nexit\n", "Unknown command: otim 100\nUnknown command: exit\n"},
        {"setoption name MultiPV value 3\nsetoption name Hash value 64\nsetoption name Hash\nsetoption\n", ""},
    });
}

// The table sizes are reported on a console only; ProtocolAnswers sends the same option through a
// pipe and expects silence.
TEST(CommandLoop, HashOptionOnTheConsole)
{
    const std::pair<std::string, std::string> cases[] = {
        {"setoption name Hash value 64\n", SIZES_64},
        {"setoption name Hash value 0\n",
            "info string Hash must be a whole number from 1 to 51738, not 0: unchanged\n"},
        // Option names are read in any case, as UCI has them.
        {"setoption name hash value 64\n", SIZES_64},
        {"setoption name hashes value 64\n", "info string unknown option hashes\n"},
        {"setoption name Hash value\n", ""},
    };
    for (const auto& [input, answer] : cases)
        EXPECT_EQ(ReplyOnConsole(input), "White(1): " + answer + "White(1): ") << input;
}

// The prompt names the side to move and the move number, so it turns to White(2) after e2e4 e7e5.
// Once "xboard" or "uci" is read, no further prompt appears.
TEST(CommandLoop, PromptOnlyOnAConsoleOutsideTheProtocols)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", "White(1): "},
        {"isready\n", "White(1): readyok\nWhite(1): "},
        {"force\ne2e4\n", "White(1): White(1): Black(1): "},
        {"force\ne2e4\ne7e5\n", "White(1): White(1): Black(1): White(2): "},
        {"xboard\nisready\n", "White(1): " + FEATURE_LINE + "readyok\n"},
        {"uci\nxboard\n", "White(1): " + Reply("uci\nxboard\n")},
    };
    for (const auto& [input, answer] : cases)
        EXPECT_EQ(ReplyOnConsole(input), answer) << input;
    EXPECT_EQ(Reply("isready\nforce\ne2e4\n"), "readyok\n");
}

TEST(CommandLoop, MovesAndChessCommands)
{
    // The line feed is part of the string, so it both ends the "setboard" line and matches what
    // "fen" prints.
    const std::string fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\n";
    RunCases({
        {"fen\n", START_FEN_LINE},
        {"force\ne2e4\nfen\n", FEN_AFTER_E4},
        {"force\ne4\nfen\n", FEN_AFTER_E4},
        {"e2e5\nfen\n", "Unknown command: e2e5\n" + START_FEN_LINE},
        {"setboard " + fen + "fen\n", fen},
        {"setboard\nfen\n", START_FEN_LINE},
        {"undo\nremove\nfen\n", START_FEN_LINE},
        {"rep\n", "total = 1\n"},
        {"mt\n", ""},
        {"mt missing.fen\n", "Can't open file: missing.fen\n"},
    });
    std::string list = Reply("list\n");
    EXPECT_TRUE(list.ends_with(" -- total 20 moves\n")) << list;
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the answer.
    EXPECT_NE(Reply("eval\n").rfind("eval = ", 0), std::string::npos);
}

// A line holding both "moves" and "..." ends the program, in either order and even inside other
// text; one of them alone is an unknown command.
TEST(CommandLoop, ExitTestEndsTheProgramSilently)
{
    RunCases({
        {"position startpos moves e2e4 ... e7e5\nisready\n", ""},
        {"x...ymovesz\nisready\n", ""},
        {"moves\nisready\n", "Unknown command: moves\nreadyok\n"},
        {"...\nisready\n", "Unknown command: ...\nreadyok\n"},
        {"move ...\nisready\n", "Unknown command: move ...\nreadyok\n"},
    });
}

TEST(CommandLoop, ExitTestOnAConsole) { EXPECT_EQ(ReplyOnConsole("moves...\nisready\n"), "White(1): "); }

// Carriage returns are dropped at the end of a line but kept inside it, and a zero byte cuts the
// line there. Inputs with a zero byte need an explicit length, since a string built from a bare
// literal would stop at that byte.
TEST(CommandLoop, OddLines)
{
    const std::string x4095(4095, 'x');
    const std::string longest(MAX_LINE, 'x');
    const std::string dropped = "info string Line longer than 1048576 characters dropped\n";
    RunCases({
        {std::string(100000, 'x') + "\nisready\n", "Unknown command: " + std::string(100000, 'x') + "\nreadyok\n"},
        {std::string(4094, 'x') + "\n", "Unknown command: " + std::string(4094, 'x') + "\n"},
        {x4095 + "\n", "Unknown command: " + x4095 + "\n"},
        {longest + "\r\nisready\n", "Unknown command: " + longest + "\nreadyok\n"},
        // A longer line is dropped whole: none of its pieces runs as a command.
        {longest + "y\nisready\n", dropped + "readyok\n"},
        {std::string(3 * MAX_LINE, 'q') + "\nisready\n", dropped + "readyok\n"},
        {"quit" + std::string(MAX_LINE, ' ') + "\nisready\n", dropped + "readyok\n"},
        {longest + "y", dropped},
        {"\n", "Unknown command: \n"},
        {" isready\n", "Unknown command:  isready\n"},
        {"isready\r\n", "readyok\n"},
        {"isready\r\r\n", "readyok\n"},
        {"isready\n\r\n", "readyok\nUnknown command: \n"},
        {"isready\risready\r", "Unknown command: isready\risready\n"},
        {std::string("isready\0junk\n", 13), "readyok\n"},
        {std::string("is\0ready\n", 9), "Unknown command: is\n"},
        {std::string("\0\n", 2), "Unknown command: \n"},
        {"\xff\xfe\x80\n", "Unknown command: \xff\xfe\x80\n"},
        {"ping \xe9\xff\n", "pong \xe9\xff\n"},
        {"\x1b[2J\x07\x7f\n", "Unknown command: \x1b[2J\x07\x7f\n"},
    });
}

TEST(CommandLoop, EndOfInputEndsTheLoop)
{
    RunCases({
        {"", ""},
        {"isready", "readyok\n"},
        {"isready\nbogus", "readyok\nUnknown command: bogus\n"},
    });

    // "quit" ends it without waiting for the end of input.
    RunOptions o;
    o.input = "quit\n";
    // With the input left open, only "quit" can end the run; otherwise the timeout fails the test.
    o.closeInput = false;
    o.timeoutMs = 20000;
    ExpectCleanExit(RunQuelm(o));
}

TEST(CommandLoop, EndOfInputOnAConsole)
{
    EXPECT_EQ(ReplyOnConsole("isready\n"), "White(1): readyok\nWhite(1): ");
    EXPECT_EQ(ReplyOnConsole("isready"), "White(1): readyok\nWhite(1): ");
}

// A front end that stops reading its end of the pipe: the engine goes on to "quit" and exits 0.
TEST(CommandLoop, ClosedOutputPipe)
{
    RunOptions o;
    o.binary = "bash";
    // The delay lets head take its one byte and leave before the commands arrive, so their answers
    // meet a closed pipe. PIPESTATUS[1] is the engine's own status; without it bash would return
    // that of head. An engine killed by SIGPIPE would show as 141.
    o.args = {"-c",
        "(sleep 0.3; printf 'perft 4\\nlist\\nquit\\n') | '" + QuelmBinary() +
            "' | head -c 1 >/dev/null; exit ${PIPESTATUS[1]}"};
    RunResult r = RunQuelm(o);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0);
}

// Whatever arrives, the engine neither crashes nor hangs nor reports a fault.
TEST(CommandLoop, RandomBytes)
{
    // Fixed seeds give the same bytes in each run, so a failure can be repeated from the seed in
    // the trace.
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 random(seed);
        std::string input(1 << 16, '\0');
        for (char& c : input)
            c = char(random());
        // Every fourth stream has many short lines, so many lines reach the command table.
        if (seed % 2 == 0)
            for (size_t i = 0; i < input.size(); i += 1 + random() % 8)
                input[i] = '\n';
        SCOPED_TRACE(seed);
        RunResult r = RunPipe(input);
        ExpectCleanExit(r);
    }
}

}  // namespace
