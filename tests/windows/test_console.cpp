// The Windows engine on a console. Run from a terminal, wine gives the program a real Windows
// console drawn on that terminal: console mode, key events and text attributes all work, and the
// attributes come out as the terminal's colour codes. QUELM_BINARY runs quelm.exe under wine.
#include <string>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

// Bright white (attribute 15) and the normal colour (7) as wine draws them on a terminal.
const std::string BRIGHT = "\x1b[97m";
const std::string NORMAL = "\x1b[m";

RunResult OnConsole(const std::string& typed, int timeoutMs = 60000)
{
    RunOptions o;
    o.input = typed;
    o.terminal = true;
    o.closeInput = false;  // the lines end with "quit"
    o.timeoutMs = timeoutMs;
    return RunQuelm(o);
}

void ExpectInOrder(const std::string& out, const std::vector<std::string>& parts)
{
    size_t at = 0;
    for (const std::string& part : parts) {
        size_t found = out.find(part, at);
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << part << "\nin:\n" << out;
        at = found + part.size();
    }
}

// A console on standard input: hash lines and prompt, the banner highlighted and the colour back to
// normal after it, commands typed with the Enter key answered.
TEST(WindowsConsole, StartUpAndCommands)
{
    RunResult r = OnConsole("isready\rping 7\rquit\r");
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0);
    ExpectInOrder(r.out,
        {BRIGHT + "Quelm 6.25 KX", NORMAL, "main hash:", "pawn hash:", "seed = ", "White(1):", "readyok",
            "White(1):", "pong 7", "White(1):"});
}

// Keys pressed while the engine thinks are seen as waiting input: "isready" is answered during the
// search and "?" makes it play at once, long before its five minutes are up.
TEST(WindowsConsole, KeysReachASearch)
{
    RunResult r = OnConsole("xboard\rnew\rst 300\re2e4\risready\r?\rquit\r");
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0);
    ExpectInOrder(r.out, {"feature myname=", "readyok", "move "});
}

// Keys without the Enter key are no line yet: the search does not wait for the rest of it and plays
// its move when its second is up. The half-typed line is never finished, so the run is cut off.
TEST(WindowsConsole, HalfTypedLineDoesNotHoldUpASearch)
{
    RunResult r = OnConsole("xboard\rnew\rst 1\re2e4\risrea", 15000);
    EXPECT_TRUE(r.timedOut);
    ExpectInOrder(r.out, {"feature myname=", "move "});
}

}  // namespace
