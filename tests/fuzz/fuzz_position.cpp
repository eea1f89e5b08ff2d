// Arbitrary text as a FEN: every generator, make and unmake two plies deep, FEN and SAN of every
// move, and the evaluation must stay memory-safe and keep the position intact.
#include <cstring>
#include <string>

#include "chess/movegen.h"
#include "chess/movetext.h"
#include "chess/position.h"
#include "chess/see.h"
#include "eval/evaluate.h"
#include "io/output.h"
#include "search/hash.h"

namespace {

Position pos;
TransTable transTable;
PawnTable pawnTable;
// One list a remaining depth, as the search keeps one a ply.
MoveList moveLists[3];

void CheckList(MoveList& list)
{
    char buf[16];
    for (int i = 0; i < list.Size(); i++) {
        const Move m = list.Move(i);
        MoveToText(m, buf);
        MoveToSAN(m, list, buf);
        if (MoveCaptured(m) || MovePromotion(m))
            SeeKey(pos, m);
    }
}

void Explore(int depth)
{
    char fen[128];
    pos.FEN(fen);
    Evaluate(pos, pawnTable, -50000, 50000);
    Evaluate(pos, pawnTable, -10, 10);

    MoveList captures, evasions, checks;
    GenCaptures(pos, captures);
    CheckList(captures);
    if (pos.InCheck()) {
        GenEvasions(pos, evasions);
        CheckList(evasions);
    } else {
        GenChecks(pos, captures);
        CheckList(captures);
    }

    MoveList& list = moveLists[depth];
    GenAllMoves(pos, list);
    CheckList(list);
    if (CountLegalMoves(pos) != list.Size())
        __builtin_trap();
    if (depth == 0)
        return;
    const uint64_t hash = pos.Hash();
    for (int i = 0; i < list.Size(); i++) {
        pos.MakeMove(list.Move(i));
        Explore(depth - 1);
        pos.UnmakeMove();
        if (pos.Hash() != hash)
            __builtin_trap();
    }
    if (!pos.InCheck()) {
        pos.MakeNullMove();
        pos.UnmakeNullMove();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        InitTables();
        InitHashKeys();
        SetNotesShown(false);  // no size lines
        InitHash(transTable, pawnTable);
        return true;
    }();
    (void)ready;
    std::string text(reinterpret_cast<const char*>(data), size < 4095 ? size : 4095);
    text = text.c_str();  // the engine reads text up to its first NUL
    // Read as standard chess and as Chess960, whose castling field means other rooks.
    IsFenText(text.c_str());
    for (bool chess960 : {false, true}) {
        if (!pos.SetFEN(text.c_str(), chess960))
            return 0;
        Explore(2);
        // The mirror image of anything accepted is as safe, and mirroring twice gives the board back.
        char before[128], after[128];
        pos.FEN(before);
        pos.Mirror();
        Explore(1);
        pos.Mirror();
        if (std::strcmp(before, pos.FEN(after)) != 0)
            __builtin_trap();
        // What FEN writes reads back to the same position.
        const uint64_t key = pos.Key();
        pos.SetFEN(before, chess960);
        if (pos.Key() != key)
            __builtin_trap();
        TextToMove(text.c_str(), pos);
        ExactTextToMove(text.c_str(), pos);
        for (const char* castle : {"O-O", "O-O-O", "0-0", "0-0-0"})
            TextToMove(castle, pos);
    }
    return 0;
}
