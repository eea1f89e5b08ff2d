#include <chrono>
#include <thread>

#include "support.h"

namespace {

struct Conversation {
    const char* protocol;
    std::string start;  // set-up and a search that would run for minutes
    std::string moveNow;  // the line that makes the engine play at once
    std::string answer;  // how its move begins
};

const Conversation LONG_SEARCHES[] = {
    {"uci", "uci\nposition startpos moves e2e4\ngo infinite\n", "stop\n", "bestmove "},
    {"xboard", "xboard\nnew\npost\nst 300\ne2e4\n", "?\n", "move "},
    {"xboard stop", "xboard\nnew\npost\nst 300\ne2e4\n", "stop\n", "move "},
};

// A long search answers "isready" at once and goes on; the line that asks for the move ends it, and
// the engine then talks and quits as usual.
TEST(SearchCommands, ReadyWhileSearchingAndMoveOnRequest)
{
    for (const Conversation& c : LONG_SEARCHES) {
        SCOPED_TRACE(c.protocol);
        Session e;
        e.Send(c.start);
        // The line comes while the search is well under way.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::string seen;
        e.Send("isready\n");
        EXPECT_TRUE(e.WaitForLine("readyok", 5000, &seen)) << seen;
        EXPECT_EQ(seen.find(c.answer), std::string::npos) << "the search ended by itself:\n" << seen;
        e.Send(c.moveNow);
        EXPECT_TRUE(e.WaitForLine(c.answer, 5000, &seen)) << seen;
        e.Send("ping 3\n");
        EXPECT_TRUE(e.WaitForLine("pong 3", 5000, &seen)) << seen;
        e.Send("quit\n");
        ExpectCleanExit(e.Wait(5000));
    }
}

// "quit" in the middle of a long search ends the program at once with status 0.
TEST(SearchCommands, QuitDuringASearch)
{
    for (const Conversation& c : LONG_SEARCHES) {
        SCOPED_TRACE(c.protocol);
        Session e;
        e.Send(c.start);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        e.Send("quit\n");
        ExpectCleanExit(e.Wait(5000));
    }
}

// A move from the opponent is answered with a legal move of the other side; a clock at zero or below
// (Knights sends "wtime 0 btime 0") still gets the first iteration.
TEST(SearchCommands, MoveAnswered)
{
    const std::pair<std::string, std::string> cases[] = {
        {"uci\nposition startpos moves e2e4\ngo depth 4\n", "bestmove "},
        {"uci\nposition startpos moves e2e4\ngo wtime 0 btime 0 movestogo 40\n", "bestmove "},
        {"uci\nposition startpos moves e2e4\ngo wtime -300 btime -300 binc 0\n", "bestmove "},
        {"xboard\nnew\nsd 4\ne2e4\n", "move "},
    };
    for (const auto& [input, answer] : cases) {
        SCOPED_TRACE(input);
        Session e;
        e.Send(input);
        std::string seen;
        std::optional<std::string> line = e.WaitForLine(answer, 20000, &seen);
        ASSERT_TRUE(line.has_value()) << seen;
        if (answer == "bestmove ") {
            EXPECT_NE(seen.find("info multipv 1 depth 1 "), std::string::npos) << seen;
        }
        std::string move = line->substr(answer.size(), 4);
        e.Send("force\nsetboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\nlist\n");
        std::optional<std::string> list = e.WaitForLine("", 5000);
        while (list && list->find(" -- total ") == std::string::npos)
            list = e.ReadLine(5000);
        ASSERT_TRUE(list.has_value()) << seen;
        EXPECT_NE(list->find(move + " "), std::string::npos) << move << " is not in " << *list;
        e.Send("quit\n");
        ExpectCleanExit(e.Wait(5000));
    }
}

// The signature of the search: every build counts the same nodes, from the command line and from the
// console command alike, whatever the hash size.
TEST(SearchCommands, BenchSignature)
{
    constexpr const char* SIGNATURE = "Nodes searched: 2699395\n";
    for (const std::vector<std::string>& args : {std::vector<std::string> {"bench"}, {"-hash", "4", "bench"}}) {
        RunOptions o;
        o.args = args;
        o.closeInput = false;  // nothing is read
        o.timeoutMs = 300000;
        const RunResult r = RunQuelm(o);
        ExpectCleanExit(r);
        EXPECT_EQ(r.out.rfind(std::string("bench: 12 positions to depth 7\n") + SIGNATURE + "Nodes/second: ", 0), 0u)
            << r.out;
    }
    const std::string reply = Reply("bench\n");
    EXPECT_NE(reply.find(SIGNATURE), std::string::npos) << reply;
}

// The modern search's signature, held the same way; the console command counts with the search in use.
TEST(SearchCommands, ModernBenchSignature)
{
    constexpr const char* SIGNATURE = "Nodes searched: 946647\n";
    RunOptions o;
    o.args = {"-search", "modern", "bench"};
    o.closeInput = false;  // nothing is read
    o.timeoutMs = 300000;
    const RunResult r = RunQuelm(o);
    ExpectCleanExit(r);
    EXPECT_EQ(
        r.out.rfind(std::string("bench: 12 positions to depth 13, modern search\n") + SIGNATURE + "Nodes/second: ", 0),
        0u)
        << r.out;
    const std::string reply = Reply("search modern\nbench\n");
    EXPECT_NE(reply.find(SIGNATURE), std::string::npos) << reply;
}

}  // namespace
