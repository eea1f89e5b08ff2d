#include <chrono>
#include <regex>

#include "engine_process.h"
#include "support.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t ElapsedMs(Clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// The hard limit the engine derives from its clock (no increment, as "level 0 0:10 0" gives).
int64_t HardLimit(int64_t clockMs)
{
    int64_t hard = 2 * (clockMs / 30);
    int64_t reserve = clockMs >= 250 ? 50 : clockMs / 5;
    return hard < clockMs - reserve ? hard : clockMs - reserve;
}

// Polling every 1024 nodes, the pipes and a loaded machine.
constexpr int64_t MARGIN_MS = 200;

// Two engines play each other to the end or 200 plies, each told both clocks before every move;
// every move must be accepted by the other side and come within the time the clock allows.
TEST(Game, TwoEnginesPlayInXboardMode)
{
    EngineProcess side[2];
    int64_t clockMs[2] = {10000, 10000};
    // Both are up before the first clock runs: starting a process is no part of a move's time.
    for (EngineProcess& e : side) {
        e.Send("xboard\nprotover 2\nnew\nlevel 0 0:10 0\npost\nhard\nping 1\n");
        ASSERT_TRUE(e.WaitFor("pong 1", 20000));
    }
    side[0].Send("time 1000\notim 1000\ngo\n");

    const std::regex claim(R"(^(1-0 \{White mates\}|0-1 \{Black mates\}|1/2-1/2 \{Draw: stalemate\}))");
    std::string transcript[2];
    int plies = 0;
    bool over = false;
    for (int mover = 0; plies < 200 && !over; mover ^= 1) {
        EngineProcess& e = side[mover];
        const int64_t budget = HardLimit(clockMs[mover]);
        const auto start = Clock::now();
        std::string move;
        while (move.empty() && !over) {
            std::optional<std::string> line = e.ReadLine(int(budget + 5000));
            ASSERT_TRUE(line.has_value()) << "no move from side " << mover << " at ply " << plies
                                          << "\n" << transcript[mover];
            transcript[mover] += *line + "\n";
            ASSERT_EQ(line->find("Illegal move"), std::string::npos) << transcript[mover];
            // "otim" is not one of the engine's commands; everything else sent must be understood.
            if (line->rfind("Unknown command: ", 0) == 0) {
                ASSERT_EQ(line->rfind("Unknown command: otim ", 0), 0u) << transcript[mover];
            }
            if (line->rfind("move ", 0) == 0)
                move = line->substr(5);
            else if (std::regex_search(*line, claim))
                over = true;
        }
        if (over)
            break;
        const int64_t used = ElapsedMs(start);
        EXPECT_LE(used, budget + MARGIN_MS) << "ply " << plies << " with " << clockMs[mover] << " ms on the clock";
        clockMs[mover] -= used;
        ASSERT_GT(clockMs[mover], 0) << "side " << mover << " lost on time at ply " << plies;
        plies++;
        const int other = mover ^ 1;
        side[other].Send("time " + std::to_string(clockMs[other] / 10) + "\notim " +
                         std::to_string(clockMs[mover] / 10) + "\n" + move + "\n");
    }
    EXPECT_GE(plies, 10);
    for (EngineProcess& e : side) {
        e.Send("quit\n");
        EXPECT_EQ(e.Wait(5000), 0);
        EXPECT_EQ(e.Errors(), "");
    }
}

}  // namespace
