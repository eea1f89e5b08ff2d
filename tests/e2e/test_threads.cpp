#include <chrono>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "support.h"

namespace {

// The threads of a process and the processor time they have used, in clock ticks, in all and each.
struct ThreadUse {
    int threads = 0;
    long ticks = 0;
    std::map<std::string, long> each;
};

ThreadUse UseOf(int pid)
{
    ThreadUse use;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return use;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream stat(dir + "/" + e->d_name + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The fields after the name in brackets: state is the first, user and system time the 12th and 13th.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        long user = 0, system = 0;
        for (int i = 1; i <= 13 && fields >> field; i++) {
            if (i == 12)
                user = std::stol(field);
            if (i == 13)
                system = std::stol(field);
        }
        use.threads++;
        use.ticks += user + system;
        use.each[e->d_name] = user + system;
    }
    closedir(d);
    return use;
}

// Between searches the helpers sleep: no thread uses the processor. Returns the number of threads.
int ExpectIdle(int pid)
{
    const ThreadUse before = UseOf(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const ThreadUse after = UseOf(pid);
    EXPECT_LE(after.ticks - before.ticks, 2);
    return after.threads;
}

// The threads that used the processor over half a second: a searching thread is never without it
// that long, even on a busy machine.
int BusyThreads(int pid)
{
    const ThreadUse before = UseOf(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const ThreadUse after = UseOf(pid);
    int busy = 0;
    for (const auto& [thread, ticks] : after.each) {
        const auto was = before.each.find(thread);
        busy += was != before.each.end() && ticks > was->second;
    }
    return busy;
}

// UCI on four threads: moves for a depth and for "stop", the threads asleep between searches, the
// hash resized between searches, a change of "Threads" during a search carried out after it, and "quit" during a
// search.
TEST(Threads, UciSearchesOnFourThreads)
{
    Conversation c;
    c.Send("uci\nsetoption name Threads value 4\nisready\n");
    ASSERT_TRUE(c.Expect("readyok"));
    const int four = ExpectIdle(c.engine.Pid());
    c.Send("position startpos moves e2e4\ngo depth 8\n");
    std::optional<std::string> move = c.Expect("bestmove ");
    ASSERT_TRUE(move) << c.seen;
    EXPECT_NE(*move, "bestmove 0000");
    EXPECT_EQ(ExpectIdle(c.engine.Pid()), four);
    // The table the helpers share resized between searches.
    c.Send("setoption name Hash value 8\ngo depth 7\n");
    move = c.Expect("bestmove ");
    ASSERT_TRUE(move) << c.seen;
    EXPECT_NE(*move, "bestmove 0000");

    c.Send("go infinite\n");
    ASSERT_TRUE(c.Expect("info multipv 1 depth 3 ")) << c.seen;
    c.Send("setoption name Threads value 1\nstop\n");
    ASSERT_TRUE(c.Expect("bestmove ")) << c.seen;
    c.Send("isready\n");
    ASSERT_TRUE(c.Expect("readyok"));
    // A sanitizer may have a thread of its own beside the engine's.
    EXPECT_EQ(ExpectIdle(c.engine.Pid()), four - 3);
    c.Send("setoption name Threads value 257\nsetoption name Threads value 0\nisready\n");
    ASSERT_TRUE(c.Expect("readyok"));
    EXPECT_NE(c.seen.find("info string Threads must be a whole number from 1 to 256, not 257: unchanged\n"),
        std::string::npos);

    // "quit" during a search on four threads: the program ends without a move.
    c.Send("setoption name Threads value 4\ngo infinite\n");
    ASSERT_TRUE(c.Expect("info multipv 1 depth 3 ")) << c.seen;
    c.seen.clear();
    c.Send("quit\n");
    c.ExpectCleanEnd();
    EXPECT_EQ(c.seen.find("bestmove"), std::string::npos) << c.seen;
}

// xboard on four threads: analysis, a test suite and perft, the last as on one thread, stopped too.
TEST(Threads, AnalysisSuiteAndPerftOnFourThreads)
{
    TempDir dir;
    dir.Write("two.epd", "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#;\n6k1/5ppp/8/8/8/8/8/R5K1 w - - am Kf1;\n");
    Conversation c;
    c.Send("xboard\ncores 4\nanalyze\n");
    ASSERT_TRUE(c.Thinking());
    ASSERT_TRUE(c.Thinking());
    c.Send("e2e4\n");
    ASSERT_TRUE(c.Expect("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1")) << c.seen;
    ASSERT_TRUE(c.Thinking());
    c.Send("exit\nnew\nepdtest " + dir.File("two.epd") + " 2\n");
    EXPECT_EQ(c.Expect("Score: "), "Score: 1 / 1") << c.seen;
    EXPECT_EQ(c.Expect("Score: "), "Score: 2 / 2") << c.seen;
    c.Send("perft 3\n");
    EXPECT_TRUE(c.Expect(" Nodes: 8902"));
    ASSERT_TRUE(c.Expect(" Knps: "));
    // A count stopped after its first root move: the threads still counting the others give up.
    std::string stopped;
    c.Send("perft 5\nexit\nping 4\n");
    ASSERT_TRUE(c.engine.WaitForLine("pong 4", 60000, &stopped));
    EXPECT_EQ(stopped, "\n\n h2h3 - 181044\npong 4\n");
    const int four = ExpectIdle(c.engine.Pid());
    c.Send("cores 1\nping 2\n");
    ASSERT_TRUE(c.Expect("pong 2"));
    EXPECT_EQ(ExpectIdle(c.engine.Pid()), four - 3);
    c.Send("quit\n");
    c.ExpectCleanEnd();
}

// Pondering on four threads: the helpers search from "go ponder" on and go on after "ponderhit"; in
// xboard a line that ends the pondering ends them too, and no move follows.
TEST(Threads, PonderingOnFourThreads)
{
    {
        Conversation c;
        c.Send("uci\nsetoption name Threads value 4\nsetoption name Ponder value true\nisready\n");
        ASSERT_TRUE(c.Expect("readyok"));
        c.Send("position startpos moves e2e4 e7e5\ngo ponder wtime 600000 btime 600000\n");
        ASSERT_TRUE(c.Expect("info multipv 1 depth 3 ")) << c.seen;
        EXPECT_GE(BusyThreads(c.engine.Pid()), 4);
        c.Send("ponderhit\n");
        EXPECT_GE(BusyThreads(c.engine.Pid()), 4);
        c.Send("stop\n");
        ASSERT_TRUE(c.Expect("bestmove ")) << c.seen;
        c.Send("isready\n");
        ASSERT_TRUE(c.Expect("readyok"));
        ExpectIdle(c.engine.Pid());
        c.Send("quit\n");
        c.ExpectCleanEnd();
    }
    {
        Conversation c;
        c.Send("xboard\nprotover 2\nhard\ncores 4\nnew\nlevel 0 10 0\ntime 60000\notim 60000\nst 1\ngo\n");
        ASSERT_TRUE(c.Expect("move ")) << c.seen;
        EXPECT_GE(BusyThreads(c.engine.Pid()), 4) << c.seen;
        std::string after;
        c.Send("force\nping 3\n");
        ASSERT_TRUE(c.engine.WaitForLine("pong 3", 10000, &after));
        EXPECT_EQ(after.find("move "), std::string::npos) << after;
        ExpectIdle(c.engine.Pid());
        c.Send("quit\n");
        c.ExpectCleanEnd();
    }
}

}  // namespace
