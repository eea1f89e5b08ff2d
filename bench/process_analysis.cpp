// Analysis speed: nodes per second over the first 10 seconds of analysing five middle-game
// positions, quelm ("analyze" under xboard) beside Debian's stockfish and toga2 ("go infinite").
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "harness.h"

namespace {

const char* const POSITIONS[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 6",
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8",
    "r1b1kb1r/1pqp1ppp/p1n1pn2/8/3NP3/2N1B3/PPP1BPPP/R2QK2R w KQkq - 0 8",
    "2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 11",
};
constexpr int SECONDS = 10;

std::string Program(const std::string& name)
{
    for (const char* dir : {"/usr/games/", "/usr/bin/"})
        if (access((dir + name).c_str(), X_OK) == 0)
            return dir + name;
    return "";
}

// Everything the engine prints for the given time, read as it comes so that it never waits on a
// full pipe.
std::vector<std::string> ReadFor(Session& e, int milliseconds)
{
    std::vector<std::string> lines;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count());
        if (std::optional<std::string> line = e.ReadLine(left > 0 ? left : 1))
            lines.push_back(*line);
    }
    return lines;
}

// The last number after the word in the line, or -1.
double Field(const std::string& line, const std::string& word)
{
    const size_t at = line.rfind(" " + word + " ");
    return at == std::string::npos ? -1 : std::stod(line.substr(at + word.size() + 2));
}

// quelm's rate from its last xboard thinking line within the time: nodes over centiseconds.
double QuelmRate(const char* fen)
{
    Session e;
    e.Send(std::string("xboard\nsetboard ") + fen + "\nanalyze\n");
    const std::vector<std::string> lines = ReadFor(e, SECONDS * 1000);
    e.Send("exit\nquit\n");
    e.Wait(10000);
    double rate = -1;
    for (const std::string& line : lines) {
        long depth, centiseconds, count;
        int score;
        if (sscanf(line.c_str(), " %ld %d %ld %ld", &depth, &score, &centiseconds, &count) == 4 && centiseconds > 0 &&
            line.find('\t') != std::string::npos)
            rate = double(count) / (centiseconds / 100.0);
    }
    return rate;
}

// A UCI engine's own "nps" figure in its last info line before "stop".
double UciRate(const std::string& binary, const char* fen)
{
    if (binary.empty())
        return -1;
    Session e({}, binary);
    e.Send("uci\nisready\n");
    if (!e.WaitForLine("readyok", 10000))
        return -1;
    e.Send(std::string("position fen ") + fen + "\ngo infinite\n");
    const std::vector<std::string> lines = ReadFor(e, SECONDS * 1000);
    e.Send("stop\n");
    e.WaitForLine("bestmove", 10000);
    e.Send("quit\n");
    e.Wait(10000);
    double rate = -1;
    for (const std::string& line : lines) {
        if (line.rfind("info", 0) == 0 && Field(line, "nps") >= 0)
            rate = Field(line, "nps");
    }
    return rate;
}

void Cell(double rate)
{
    if (rate < 0)
        printf(" %12s", "-");
    else
        printf(" %12.0f", rate);
}

}  // namespace

int main()
{
    const std::string stockfish = Program("stockfish"), toga = Program("toga2");
    printf("analysis, nodes per second over %d s\n", SECONDS);
    printf("%-3s %12s %12s %12s %9s %9s\n", "pos", "quelm", "stockfish", "toga2", "quelm/sf", "quelm/toga");
    double sum[3] = {0, 0, 0};
    int n = 0;
    for (const char* fen : POSITIONS) {
        const double q = QuelmRate(fen), f = UciRate(stockfish, fen), t = UciRate(toga, fen);
        printf("%-3d", ++n);
        Cell(q);
        Cell(f);
        Cell(t);
        printf(" %9.2f %9.2f\n", f > 0 ? q / f : 0.0, t > 0 ? q / t : 0.0);
        sum[0] += q;
        sum[1] += f;
        sum[2] += t;
    }
    printf("%-3s", "avg");
    for (double s : sum)
        Cell(s / n);
    printf(" %9.2f %9.2f\n", sum[1] > 0 ? sum[0] / sum[1] : 0.0, sum[2] > 0 ? sum[0] / sum[2] : 0.0);
    return 0;
}
