#include <chrono>
#include <random>
#include <thread>

#include "harness.h"
#include "support.h"

namespace {

const std::string MIDDLE_GAME = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8";
const std::string MIDDLE_GAME_FEN_LINE = MIDDLE_GAME + "\n";

enum Disturbance { Junk, LongLine, EndOfInput, Quit, New, MoveNow, Force, DisturbanceCount };

std::string JunkLine(std::mt19937& rng)
{
    // A first word no command begins with; the rest is any byte but the line end.
    std::string line = "zz";
    std::uniform_int_distribution<int> length(0, 200), byte(1, 255);
    for (int n = length(rng); n > 0; n--) {
        char c = char(byte(rng));
        line += c == '\n' ? ' ' : c;
    }
    return line + "\n";
}

// Lines arriving at any moment of a search, from before its first iteration is done to after its
// move: no crash, no hang, a move exactly when one is due, the position right after an abort, and on
// several threads no thread left at the end.
void DisturbSearches(const std::vector<std::string>& args)
{
    std::mt19937 rng(20261221);
    std::uniform_int_distribution<int> delay(0, 400);
    for (int trial = 0; trial < 3 * DisturbanceCount; trial++) {
        const auto kind = Disturbance(trial % DisturbanceCount);
        SCOPED_TRACE("trial " + std::to_string(trial) + ", kind " + std::to_string(kind));
        Session e(args);
        e.Send("xboard\nforce\nsetboard " + MIDDLE_GAME + "\nst 0.6\ngo\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(rng)));
        std::string seen;
        switch (kind) {
        case Junk:
            e.Send(JunkLine(rng));
            EXPECT_TRUE(e.WaitForLine("move ", 5000, &seen)) << seen;
            break;
        case LongLine:
            e.Send(std::string(100000, 'x') + "\n");
            EXPECT_TRUE(e.WaitForLine("move ", 5000, &seen)) << seen;
            break;
        case EndOfInput:
            e.CloseInput();
            EXPECT_TRUE(e.WaitForLine("move ", 5000, &seen)) << seen;
            break;
        case Quit: e.Send("quit\n"); break;
        case New:
            e.Send("new\nfen\n");
            EXPECT_TRUE(e.WaitForLine(START_FEN_LINE.substr(0, 20), 5000, &seen)) << seen;
            break;
        case MoveNow:
            e.Send("?\n");
            EXPECT_TRUE(e.WaitForLine("move ", 2000, &seen)) << seen;
            break;
        case Force: {
            // Either the move came before the line was read, or the game is as it was.
            e.Send("force\nfen\n");
            std::string fen;
            // Thinking lines hold '/' only after a blank, the feature line after its first word; a FEN
            // line starts with its placement.
            for (;;) {
                std::optional<std::string> line = e.ReadLine(5000);
                ASSERT_TRUE(line.has_value()) << seen;
                if (!line->empty() && line->front() != ' ' && line->rfind("feature ", 0) != 0 &&
                    line->find('/') != std::string::npos) {
                    fen = *line;
                    break;
                }
                seen += *line + "\n";
            }
            const bool moved = seen.find("\nmove ") != std::string::npos;
            EXPECT_EQ(fen == MIDDLE_GAME, !moved) << seen << fen;
            break;
        }
        default: break;
        }
        if (kind != EndOfInput && kind != Quit) {
            e.Send("ping 9\n");
            EXPECT_TRUE(e.WaitForLine("pong 9", 5000, &seen)) << seen;
            e.Send("quit\n");
        }
        ExpectCleanExit(e.Wait(5000));
    }
}

TEST(SearchInput, LinesAtEveryMomentOfASearch) { DisturbSearches({}); }

TEST(SearchInput, LinesAtEveryMomentOfASearchOnFourThreads) { DisturbSearches({"-threads", "4"}); }

}  // namespace
