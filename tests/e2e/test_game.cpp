#include <chrono>
#include <string>

#include "harness.h"
#include "support.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t ElapsedMs(Clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// The increment of "level 0 0:10 0.1": it pays for the pipes and the scheduling of a loaded machine,
// which the engine cannot see and which, in sudden death, would add up over a long game.
constexpr int64_t INCREMENT_MS = 100;

// The hard limit the engine derives from its clock.
int64_t HardLimit(int64_t clockMs)
{
    const int64_t q = clockMs / 30;
    int64_t hard = clockMs > 2 * q + 2 * INCREMENT_MS ? 2 * q + INCREMENT_MS : 2 * q;
    int64_t reserve = clockMs >= 250 ? 50 : clockMs / 5;
    return hard < clockMs - reserve ? hard : clockMs - reserve;
}

// Polling every 1024 nodes, the pipes and a loaded machine.
constexpr int64_t MARGIN_MS = 200;

// Two engines play each other to the end or 200 plies, each told both clocks before every move;
// every move must be accepted by the other side and come within the time the clock allows.
TEST(Game, TwoEnginesPlayInXboardMode)
{
    Session side[2];
    int64_t clockMs[2] = {10000, 10000};
    // Both are up before the first clock runs: starting a process is no part of a move's time.
    for (Session& e : side) {
        e.Send("xboard\nprotover 2\nnew\nlevel 0 0:10 0.1\npost\nhard\nping 1\n");
        ASSERT_TRUE(e.WaitForLine("pong 1", 20000));
    }
    side[0].Send("time 1000\notim 1000\ngo\n");

    const std::string claims[] = {"1-0 {White mates}", "0-1 {Black mates}", "1/2-1/2 {Draw: stalemate}"};
    std::string transcript[2];
    int plies = 0;
    bool over = false;
    for (int mover = 0; plies < 200 && !over; mover ^= 1) {
        Session& e = side[mover];
        const int64_t budget = HardLimit(clockMs[mover]);
        const auto start = Clock::now();
        std::string move;
        while (move.empty() && !over) {
            std::optional<std::string> line = e.ReadLine(int(budget + 5000));
            ASSERT_TRUE(line.has_value()) << "no move from side " << mover << " at ply " << plies << "\n"
                                          << transcript[mover];
            transcript[mover] += *line + "\n";
            ASSERT_EQ(line->find("Illegal move"), std::string::npos) << transcript[mover];
            // "otim" is not one of the engine's commands; everything else sent must be understood.
            if (line->rfind("Unknown command: ", 0) == 0) {
                ASSERT_EQ(line->rfind("Unknown command: otim ", 0), 0u) << transcript[mover];
            }
            if (line->rfind("move ", 0) == 0)
                move = line->substr(5);
            else
                for (const std::string& claim : claims)
                    over = over || line->rfind(claim, 0) == 0;
        }
        if (over)
            break;
        const int64_t used = ElapsedMs(start);
        EXPECT_LE(used, budget + MARGIN_MS) << "ply " << plies << " with " << clockMs[mover] << " ms on the clock";
        clockMs[mover] -= used;
        ASSERT_GT(clockMs[mover], 0) << "side " << mover << " lost on time at ply " << plies;
        clockMs[mover] += INCREMENT_MS;
        plies++;
        const int other = mover ^ 1;
        side[other].Send("time " + std::to_string(clockMs[other] / 10) + "\notim " +
            std::to_string(clockMs[mover] / 10) + "\n" + move + "\n");
    }
    EXPECT_GE(plies, 10);
    for (Session& e : side) {
        e.Send("quit\n");
        ExpectCleanExit(e.Wait(5000));
    }
}

}  // namespace
