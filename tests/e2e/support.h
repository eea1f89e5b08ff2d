#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chess/bitboards.h"
#include "chess/zobrist.h"
#include "harness.h"

// Texts of start-up that many tests compare against.
inline const std::string BANNER = "\nQuelm 6.25 KX (15-Dec-2008)\n\n";
inline const std::string DEFAULT_SIZES = "main hash:  1328196 nodes = 30.40 MB\npawn hash:     9986 nodes = 1.60 MB\n";
inline const std::string SIZES_64 = "main hash:  2656392 nodes = 60.80 MB\npawn hash:    19972 nodes = 3.20 MB\n";
// What start-up prints in a directory with neither book file.
// Without book files; the missing text book is reported on a console only (xboard takes "not found"
// from a starting engine for a failed start).
inline const std::string NO_BOOK = "can't open book.bin\n";
inline const std::string NO_BOOK_ON_A_CONSOLE = NO_BOOK + "book.txt not found\n";
inline const std::string START_FEN_LINE = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n";

// The attack tables and keys, built once, for a test that reads positions itself.
inline void ChessModelReady()
{
    static const bool ready = [] {
        InitTables();
        InitHashKeys();
        return true;
    }();
    (void)ready;
}

// A run that ended by itself with status 0 and nothing on standard error (sanitizer reports go there).
inline void ExpectCleanExit(const RunResult& r)
{
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
}

// What quelm answers to the input through a pipe, after its start-up lines.
inline std::string Reply(const std::string& input, const std::vector<std::string>& args = {})
{
    RunResult r = RunPipe(input, args);
    ExpectCleanExit(r);
    return AfterStartup(r.out);
}

// The same under a terminal: the prompts are part of the answer.
inline std::string ReplyOnConsole(const std::string& input, const std::vector<std::string>& args = {})
{
    RunResult r = RunPty(input, args);
    ExpectCleanExit(r);
    return AfterStartup(r.out);
}

#include <optional>

#include "harness.h"

// A conversation with a running engine that keeps every line it printed.
struct Conversation {
    Session engine;
    std::string seen;

    void Send(const std::string& text) { engine.Send(text); }
    // The next line that begins with the prefix; nothing when the engine ends or the time runs out.
    std::optional<std::string> Expect(const std::string& prefix, int timeoutMs = 60000)
    {
        return engine.WaitForLine(prefix, timeoutMs, &seen);
    }
    // The next thinking line (the xboard line has a tab before its variation).
    bool Thinking(int timeoutMs = 60000)
    {
        while (std::optional<std::string> line = engine.ReadLine(timeoutMs)) {
            seen += *line + "\n";
            if (line->find('\t') != std::string::npos)
                return true;
        }
        return false;
    }
    // Closes the input and reads to the end: the engine must end by itself, cleanly.
    void ExpectCleanEnd()
    {
        engine.CloseInput();
        while (std::optional<std::string> line = engine.ReadLine(60000))
            seen += *line + "\n";
        ExpectCleanExit(engine.Wait(60000));
    }
};

// An input and the answer it must get through a pipe, or, with sameAs, another input whose answer
// it must equal.
struct Case {
    std::string input;
    std::string expected;
    bool sameAs = false;
};

inline void RunCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::string expected = c.sameAs ? Reply(c.expected) : c.expected;
        EXPECT_EQ(Reply(c.input), expected);
    }
}
