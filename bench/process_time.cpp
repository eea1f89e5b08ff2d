// Time actually used per move against the budget, measured from outside the process as a front end
// sees it: two 100-move games of quelm against itself under UCI clocks (2 s + 0.02 s, 60 s sudden
// death), then the worst overrun of "st 1" and "go movetime 100" over 50 searches each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "search/timeman.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The move of the last "bestmove" or "move" line of the text.
std::string LastMove(const std::string& text, const std::string& word)
{
    size_t at = text.rfind(word);
    if (at == std::string::npos)
        return "";
    at += word.size();
    return text.substr(at, text.find_first_of(" \n", at) - at);
}

// One game of 100 moves a side; a finished game starts again from the start position.
void ClockGame(const char* title, int64_t clock, int64_t increment)
{
    printf("%s: clock %lld ms + %lld ms, 100 moves a side\n", title, (long long)clock, (long long)increment);
    printf("%5s %6s %10s %8s %8s %8s %10s\n", "move", "side", "clock", "soft", "hard", "used", "after");
    Session s;
    int64_t clocks[2] = {clock, clock};
    std::string moves;
    double worstOver = -1e9, worstShare = 0, lowest = double(clock);
    for (int ply = 0; ply < 200; ply++) {
        const int side = ply % 2;
        // The budget the engine computes from this clock, by its own rule.
        SearchLimits budget;
        budget.time.increment = int32_t(increment);
        budget.SetTimeBudget(clocks[side]);
        const int32_t soft = budget.time.softLimit, hard = budget.time.hardLimit;
        char go[160];
        snprintf(go, sizeof go, "go wtime %lld btime %lld winc %lld binc %lld\n", (long long)clocks[0],
            (long long)clocks[1], (long long)increment, (long long)increment);
        s.Send("position startpos" + (moves.empty() ? std::string() : " moves" + moves) + "\n");
        const auto start = Clock::now();
        s.Send(go);
        if (!s.WaitFor("bestmove ", 120000)) {
            printf("no answer at ply %d\n", ply);
            return;
        }
        const double used = Since(start);
        const std::string move = LastMove(s.Output(), "bestmove ");
        const int64_t before = clocks[side];
        clocks[side] = clocks[side] - int64_t(used) + increment;
        printf("%5d %6s %10lld %8d %8d %8.1f %10lld\n", ply / 2 + 1, side == 0 ? "white" : "black", (long long)before,
            soft, hard, used, (long long)clocks[side]);
        worstOver = std::max(worstOver, used - hard);
        worstShare = std::max(worstShare, used / double(before));
        lowest = std::min(lowest, double(clocks[side]));
        if (move == "0000" || move.empty())
            moves.clear();
        else
            moves += " " + move;
    }
    printf(
        "%s: worst time over the hard limit %.1f ms, largest share of the clock used %.1f%%, lowest clock %.0f ms\n\n",
        title, worstOver, 100 * worstShare, lowest);
    s.Send("quit\n");
    s.Wait();
}

// Searches of a fixed time, each on the position the previous ones reached.
void FixedTime(
    const char* title, const std::string& setUp, const std::string& go, const std::string& answer, double allowed)
{
    Session s;
    s.Send(setUp);
    std::vector<double> used;
    std::string moves;
    for (int i = 0; i < 50; i++) {
        const auto start = Clock::now();
        s.Send(go);
        if (!s.WaitFor(answer, 60000)) {
            printf("%s: no answer to search %d\n", title, i + 1);
            return;
        }
        used.push_back(Since(start));
    }
    std::sort(used.begin(), used.end());
    printf("%s, 50 searches: allowed %.0f ms; used min %.1f, median %.1f, max %.1f; worst overrun %.1f ms\n", title,
        allowed, used.front(), used[used.size() / 2], used.back(), used.back() - allowed);
    s.Send("quit\n");
    s.Wait();
}

}  // namespace

int main()
{
    FixedTime("xboard st 1", "xboard\nst 1\n", "go\n", "\nmove ", 1000);
    FixedTime("UCI go movetime 100", "position startpos\n", "go movetime 100\n", "bestmove ", 100);
    ClockGame("2 s + 0.02 s", 2000, 20);
    ClockGame("60 s sudden death", 60000, 0);
    return 0;
}
