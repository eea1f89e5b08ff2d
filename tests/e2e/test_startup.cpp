/*
 * Runs the engine as a separate process and compares its whole start-up output, and the log file
 * it writes, with text put together from shared constants. Output is checked for a pipe and for a
 * console, which also shows highlighting, table sizes, a hint and a prompt. The seed differs from
 * run to run, so MaskSeed is applied before the exact comparisons, while ExpectSeedIsNow needs the
 * raw output. Log tests run in a temporary folder, so that each starts without a quelm.log.
 */
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "support.h"

namespace {

// The seed is the calendar time; it must be close to the clock of the test.
void ExpectSeedIsNow(const std::string& out)
{
    size_t at = out.find("seed = ");
    ASSERT_NE(at, std::string::npos);
    // The 7 skips the characters of "seed = "; atoll then stops at the end of the digits.
    long long seed = atoll(out.c_str() + at + 7);
    long long now = (long long)time(nullptr);
    // The clock is cut to 32 bits first, so a seed printed as a signed 32-bit number still matches
    // once the time passes 2147483647. Two minutes of difference are allowed either way.
    EXPECT_LE(std::llabs(int32_t(now) - seed), 120) << "seed " << seed;
}

TEST(StartUp, OnAPipe)
{
    RunResult r = RunPipe("quit\n");
    ExpectCleanExit(r);
    EXPECT_EQ(MaskSeed(r.out), BANNER + NO_BOOK + "seed = N\n\n");
    ExpectSeedIsNow(r.out);
}

TEST(StartUp, OnAConsole)
{
    RunResult r = RunPty("quit\n");
    ExpectCleanExit(r);
    EXPECT_EQ(MaskSeed(r.out),
        std::string(HIGHLIGHT_ON) + BANNER + HIGHLIGHT_OFF + DEFAULT_SIZES + NO_BOOK_ON_A_CONSOLE + "seed = N\n\n" +
            CONSOLE_HINT + "White(1): ");
    ExpectSeedIsNow(r.out);
}

struct OptionCase {
    std::vector<std::string> args;
    std::string sizes;  // what the console shows between the banner and the seed line
};

TEST(StartUp, CommandLineOptions)
{
    const std::string resize = "resize hash:\n";
    // The value is read as a leading number: "64MB" and " +64" both give 64, while "text" and "0"
    // cause no resize at all. Of two -hash options only the last takes effect, with a single
    // heading. -5 does reach the resize and is refused there, and 99999999999 is reported as
    // 2147483647, the largest int.
    const OptionCase cases[] = {
        {{}, DEFAULT_SIZES},
        {{"-hash", "64"}, DEFAULT_SIZES + resize + SIZES_64},
        {{"-hash", "64MB"}, DEFAULT_SIZES + resize + SIZES_64},
        {{"-hash", " +64"}, DEFAULT_SIZES + resize + SIZES_64},
        {{"-hash", "1", "-hash", "64"}, DEFAULT_SIZES + resize + SIZES_64},
        {{"-hash", "0"}, DEFAULT_SIZES},
        {{"-hash", "text"}, DEFAULT_SIZES},
        {{"-hash"}, DEFAULT_SIZES},
        {{"-hash", "-log"}, DEFAULT_SIZES},
        {{"-hash=64"}, DEFAULT_SIZES},
        {{"-Hash", "64"}, DEFAULT_SIZES},
        {{"64", "-hash"}, DEFAULT_SIZES},
        {{"-log", "-log"}, DEFAULT_SIZES},
        {{"-hash", "-5"}, DEFAULT_SIZES + resize + "hash: -5 MB is below the minimum of 1 MB, tables unchanged\n"},
        {{"-hash", "99999999999"},
            DEFAULT_SIZES + resize + "hash: 2147483647 MB is above the maximum of 51738 MB, tables unchanged\n"},
    };
    for (const OptionCase& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += "[" + a + "] ";
        SCOPED_TRACE(shown);
        // There is no "quit" here: the input just ends, which is why a second prompt follows
        // "readyok".
        RunResult r = RunPty("isready\n", c.args);
        ExpectCleanExit(r);
        EXPECT_EQ(MaskSeed(r.out),
            std::string(HIGHLIGHT_ON) + BANNER + HIGHLIGHT_OFF + c.sizes + NO_BOOK_ON_A_CONSOLE + "seed = N\n\n" +
                CONSOLE_HINT + "White(1): readyok\nWhite(1): ");
    }
}

TEST(StartUp, ResizeOnAPipePrintsOnlyItsHeading)
{
    RunResult r = RunPipe("", {"-hash", "64"});
    ExpectCleanExit(r);
    EXPECT_EQ(MaskSeed(r.out), BANNER + "resize hash:\n" + NO_BOOK + "seed = N\n\n");
}

// A budget the machine cannot give leaves the built-in tables, and the engine goes on.
TEST(StartUp, HashTooLargeForMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#else
    RunOptions o;
    o.args = {"-hash", "4000"};
    o.input = "isready\n";
    o.terminal = true;
    // 4000 MB lies below the maximum of 51738 MB, so the range check lets it through and the
    // allocation itself must fail under this limit.
    o.addressSpaceLimitMB = 1024;
    RunResult r = RunQuelm(o);
    ExpectCleanExit(r);
    EXPECT_EQ(MaskSeed(r.out),
        std::string(HIGHLIGHT_ON) + BANNER + HIGHLIGHT_OFF + DEFAULT_SIZES +
            "resize hash:\nhash: not enough memory for 4000 MB, tables unchanged\n" + NO_BOOK_ON_A_CONSOLE +
            "seed = N\n\n" + CONSOLE_HINT + "White(1): readyok\nWhite(1): ");
#endif
}

TEST(Log, TranscriptOfAPipeRun)
{
    TempDir dir;
    RunOptions o;
    o.cwd = dir.Path();
    o.args = {"-log"};
    // The explicit length 6 keeps the bytes after the embedded NUL, where a plain literal would
    // end at "ab".
    o.input = "isready\r\nbogus\n\n" + std::string("ab\0c\xff\n", 6) + "quit\nisready\n";
    RunResult r = RunQuelm(o);
    ExpectCleanExit(r);
    // The log keeps input bytes as they came, carriage return and NUL included, but the engine's
    // reply stops at the NUL. The seed line is left out, and so is the "isready" after "quit",
    // which is never read.
    const std::string transcript = BANNER + NO_BOOK + "\n" + "isready\r\n" + "readyok\n" + "bogus\n" +
        "Unknown command: bogus\n" + "\n" + "Unknown command: \n" + std::string("ab\0c\xff\n", 6) +
        "Unknown command: ab\n" + "quit\n";
    EXPECT_EQ(dir.Read("quelm.log"), transcript);
    EXPECT_NE(r.out.find("seed = "), std::string::npos);

    // Runs accumulate in the same file.
    r = RunQuelm(o);
    ExpectCleanExit(r);
    EXPECT_EQ(dir.Read("quelm.log"), transcript + transcript);
}

TEST(Log, TranscriptOfAConsoleRunHasNoEscapes)
{
    TempDir dir;
    RunOptions o;
    o.cwd = dir.Path();
    o.args = {"-log", "-log", "-hash", "64"};
    o.input = "isready\nquit\n";
    o.terminal = true;
    ExpectCleanExit(RunQuelm(o));
    EXPECT_EQ(dir.Read("quelm.log"),
        BANNER + DEFAULT_SIZES + "resize hash:\n" + SIZES_64 + NO_BOOK_ON_A_CONSOLE + "\n" + CONSOLE_HINT +
            "White(1): isready\n" + "readyok\n" + "White(1): quit\n");
}

TEST(Log, OptionsThatOpenItOrNot)
{
    // In the first case -hash does not swallow -log as its value, so the log still opens.
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{"-hash", "-log"}, true},
        {{"-log"}, true},
        {{}, false},
        {{"-LOG"}, false},
        {{"-log=1"}, false},
    };
    for (const auto& [args, opened] : cases) {
        // The log is appended to, so a folder shared between cases would carry a file over into
        // those that expect none.
        TempDir dir;
        RunOptions o;
        o.cwd = dir.Path();
        o.args = args;
        ExpectCleanExit(RunQuelm(o));
        EXPECT_EQ(dir.Exists("quelm.log"), opened) << (args.empty() ? "" : args[0]);
        if (opened) {
            EXPECT_EQ(dir.Read("quelm.log"), BANNER + NO_BOOK + "\n");
        }
    }
}

}  // namespace
