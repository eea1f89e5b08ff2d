// Builds without the probing library: the options exist, the tables do not.
#include "io/output.h"
#include "search/tablebase.h"

bool TablebasesAvailable() { return false; }

void SetTablebasePath(Tablebases& tables, const std::string& path)
{
    tables.path = path;
    tables.largest = 0;
    if (path.empty())
        Info("Syzygy path empty: no tablebases");
    else
        Info("Syzygy tablebases are not available in this build");
}

bool ProbeWdl(const Position&, int&) { return false; }

void RankRootMoves(const Position&, bool, RootTablebase& result)
{
    result.active = false;
    result.byDistance = false;
    result.count = 0;
}
