// Builds without the probing library: the options exist, the tables do not.
#include "io/output.h"
#include "search/tablebase.h"

bool TablebasesAvailable() { return false; }

void SetTablebasePath(Tablebases& tables, const std::string& path)
{
    tables.path = path;
    tables.largest = 0;
    const char* prefix = uciMode ? "info string " : "";
    if (path.empty())
        OutF("%sSyzygy path empty: no tablebases\n", prefix);
    else
        OutF("%sSyzygy tablebases are not available in this build\n", prefix);
}

bool ProbeWdl(const Position&, int&) { return false; }

void RankRootMoves(const Position&, bool, RootTablebase& result)
{
    result.active = false;
    result.byDistance = false;
    result.count = 0;
}
