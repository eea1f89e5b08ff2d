// Input while the engine thinks, through pipes as a front end sends it: lines written together,
// resets during the engine's turn, "go infinite", signals and the end of input.
#include <csignal>
#include <string>
#include <thread>

#include "support.h"

namespace {

using namespace std::chrono_literals;

// The values of every "<word> N" of the text, in order.
std::vector<long long> Values(const std::string& text, const std::string& word)
{
    std::vector<long long> values;
    const std::string key = " " + word + " ";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
        values.push_back(std::stoll(text.substr(at + key.size())));
    return values;
}

// The move of the last "bestmove" line of the text.
std::string BestMove(const std::string& text)
{
    size_t at = text.rfind("bestmove ");
    if (at == std::string::npos)
        return "";
    at += 9;
    return text.substr(at, text.find('\n', at) - at);
}

// The output of the last search: what follows the "bestmove" line before the last one.
std::string LastSearch(const std::string& out)
{
    const size_t last = out.rfind("\nbestmove ");
    const size_t before =
        last == std::string::npos || last == 0 ? std::string::npos : out.rfind("\nbestmove ", last - 1);
    return out.substr(before == std::string::npos ? 0 : before + 1);
}

// Ends the session with "quit" and expects a clean exit.
void Quit(Session& s)
{
    s.Send("quit\n");
    ExpectCleanExit(s.Wait());
}

// "?" and "ping" in one write: the move comes first, then the pong, every time.
TEST(ThinkingInput, QuestionMarkThenPingInOneWrite)
{
    Session s;
    s.Send("xboard\nst 30\n");
    for (int i = 1; i <= 50; i++) {
        SCOPED_TRACE(i);
        s.Send("new\ngo\n");
        ASSERT_TRUE(s.WaitFor(START_FEN_LINE));
        s.Send("?\nping " + std::to_string(i) + "\n");
        ASSERT_TRUE(s.WaitFor("\nmove "));
        ASSERT_TRUE(s.WaitFor("\npong " + std::to_string(i) + "\n"));
    }
    EXPECT_EQ(s.Output().find("Unknown command"), std::string::npos);
    Quit(s);
}

// "stop", "position" and "go" written together are all honoured, in order.
TEST(ThinkingInput, StopPositionGoInOneWrite)
{
    Session s;
    s.Send("position startpos\ngo infinite\n");
    ASSERT_TRUE(s.WaitFor("info multipv 1 depth 2 "));
    s.Send("stop\nposition startpos moves e2e4\ngo depth 3\n");
    ASSERT_TRUE(s.WaitFor("bestmove "));
    ASSERT_TRUE(s.WaitFor("info multipv 1 depth 3 "));
    ASSERT_TRUE(s.WaitFor("bestmove "));
    // The second search was Black's, after e2e4: its move starts on Black's side of the board.
    const std::string reply = BestMove(s.Output());
    ASSERT_EQ(reply.size(), 4u);
    EXPECT_TRUE(reply[1] == '7' || reply[1] == '8') << reply;
    Quit(s);
}

// "isready" in the same write as "go infinite" is answered while the search runs.
TEST(ThinkingInput, IsReadyDuringInfiniteSearch)
{
    Session s;
    s.Send("position startpos\ngo infinite\nisready\n");
    ASSERT_TRUE(s.WaitFor("readyok\n", 2000));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(s.Rest().find("bestmove"), std::string::npos);
    s.Send("stop\n");
    EXPECT_TRUE(s.WaitFor("bestmove "));
    Quit(s);
}

// Half a line during a search holds nothing up: the move comes on time, and the line is answered
// once its end arrives.
TEST(ThinkingInput, HalfALineDoesNotHoldUpTheSearch)
{
    Session s;
    s.Send("xboard\nst 0.3\nnew\ngo\n");
    ASSERT_TRUE(s.WaitFor(START_FEN_LINE));
    s.Send("isre");
    ASSERT_TRUE(s.WaitFor("\nmove ", 3000));
    s.Send("ady\n");
    ASSERT_TRUE(s.WaitFor("readyok\n", 3000));
    Quit(s);
}

// A reset sent while the engine thinks ends the search without a move and then takes effect.
TEST(ThinkingInput, ResetDuringTheEnginesTurn)
{
    const std::string fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\n";
    const std::string afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n";
    const struct {
        std::string reset;
        std::string fen;
    } cases[] = {
        {"force", afterE4},
        {"new", START_FEN_LINE},
        {"result 1-0 {White wins}", START_FEN_LINE},
        {"undo", START_FEN_LINE},
        {"setboard " + fen, fen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reset);
        Session s;
        s.Send("xboard\nst 30\nforce\ne2e4\ngo\n");
        ASSERT_TRUE(s.WaitFor(afterE4));
        std::this_thread::sleep_for(50ms);
        s.Send(c.reset + "\nfen\nping 1\n");
        ASSERT_TRUE(s.WaitFor("pong 1\n", 5000));
        EXPECT_EQ(s.Output().find("\nmove "), std::string::npos);
        EXPECT_NE(s.Output().find(c.fen + "pong 1\n"), std::string::npos) << s.Output();
        // Nothing was left running: the engine stays quiet until it is told to move.
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(s.Rest(), "");
        Quit(s);
    }
}

// "setoption" during a search: MultiPV at once, every other option once the search has ended, in the
// order given, with its answer then; nothing is dropped.
TEST(ThinkingInput, OptionsSetDuringASearch)
{
    const std::string corners = "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1h1\n";
    Session s;
    s.Send("position startpos\ngo infinite\n");
    ASSERT_TRUE(s.WaitFor("info multipv 1 depth 2 "));
    s.Send("setoption name MultiPV value 2\nsetoption name Ponder value true\nsetoption name UCI_Chess960 value true\n"
           "setoption name Hash value 0\nsetoption name Nothing value 1\nisready\n");
    ASSERT_TRUE(s.WaitFor("readyok\n"));
    ASSERT_TRUE(s.WaitFor("info multipv 2 depth "));
    EXPECT_EQ(s.Output().find("info string"), std::string::npos) << s.Output();
    s.Send("stop\n");
    ASSERT_TRUE(s.WaitFor("\nbestmove "));
    ASSERT_TRUE(s.WaitFor("\ninfo string Hash must be a whole number from 1 to 51738, not 0: unchanged\n"
                          "info string unknown option Nothing\n"));
    // Castling as the king taking its rook: Chess960 is on. Pondering is on: the move comes with the
    // reply expected.
    s.Send(corners + "fen\ngo depth 2\n");
    ASSERT_TRUE(s.WaitFor("r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1\n"));
    std::optional<std::string> best = s.WaitForLine("bestmove ", 20000);
    ASSERT_TRUE(best.has_value());
    EXPECT_NE(best->find(" ponder "), std::string::npos) << *best;
    Quit(s);
}

// Under a protocol a command the search has no use for waits for the move and is then carried out; a
// line that is no command is dropped, as a front end expects no answer to it then.
TEST(ThinkingInput, CommandsWaitForTheMove)
{
    Session s;
    s.Send("position startpos\ngo infinite\n");
    ASSERT_TRUE(s.WaitFor("info multipv 1 depth 2 "));
    s.Send("fen\nzz\nisready\n");
    ASSERT_TRUE(s.WaitFor("readyok\n"));
    s.Send("stop\nping 1\n");
    ASSERT_TRUE(s.WaitFor("\nbestmove "));
    ASSERT_TRUE(s.WaitFor("\n" + START_FEN_LINE + "pong 1\n"));
    EXPECT_EQ(s.Output().find("Unknown command"), std::string::npos) << s.Output();
    Quit(s);
}

// The console language through a pipe, without "uci", is a person's: a word typed while the engine
// answers a move is refused after the move, not lost.
TEST(ThinkingInput, ConsoleLanguageThroughAPipeKeepsEveryLine)
{
    Session s;
    s.Send("st 2\ne4\nzz\n");
    ASSERT_TRUE(s.WaitFor("\nbestmove "));
    ASSERT_TRUE(s.WaitFor("Unknown command: zz\n"));
    Quit(s);
}

// "Clear Hash" during a search empties the tables once it has ended: the next search counts the
// nodes of a fresh engine.
TEST(ThinkingInput, ClearHashDuringASearch)
{
    // The node counts of the depth-7 search of the start position, one an iteration.
    auto nodes = [](Session& s) {
        s.Send("position startpos\ngo depth 7\n");
        std::vector<long long> counts;
        while (std::optional<std::string> line = s.ReadLine(60000)) {
            if (line->starts_with("info multipv "))
                counts.push_back(Values(*line, "nodes").at(0));
            if (line->starts_with("bestmove "))
                break;
        }
        return counts;
    };
    Session fresh;
    const std::vector<long long> expected = nodes(fresh);
    Quit(fresh);
    Session s;
    s.Send("position startpos moves e2e4 e7e5\ngo infinite\n");
    ASSERT_TRUE(s.WaitFor("info multipv 1 depth 5 "));
    s.Send("setoption name Clear Hash\nstop\n");
    ASSERT_TRUE(s.WaitFor("bestmove "));
    EXPECT_EQ(nodes(s), expected);
    Quit(s);
}

// The UCI limits of one "go": movetime, depth and nodes end the search by themselves, also after a
// "go infinite" (no 24 hours left over).
TEST(ThinkingInput, GoLimitsEndTheSearch)
{
    Session s;
    s.Send("position startpos\ngo infinite\n");
    ASSERT_TRUE(s.WaitFor("info multipv 1 depth 2 "));
    s.Send("stop\n");
    ASSERT_TRUE(s.WaitFor("bestmove "));

    s.Send("go depth 5\n");
    ASSERT_TRUE(s.WaitFor("bestmove "));
    std::vector<long long> depths = Values(LastSearch(s.Output()), "depth");
    ASSERT_FALSE(depths.empty());
    EXPECT_EQ(depths.back(), 5);

    s.Send("go nodes 20000\n");
    ASSERT_TRUE(s.WaitFor("bestmove "));
    for (long long n : Values(LastSearch(s.Output()), "nodes"))
        EXPECT_LE(n, 20000 + 1024);

    const auto start = std::chrono::steady_clock::now();
    s.Send("go movetime 100\n");
    ASSERT_TRUE(s.WaitFor("bestmove "));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    for (long long t : Values(LastSearch(s.Output()), "time"))
        EXPECT_LE(t, 100);

    // Values below the least are clamped to it, never read as "no limit": after a long clock, a
    // negative move time, depth 0 and nodes 0 still end the search at once.
    s.Send("go wtime 600000 winc 3000\n");
    std::this_thread::sleep_for(300ms);
    s.Send("stop\n");
    ASSERT_TRUE(s.WaitFor("bestmove "));
    for (const char* go : {"go movetime -5\n", "go depth 0\n", "go nodes 0\n"}) {
        SCOPED_TRACE(go);
        const auto begun = std::chrono::steady_clock::now();
        s.Send(go);
        ASSERT_TRUE(s.WaitFor("bestmove ", 10000));
        EXPECT_LT(std::chrono::steady_clock::now() - begun, 2s);
    }
    Quit(s);
}

// "go infinite" never answers before "stop", even when the search has nothing more to do: a lone
// bishop (depth 63 in no time), a mated side (no move at all) and a position that cannot be played.
TEST(ThinkingInput, InfiniteSearchWaitsForStop)
{
    const struct {
        const char* fen;
        const char* claim;
        const char* move;
    } cases[] = {
        {"8/8/8/4k3/8/8/8/4KB2 w - - 0 1", "info string 1/2-1/2 {Draw: material}\n", nullptr},
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "info string 1-0 {White mates}\n", "bestmove 0000\n"},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", "info string Illegal position\n", "bestmove 0000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        Session s;
        s.Send(std::string("position fen ") + c.fen + "\ngo infinite\n");
        ASSERT_TRUE(s.WaitFor(c.claim));
        std::this_thread::sleep_for(300ms);
        s.Send("isready\n");
        ASSERT_TRUE(s.WaitFor("readyok\n"));
        EXPECT_EQ(s.Output().find("bestmove"), std::string::npos);
        s.Send("stop\n");
        ASSERT_TRUE(s.WaitFor("bestmove "));
        if (c.move != nullptr) {
            EXPECT_TRUE(s.Output().ends_with(c.move)) << s.Output();
        }
        Quit(s);
    }
}

