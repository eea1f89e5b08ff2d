#include <chrono>
#include <optional>
#include <regex>
#include <sstream>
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

// The deepest iteration of the search's info lines, and how many nodes the last one counted.
std::pair<int, long long> LastIteration(const std::string& out)
{
    const size_t at = out.rfind("info multipv 1 depth ");
    if (at == std::string::npos)
        return {0, 0};
    const size_t nodes = out.find(" nodes ", at);
    return {std::stoi(out.substr(at + 21)), std::stoll(out.substr(nodes + 7))};
}

// A clock at zero or below with an increment (Knights sends "go depth 8 wtime 0 btime 0 winc 1000 binc
// 1000 movestogo 7" at every level) spends part of the increment: a depth or node count given as well
// is searched to within it. Without an increment the first iteration is all, at once.
TEST(SearchCommands, EmptyClockWithAnIncrement)
{
    const struct {
        const char* go;
        int least, most;  // the deepest iteration
    } cases[] = {
        {"go depth 8 wtime 0 btime 0 winc 1000 binc 1000 movestogo 7", 2, 8},
        {"go depth 6 wtime 0 btime 0 winc 60000 binc 60000 movestogo 7", 6, 6},
        {"go depth 6 wtime -500 btime -500 winc 60000 binc 60000", 6, 6},
        {"go wtime 0 btime 0 winc 1000 binc 1000", 2, 63},
        {"go depth 8 wtime 0 btime 0 movestogo 7", 1, 1},
        // No more increment than the move overhead: nothing to spend.
        {"go depth 8 wtime 0 btime 0 winc 100 binc 100", 1, 1},
    };
    // The search, with the input kept open (its end would stop the search).
    auto search = [](const std::string& go) {
        Session e;
        e.Send("position startpos\n" + go + "\n");
        std::string seen;
        EXPECT_TRUE(e.WaitForLine("bestmove ", 60000, &seen).has_value()) << seen;
        e.Send("quit\n");
        ExpectCleanExit(e.Wait());
        return seen;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.go);
        const std::string out = search(c.go);
        const int depth = LastIteration(out).first;
        EXPECT_GE(depth, c.least) << out;
        EXPECT_LE(depth, c.most) << out;
    }
    // A node count within the increment.
    const std::string out = search("go nodes 20000 wtime 0 btime 0 winc 60000 binc 60000");
    const auto [depth, nodes] = LastIteration(out);
    EXPECT_GE(depth, 2) << out;
    EXPECT_LE(nodes, 20000 + 1024) << out;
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

// What OpenBench's workers read from "ENGINE bench": from the last line up, the first line with a
// number after or before "nodes", or after "nodes searched", gives the node count, and the first with
// a number after or before "nps", or after "nodes second", the speed. Every run of characters other
// than letters, digits and spaces reads as one space; case does not count.
struct BenchReading {
    std::optional<long long> nodes, nps;
};

BenchReading ReadAsOpenBench(const std::string& output)
{
    static const std::regex other("[^a-zA-Z0-9 ]+");
    static const std::regex nodes(R"(\d+\s+nodes|nodes\s+\d+|nodes searched\s+\d+)", std::regex::icase);
    static const std::regex nps(R"(\d+\s+nps|nps\s+\d+|nodes second\s+\d+)", std::regex::icase);
    static const std::regex number(R"(\d+)");
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(std::regex_replace(line, other, " "));
    BenchReading reading;
    auto take = [](const std::string& line, const std::regex& pattern, std::optional<long long>& value) {
        std::smatch found, digits;
        if (value || !std::regex_search(line, found, pattern))
            return;
        const std::string text = found.str();
        std::regex_search(text, digits, number);
        value = std::stoll(digits.str());
    };
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        take(*line, nodes, reading.nodes);
        take(*line, nps, reading.nps);
    }
    return reading;
}

// The bench as an OpenBench worker runs it, standard error included: the signature and a speed.
TEST(SearchCommands, BenchAsOpenBenchReadsIt)
{
    RunOptions o;
    o.args = {"bench"};
    o.closeInput = false;
    o.timeoutMs = 300000;
    const RunResult r = RunQuelm(o);
    ExpectCleanExit(r);
    const BenchReading reading = ReadAsOpenBench(r.out + r.err);
    EXPECT_EQ(reading.nodes, 2699395) << r.out;
    ASSERT_TRUE(reading.nps.has_value()) << r.out;
    EXPECT_GT(*reading.nps, 0) << r.out;
}

// The modern search's signature, held the same way; the console command counts with the search in use.
TEST(SearchCommands, ModernBenchSignature)
{
    constexpr const char* SIGNATURE = "Nodes searched: 878978\n";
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
