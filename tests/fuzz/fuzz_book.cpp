// Arbitrary bytes as a PGN file and as a binary book file: the PGN reader and the merge of records must
// stay memory-safe; PGN games only ever raise counts, the initial position keeps its entry, a probe
// leaves its position alone, and a merge adds at most one entry per whole record.
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <unistd.h>

#include "book/book.h"
#include "book/import.h"
#include "book/probe.h"
#include "chess/bitboards.h"
#include "chess/position.h"

namespace {

Position probed;

void ProbeAndCheck()
{
    probed.SetInitial();
    const uint64_t key = probed.Key();
    std::string text;
    const Move m = BookProbe(probed, text);
    if ((m == 0) != text.empty() || probed.Key() != key)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        InitTables();
        InitHashKeys();
        // Progress and report lines would drown the fuzzer's own.
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
        return true;
    }();
    (void)ready;
    if (size < 2)
        return 0;
    const uint8_t mode = data[0], ply = data[1];
    const unsigned char* rest = data + 2;
    size -= 2;

    BookClear();
    probed.SetInitial();
    const uint64_t initial = probed.Key();
    if (mode & 1) {
        BookMergeRecords(rest, size, (mode & 2) != 0);
        if (book.entries.size() > 1 + size / BOOK_RECORD_SIZE)
            __builtin_trap();
    } else {
        const int32_t maxPly = ply == 255 ? INT32_MAX : int32_t(ply) - 8;
        const int colours = (mode >> 1) % 3 - 1;
        std::istringstream in(std::string(reinterpret_cast<const char*>(rest), size));
        ImportPgn(in, maxPly, colours);
        if (book.entries.at(initial) < 1)
            __builtin_trap();
        for (const auto& entry : book.entries)
            if (entry.second < 0)
                __builtin_trap();
    }
    ProbeAndCheck();
    return 0;
}
