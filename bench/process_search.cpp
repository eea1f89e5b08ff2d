// Whole-process search benchmarks: nodes per second over a fixed set of positions beside Debian's
// toga2 and stockfish, time to depth 10, memory, and the time a fixed "st 1" move really takes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "harness.h"

namespace {

using Clock = std::chrono::steady_clock;

// Middle games and end games from play, none with fewer than six pieces. Mating attacks are left
// out: with every check and every single reply extended, their fixed-depth trees explode (a queen
// and knight against a bare king take over 90 million nodes at depth 6), which measures the
// extensions rather than the speed.
const char* const POSITIONS[] = {
    "r1bqkb1r/pp3ppp/2n1pn2/2pp4/3P4/2PBPN2/PP3PPP/RNBQK2R w KQkq - 0 6",
    "r2q1rk1/1pp1p2p/2n1b1pb/p2p4/1PNPP1n1/P5P1/2P3BP/BR1QK2R b K e3 0 17",
    "rnbqkb1r/p1pp1ppp/1p2pn2/8/2PP4/5N2/PP2PPPP/RNBQKB1R w KQkq - 0 4",
    "r3r1kq/1Pb2p2/4n1pp/pB2p3/P3P1Q1/1bP5/1P3PPP/1R1R2K1 b - - 6 29",
    "r3kb1r/pp2pppp/q7/N1p5/Q7/6Pn/PP2RPBP/R4K2 b kq - 6 18",
    "r1b4r/1pp1qkp1/p2p3p/3P1p1P/3Q3N/2N5/PPP2PP1/R1B3K1 b - - 0 17",
    "8/8/5p2/4p1p1/4P2p/1k2PKnP/6P1/8 b - - 3 61",
    "2brqr2/npP1pk1p/p4p1b/1N1N2p1/PP1P1P1P/4B3/2PQB1P1/R4RK1 b - a3 0 23",
    "6k1/p1p3pp/1p1b4/1R6/1P3p2/PK1P1P2/2P1rq2/1R1Q4 w - - 2 33",
    "3r4/1k4p1/1b1p2Np/3np3/R4p2/2B2P2/PPr3PP/3R3K w - - 11 35",
    "Q5nr/2rk1ppp/2n1p3/1B1pPbNN/2pP3q/2P4P/PP3PP1/R4RK1 w - - 1 19",
    "2r3k1/pp3pp1/2n1p2p/3p4/3P4/P1N1P3/1P3PPP/2R3K1 w - - 0 25",
    "5rk1/3P2pp/2P5/1nN1p3/4P3/7P/r2R2PK/8 w - - 0 45",
    "r3r2k/2pqp3/6R1/p1p1Pp2/3P4/2N2Q2/PPP5/2K5 w - - 0 28",
    "2r2rk1/pp3ppp/4p1b1/1P6/6P1/PQbPq3/4BpKP/1NR2R2 w - - 2 21",
    "r1q1kb1r/1ppbnpp1/p1n1p3/4P2p/4B2B/2N2N2/PPP2PPP/R2Q1RK1 w kq - 2 12",
    "r2q1rk1/pb2bppp/1pn1pn2/2pp4/3P4/1PNBPN2/PB3PPP/R2Q1RK1 w - - 0 10",
    "r2r2k1/1p3ppp/4bq2/1pp5/4PN2/2P3B1/P1Q3PP/R3R2K w - - 4 23",
    "r1bnk2r/p5p1/p5nQ/2p1p3/1b2p1P1/BPN5/P1P2P1P/R2K2R1 b kq - 0 21",
    "r1b1k1nr/1p4pp/pq2pp2/2Ppn3/8/P1P4P/1BP1KPP1/R2Q1BNR w kq - 0 11",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP1QPPP/R4RK1 w - - 0 12",
    "r1bqkbnr/1ppp1ppp/p1n5/4p3/B3P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 1 4",
    "rnbq1rk1/ppp2ppp/4pn2/8/1bBPP3/2NQ1N2/PP3PPP/R1B1K2R b KQ - 2 8",
    "5rk1/1n3p2/1pqp2n1/r4PRp/1QP5/8/P5PP/2K2B1R w - - 2 29",
    "r2qkb1r/pp3ppp/n3p3/2P1P3/4p1b1/2Q1B3/PPP1NPPP/R3KB1R b KQkq - 1 10",
    "3N3b/4n3/1P2pk2/3p1ppp/3P3q/2N1P3/2P1QPPP/R5K1 b - - 1 29",
    "8/4K3/3N2k1/1p1PP2p/3n4/1p6/5r2/2R5 w - - 12 53",
    "rnbqk2r/pp1p1ppp/3b1n2/2pP4/4P3/2N5/PP3PPP/R1BQKBNR b KQkq e3 0 6",
    "r1bq1rk1/pppnppbp/2np2p1/4P3/3P1P2/2N2N2/PPP1B1PP/R1BQK2R w KQ - 5 8",
    "2r2b1k/p1n2rpp/5p2/4pb2/3PNB2/7P/PPPK1PP1/RN4R1 b - - 4 24",
    "8/5pk1/6p1/3P3p/1p2R2P/1P2K1P1/r7/8 w - - 0 45",
    "r4rk1/1b2qppp/p3pn2/1pb5/4P3/P1N2N2/1PQ1BPPP/R1B2RK1 w - - 0 14",
};

struct SearchFigures {
    long long nodes = 0;
    long long ms = 0;
};

// Reads to "bestmove", keeping the node count and time of the last info line that has both.
SearchFigures UciSearch(Session& e, const std::string& fen, const std::string& go, int timeoutMs)
{
    e.Send("position fen " + fen + "\n" + go + "\n");
    SearchFigures f;
    for (;;) {
        std::optional<std::string> line = e.ReadLine(timeoutMs);
        if (!line || line->rfind("bestmove", 0) == 0)
            return f;
        std::istringstream words(*line);
        std::string w;
        long long nodes = -1, ms = -1;
        while (words >> w) {
            if (w == "nodes")
                words >> nodes;
            else if (w == "time")
                words >> ms;
        }
        if (nodes >= 0 && ms >= 0) {
            f.nodes = nodes;
            f.ms = ms;
        }
    }
}

std::string Find(const char* name)
{
    for (std::string dir : {"/usr/games/", "/usr/bin/"})
        if (access((dir + name).c_str(), X_OK) == 0)
            return dir + name;
    return "";
}

long ResidentKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

void StartUci(Session& e)
{
    e.Send("uci\nisready\n");
    e.WaitForLine("readyok", 10000);
}

// Node total and time of one quelm binary over the positions; "" is the one under test. With
// modern, the modern search (an earlier build without the option searches its one search).
SearchFigures QuelmTotal(const std::string& binary, int depth, bool modern = false)
{
    Session q({}, binary);
    StartUci(q);
    if (modern) {
        q.Send("setoption name Search value Modern\nisready\n");
        q.WaitForLine("readyok", 10000);
    }
    SearchFigures total;
    for (const char* fen : POSITIONS) {
        SearchFigures f = UciSearch(q, fen, "go depth " + std::to_string(depth), 120000);
        total.nodes += f.nodes;
        total.ms += f.ms;
    }
    return total;
}

// The build under test, then each other quelm binary (earlier builds) on the same positions, then
// toga2 and stockfish, all in one run: the quelm node totals must be equal.
void NodesPerSecond(int depth, const std::vector<std::string>& others = {})
{
    std::printf("nodes per second over %zu positions: quelm at depth %d, the others 1 s a position\n",
        std::size(POSITIONS), depth);
    std::printf("%-10s %14s %10s %12s\n", "engine", "nodes", "ms", "nps");
    double quelmRate = 0, togaRate = 0, stockfishRate = 0;
    const auto rate = [](const SearchFigures& f) { return f.ms > 0 ? f.nodes * 1000.0 / double(f.ms) : 0; };
    const SearchFigures own = QuelmTotal("", depth);
    quelmRate = rate(own);
    std::printf("%-10s %14lld %10lld %12.0f\n", "quelm", own.nodes, own.ms, quelmRate);
    for (const std::string& other : others) {
        const SearchFigures f = QuelmTotal(other, depth);
        std::printf("%-10s %14lld %10lld %12.0f  %s; this / it = %.3f\n", "quelm", f.nodes, f.ms, rate(f),
            other.c_str(), rate(f) > 0 ? quelmRate / rate(f) : 0.0);
        if (f.nodes != own.nodes)
            std::printf("NODE TOTALS DIFFER\n");
    }
    // The modern search prunes far more: five plies deeper gives it a tree of a like size. Its node
    // totals differ from build to build wherever its evaluation does.
    const SearchFigures modern = QuelmTotal("", depth + 5, true);
    const double modernRate = rate(modern);
    std::printf("%-10s %14lld %10lld %12.0f  depth %d; modern / classic = %.3f\n", "modern", modern.nodes, modern.ms,
        modernRate, depth + 5, quelmRate > 0 ? modernRate / quelmRate : 0.0);
    for (const std::string& other : others) {
        const SearchFigures f = QuelmTotal(other, depth + 5, true);
        std::printf("%-10s %14lld %10lld %12.0f  %s; this / it = %.3f\n", "modern", f.nodes, f.ms, rate(f),
            other.c_str(), rate(f) > 0 ? modernRate / rate(f) : 0.0);
    }
    for (const char* name : {"toga2", "stockfish"}) {
        std::string path = Find(name);
        if (path.empty()) {
            std::printf("%-10s not installed (make deps)\n", name);
            continue;
        }
        Session e({}, path);
        StartUci(e);
        e.Send("setoption name Threads value 1\nisready\n");
        e.WaitForLine("readyok", 10000);
        SearchFigures total;
        for (const char* fen : POSITIONS) {
            SearchFigures f = UciSearch(e, fen, "go movetime 1000", 10000);
            total.nodes += f.nodes;
            total.ms += f.ms;
        }
        (std::string(name) == "toga2" ? togaRate : stockfishRate) = rate(total);
        std::printf("%-10s %14lld %10lld %12.0f\n", name, total.nodes, total.ms, rate(total));
    }
    if (togaRate > 0)
        std::printf("quelm / toga2 = %.2f (target: at least 2)\n", quelmRate / togaRate);
    if (stockfishRate > 0)
        std::printf("quelm / stockfish = %.2f\n", quelmRate / stockfishRate);
}

void TimeToDepthTen()
{
    const std::pair<const char*, const char*> cases[] = {
        {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"middle 1", POSITIONS[1]},
        {"middle 2", POSITIONS[28]},
    };
    Session q;
    StartUci(q);
    std::printf("\ntime to complete depth 10\n");
    long before = ResidentKilobytes(q.Pid());
    for (const auto& [name, fen] : cases) {
        auto start = Clock::now();
        SearchFigures f = UciSearch(q, fen, "go depth 10", 600000);
        double s = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("%-10s %8.2f s %14lld nodes\n", name, s, f.nodes);
    }
    std::printf("\nresident memory: %ld KB after start-up, %ld KB after the searches (hash tables 32 MB)\n", before,
        ResidentKilobytes(q.Pid()));
}

void FixedTimeMoves(int searches)
{
    Session q;
    q.Send("xboard\nst 1\n");
    std::vector<double> ms;
    for (int i = 0; i < searches; i++) {
        q.Send(std::string("force\nsetboard ") + POSITIONS[i % std::size(POSITIONS)] + "\n");
        auto start = Clock::now();
        q.Send("go\n");
        if (!q.WaitForLine("move ", 10000))
            break;
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    std::printf("\n\"st 1\": from go to the move line over %zu searches: median %.1f ms, worst %.1f ms\n", ms.size(),
        ms[ms.size() / 2], ms.back());
}

// This build beside another quelm binary (an earlier build), alternating runs, best rate of each:
// the node totals must be equal.
void CompareWith(const std::string& other, int depth, int runs)
{
    std::printf("this quelm beside %s, %zu positions at depth %d, best of %d runs each\n", other.c_str(),
        std::size(POSITIONS), depth, runs);
    double best[2] = {0, 0};
    long long nodes[2] = {0, 0};
    for (int r = 0; r < runs; r++)
        for (int which = 0; which < 2; which++) {
            const SearchFigures f = QuelmTotal(which == 0 ? other : "", depth);
            nodes[which] = f.nodes;
            const double rate = f.ms > 0 ? f.nodes * 1000.0 / double(f.ms) : 0;
            best[which] = std::max(best[which], rate);
        }
    std::printf("%-8s %14s %12s\n", "build", "nodes", "nps");
    std::printf("%-8s %14lld %12.0f\n", "other", nodes[0], best[0]);
    std::printf("%-8s %14lld %12.0f\n", "this", nodes[1], best[1]);
    std::printf("%s; this / other = %.3f\n", nodes[0] == nodes[1] ? "node totals equal" : "NODE TOTALS DIFFER",
        best[0] > 0 ? best[1] / best[0] : 0.0);
}

}  // namespace

// Arguments: the depth (9), and another quelm binary to compare this build with instead of the
// usual figures; or "--beside" and quelm binaries to list in the node rates, beside toga2 and
// stockfish in the same run, without the other figures.
int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    const int depth = argc > 1 ? std::atoi(argv[1]) : 9;
    if (argc > 2 && std::string(argv[2]) == "--beside") {
        NodesPerSecond(depth, std::vector<std::string>(argv + 3, argv + argc));
        return 0;
    }
    if (argc > 2) {
        CompareWith(argv[2], depth, 5);
        return 0;
    }
    NodesPerSecond(depth);
    TimeToDepthTen();
    FixedTimeMoves(20);
    return 0;
}