// A position whose first iteration runs for minutes (checks extended move after move): the time limit
// and the front end's lines still end the search, with a legal move.
TEST(ThinkingInput, LongFirstIterationStillStops)
{
    const std::string fen = "2r1kb1r/4p2p/2N1P1p1/2P2p2/Q1p5/4P3/PP5P/2KR2R1 w k - 1 23";
    const std::string searches[] = {
        "go movetime 300\n", "go wtime 3970 btime 8850 winc 100 binc 100\n", "go infinite\nisready\nstop\n"};
    for (const std::string& go : searches) {
        SCOPED_TRACE(go);
        Session s;
        s.Send("position fen " + fen + "\n" + go);
        ASSERT_TRUE(s.WaitFor("bestmove ", 5000));
        s.Send("position fen " + fen + " moves " + BestMove(s.Output()) + "\nisready\n");
        ASSERT_TRUE(s.WaitFor("readyok\n", 5000));
        EXPECT_EQ(s.Output().find("info string illegal move"), std::string::npos) << s.Output();
        Quit(s);
    }
}

// xboard interrupts its engines with SIGINT: through a pipe it changes nothing.
TEST(ThinkingInput, InterruptSignalIgnoredOnAPipe)
{
    Session s;
    s.Send("position startpos\ngo infinite\n");
    ASSERT_TRUE(s.WaitFor("info multipv 1 depth 2 "));
    s.Signal(SIGINT);
    std::this_thread::sleep_for(100ms);
    s.Send("isready\n");
    ASSERT_TRUE(s.WaitFor("readyok\n"));
    s.Send("stop\n");
    ASSERT_TRUE(s.WaitFor("bestmove "));
    Quit(s);
}

