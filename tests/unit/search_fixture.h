#pragma once
#include <cstring>
#include <string>

#include "capture.h"
#include "chess_fixture.h"
#include "eval/pawns.h"
#include "frontend/output.h"
#include "search/hash.h"
#include "search/ordering.h"
#include "search/search.h"

// The search as a freshly started engine has it: empty tables, age 0, no time limit, no input polling.
struct SearchTest : ::testing::Test {
    void SetUp() override
    {
        EnsureChessTables();
        uciMode = 0;
        if (transTable.entries == nullptr)
            CaptureStdout([] { InitHash(); });
        memset(static_cast<void*>(transTable.entries), 0, sizeof(HashEntry) * size_t(transTable.entryCount));
        transTable.hashAge = 0;
        memset(static_cast<void*>(pawnHash), 0, sizeof(PawnEntry) * size_t(pawnHashCount));
        pawnHash[0].key = 1;
        ClearSearchTables();
        timeControl = {INFINITE_TIME, INFINITE_TIME, 0};
        fixedMargin = 0;
        multiPv = 1;
        maxDepth = depthLimit = MAX_PLY - 1;
        nodeLimit = 0;
        inputCheck = nullptr;
        stopFlag = StopNone;
    }
    void TearDown() override
    {
        uciMode = 0;
        multiPv = 1;
        maxDepth = depthLimit = MAX_PLY - 1;
        timeControl = {2000, 2000, 0};
    }

    // What Think prints for the position searched to the given depth.
    static std::string ThinkOutput(Position& pos, int depth)
    {
        maxDepth = depth;
        return CaptureStdout([&] { Think(pos); });
    }
};

// The line with its time column (centiseconds, 7 wide) replaced by TIME.
inline std::string MaskThinkingTime(const std::string& line)
{
    return line.size() > 22 ? line.substr(0, 15) + "   TIME" + line.substr(22) : line;
}
