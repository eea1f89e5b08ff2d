// Arbitrary text as a line of a test suite: the line parser, the set-up check and the matching of
// suite move texts must stay memory-safe, and every legal move's own SAN must fit it.
#include <cstdint>
#include <string>

#include "chess/movegen.h"
#include "chess/movetext.h"
#include "chess/position.h"
#include "tools/epd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        InitTables();
        InitHashKeys();
        return true;
    }();
    (void)ready;
    static Position pos;
    const std::string line(reinterpret_cast<const char*>(data), size);
    EpdRecord record;
    if (!ParseEpd(line, record))
        return 0;
    if (!pos.SetFEN(record.fen.c_str()) || !IsPlayablePosition(pos))
        return 0;
    MoveList list;
    GenAllMoves(pos, list);
    char san[16];
    for (int i = 0; i < list.Size(); i++) {
        const Move m = list.Move(i);
        if (!TextMatchesMove(MoveToSAN(m, list, san), m))
            __builtin_trap();
        for (const std::string& text : record.bm)
            TextMatchesMove(text.c_str(), m);
        IsSolution(record, m);
    }
    return 0;
}
