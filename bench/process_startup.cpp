// Whole-process start-up: quelm with "quit" as its only input, from process start to exit,
// on a pipe and on a terminal, beside stockfish doing the same.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "harness.h"

namespace {

struct Timing {
    double median = 0, min = 0, max = 0;
    bool ok = true;
};

// A failed run clears ok but its time is still kept, so the sample always holds runs values. runs
// must be at least 1 for the median, front and back to exist.
Timing Measure(const RunOptions& o, int runs)
{
    std::vector<double> ms;
    Timing t;
    for (int i = 0; i < runs; i++) {
        auto start = std::chrono::steady_clock::now();
        RunResult r = RunQuelm(o);
        auto end = std::chrono::steady_clock::now();
        if (r.exitCode != 0)
            t.ok = false;
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(ms.begin(), ms.end());
    t.median = ms[ms.size() / 2];
    t.min = ms.front();
    t.max = ms.back();
    return t;
}

// Debian installs stockfish in /usr/games, which is not always in PATH.
std::string Stockfish()
{
    std::string path = getenv("PATH") != nullptr ? getenv("PATH") : "";
    // Appended last, so a stockfish found earlier in PATH wins.
    path += ":/usr/games";
    size_t from = 0;
    // Walks the colon-separated entries. The last one has no colon, so its end is the string's
    // size and from then passes it: "/bin:/usr/games" has 15 characters, giving entries at 0 and
    // 5, then from = 16 stops the loop.
    while (from <= path.size()) {
        size_t end = path.find(':', from);
        if (end == std::string::npos)
            end = path.size();
        std::string candidate = path.substr(from, end - from) + "/stockfish";
        // An empty entry has end equal to from and is skipped; it would otherwise test
        // "/stockfish" in the root directory.
        if (end > from && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        from = end + 1;
    }
    return "";
}

void Print(const char* what, const Timing& t, int runs)
{
    if (!t.ok) {
        printf("%-26s did not exit cleanly\n", what);
        return;
    }
    printf("%-26s median %7.2f ms   min %7.2f   max %7.2f   (%d runs)\n", what, t.median, t.min, t.max, runs);
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = argc > 1 ? atoi(argv[1]) : 50;
    if (runs < 1)
        runs = 1;
    TempDir dir;
    RunOptions o;
    o.input = "quit\n";
    o.cwd = dir.Path();

    Timing pipe = Measure(o, runs);
    Print("startup quelm (pipe)", pipe, runs);
    o.terminal = true;
    Print("startup quelm (terminal)", Measure(o, runs), runs);

    // The options are shared by all three measurements, so the terminal setting must be undone for
    // stockfish to be timed under the same conditions as the pipe figure it is divided into.
    o.terminal = false;
    o.binary = Stockfish();
    if (o.binary.empty()) {
        printf("stockfish not installed (make deps), no comparison\n");
        return 0;
    }
    Timing stockfish = Measure(o, runs);
    Print("startup stockfish (pipe)", stockfish, runs);
    // Medians that include failed runs are not compared. A ratio above 1 means quelm took longer:
    // 6 ms against 4 ms prints 1.50.
    if (pipe.ok && stockfish.ok)
        printf("quelm / stockfish start-up: %.2f\n", pipe.median / stockfish.median);
    return 0;
}
