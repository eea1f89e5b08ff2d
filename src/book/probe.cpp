/*
 * Chooses a book move by looking one ply ahead: each generated move is made on the book's scratch
 * position, and the key of the position it reaches is looked up for its count. The moves found are
 * then sorted, listed and drawn from by weight.
 */
#include "book/probe.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "book/book.h"
#include "chess/movegen.h"
#include "chess/movetext.h"
#include "io/output.h"

Move BookProbe(const Position& pos, std::string& text)
{
    text.clear();
    // The position itself must be in the book; one that merely leads into book positions gives no
    // move.
    if (book.entries.find(pos.Key()) == book.entries.end())
        return 0;

    Position& scratch = book.scratch;
    scratch.CopyBoardFrom(pos);
    MoveList list;
    GenAllMoves(scratch, list);
    std::vector<BookCandidate> candidates;
    int64_t total = 0;
    for (int i = 0; i < list.Size(); i++) {
        scratch.MakeMove(list.Move(i));
        auto it = book.entries.find(scratch.Key());
        if (it != book.entries.end() && it->second > 0) {
            candidates.push_back({list.Move(i), it->second});
            total += it->second;
        }
        scratch.UnmakeMove();
    }
    // Also keeps the division and the modulo below from meeting zero.
    if (total == 0)
        return 0;

    std::stable_sort(candidates.begin(), candidates.end(),
        [](const BookCandidate& a, const BookCandidate& b) { return a.count > b.count; });
    char san[16], share[32];
    for (size_t i = 0; i < candidates.size(); i++) {
        text += MoveToSAN(candidates[i].move, list, san);
        snprintf(share, sizeof share, " %d%%", int(int64_t(candidates[i].count) * 100 / total));
        text += share;
        if (i + 1 < candidates.size())
            text += ", ";
    }

    // With counts 2 and 1 the pick is 0, 1 or 2: 0 and 1 fall to the first move, 2 to the second.
    const uint64_t pick = Rand64() % uint64_t(total);
    uint64_t sum = 0;
    for (const BookCandidate& c : candidates) {
        sum += uint64_t(c.count);
        if (sum > pick)
            return c.move;
    }
    return candidates.back().move;
}
