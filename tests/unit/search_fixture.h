#pragma once
#include <memory>
#include <string>

#include "capture.h"
#include "chess_fixture.h"
#include "eval/pawns.h"
#include "frontend/game.h"
#include "frontend/thinking.h"
#include "io/output.h"
#include "search/hash.h"
#include "search/ordering.h"
#include "search/search.h"

// The front end as "uci" leaves it (on) or as a console starts (off).
inline void SpeakUci(bool on)
{
    engine.protocol = on ? Protocol::Uci : Protocol::Console;
    SetUciOutput(on);
}

// Both tables as start-up allocates them: zero-filled, slot 0 of the pawn table keyed 1, age 0.
struct StartUpTables {
    TransTable transTable;
    PawnTable pawnTable;

    StartUpTables()
    {
        EnsureChessTables();
        CaptureStdout([this] { InitHash(transTable, pawnTable); });
    }
    StartUpTables(const StartUpTables&) = delete;
    StartUpTables& operator=(const StartUpTables&) = delete;
};

// The thinking lines as the front end prints them; no input is read and nothing waits.
struct PrintingHooks : SearchHooks {
    void Poll(SearchWorker&) override {}
    void IterationDone(const IterationReport& report) override { PrintThinking(report); }
    void CurrentMove(const CurrentMoveReport& report) override { PrintCurrentMove(report); }
    void WaitForStop(SearchWorker&) override {}
};

// The search as a freshly started engine has it: new tables and a new worker. Calling SetUp again
// starts over.
struct SearchTest : ::testing::Test {
    PrintingHooks printer;
    std::unique_ptr<StartUpTables> tables;
    std::unique_ptr<SearchWorker> worker;

    void SetUp() override
    {
        SpeakUci(false);
        worker.reset();
        tables = std::make_unique<StartUpTables>();
        worker = std::make_unique<SearchWorker>(tables->transTable, tables->pawnTable, &printer);
    }
    void TearDown() override { SpeakUci(false); }

    // What Think prints for the position searched to the given depth, without a time limit.
    std::string ThinkOutput(Position& pos, int depth)
    {
        SearchLimits limits;
        limits.time = {INFINITE_TIME, INFINITE_TIME, 0};
        limits.maxDepth = depth;
        return CaptureStdout([&] { Think(*worker, pos, limits); });
    }
};

// The line with its time column (centiseconds, 7 wide) replaced by TIME.
inline std::string MaskThinkingTime(const std::string& line)
{
    return line.size() > 22 ? line.substr(0, 15) + "   TIME" + line.substr(22) : line;
}
