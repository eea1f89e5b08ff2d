// quelm_datagen FILE GAMES NODES SEED [RANDOM_PLIES [SEARCH [NETWORK]]]: self-play games for the
// evaluation's training, their quiet positions written to FILE (see src/tools/trainingdata.h).
// SEARCH is modern (the default: the modern search with its network, the built-in one or the file
// NETWORK) or classic. Run several at once, each with a seed and a file of its own.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chess/bitboards.h"
#include "chess/position.h"
#include "eval/nnue.h"
#include "platform/platform.h"
#include "tools/datagen.h"

namespace {

int64_t startTime;

void Progress(const DatagenCounts& c)
{
    if (c.games % 100 != 0)
        return;
    const int64_t ms = PlatformMilliseconds() - startTime;
    std::fprintf(stderr, "%" PRId64 " games, %" PRId64 " positions, %" PRId64 " s\n", c.games, c.positions, ms / 1000);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: quelm_datagen FILE GAMES NODES SEED [RANDOM_PLIES [classic|modern [NETWORK]]]\n");
        return 2;
    }
    DatagenSettings settings;
    settings.games = std::strtoll(argv[2], nullptr, 10);
    settings.nodes = std::strtoll(argv[3], nullptr, 10);
    settings.seed = std::strtoull(argv[4], nullptr, 10);
    if (argc > 5)
        settings.randomPlies = std::atoi(argv[5]);
    if (argc > 6)
        settings.modern = std::strcmp(argv[6], "classic") != 0;
    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    InitTables();
    InitHashKeys();
    if (argc > 7) {
        std::string why;
        if (!UseNetworkFile(argv[7], why)) {
            std::fprintf(stderr, "%s: %s\n", argv[7], why.c_str());
            return 1;
        }
    }
    startTime = PlatformMilliseconds();
    const DatagenCounts c = GenerateData(settings, out, Progress);
    std::fclose(out);
    const int64_t ms = PlatformMilliseconds() - startTime;
    std::printf("%" PRId64 " games (+%" PRId64 " =%" PRId64 " -%" PRId64 " for White), %" PRId64 " positions, %.1f s\n",
        c.games, c.whiteWins, c.draws, c.blackWins, c.positions, double(ms) / 1000.0);
    return c.games == settings.games ? 0 : 1;
}