// At a console Ctrl-C still ends the program.
TEST(ThinkingInput, InterruptSignalEndsAConsoleRun)
{
    RunOptions o;
    o.binary = "bash";
    o.args = {"-c", "(sleep 0.5; kill -INT $$) & exec '" + QuelmBinary() + "'"};
    o.terminal = true;
    o.closeInput = false;
    o.input = "st 30\ngo\n";
    o.timeoutMs = 20000;
    RunResult r = RunQuelm(o);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, SIGINT);
}

// The end of input during a search plays the move found so far and ends the program.
TEST(ThinkingInput, EndOfInputDuringASearch)
{
    const struct {
        const char* go;
        const char* searching;  // seen once the search is under way
    } cases[] = {
        {"go infinite\n", " depth 2 "},
        {"go movetime 60000\n", " depth 2 "},
        {"position fen 8/8/8/4k3/8/8/8/4KB2 w - - 0 1\ngo infinite\n", " depth 63 "},
        {"xboard\npost\nst 60\ngo\n", "\n  2 "},
    };
    for (const auto& [go, searching] : cases) {
        SCOPED_TRACE(go);
        Session s;
        s.Send(go);
        ASSERT_TRUE(s.WaitFor(searching));
        s.CloseInput();
        RunResult r = s.Wait(5000);
        ExpectCleanExit(r);
        EXPECT_TRUE(r.out.find("bestmove ") != std::string::npos || r.out.find("\nmove ") != std::string::npos);
    }
}

}  // namespace
