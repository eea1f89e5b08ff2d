#include "book/polyglot.h"

#include <algorithm>
#include <cstdio>

#include "book/book.h"
#include "chess/movegen.h"
#include "chess/movetext.h"
#include "chess/position.h"
#include "io/files.h"
#include "io/output.h"
#include "platform/platform.h"

namespace {

constexpr int CASTLING_OFFSET = 768;
constexpr int EN_PASSANT_OFFSET = 772;
constexpr int WHITE_TO_MOVE = 780;

// The format's kinds: black pawn, white pawn, black knight, ... white king.
int PieceKind(int code) { return 2 * (Type(code) / 2 - 1) + (Colour(code) == WHITE ? 1 : 0); }

// Square index of the format: rank 1 first, a-file first within a rank.
int FormatSquare(int s) { return 8 * (7 - Row(s)) + File(s); }

uint64_t BigEndian(const unsigned char* p, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; i++)
        v = v << 8 | p[i];
    return v;
}

struct Entry {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
};

// The entry at index i; false when the file is shorter than it was or cannot be read.
bool ReadEntry(InputFile& in, uint64_t i, Entry& e)
{
    unsigned char bytes[POLYGLOT_ENTRY_SIZE];
    if (!in.ReadAt(i * POLYGLOT_ENTRY_SIZE, bytes, sizeof bytes))
        return false;
    e.key = BigEndian(bytes, 8);
    e.move = uint16_t(BigEndian(bytes + 8, 2));
    e.weight = uint16_t(BigEndian(bytes + 10, 2));
    return true;
}

// Opens the book, at every probe: a file that is no longer a regular file is never read. A probe reads
// only the entries it needs, so no length is too long.
bool OpenBook(InputFile& in, const std::string& path, std::string& why)
{
    if (in.Open(path, ANY_SIZE))
        return true;
    why = in.Kind() == FileKind::Missing ? "cannot be opened" : "is " + in.Refusal();
    return false;
}

}  // namespace

uint64_t PolyglotKey(const Position& pos)
{
    uint64_t key = 0;
    for (int s = 0; s < 64; s++)
        if (pos.Board(s) != NOPIECE)
            key ^= POLYGLOT_RANDOM[64 * PieceKind(pos.Board(s)) + FormatSquare(s)];
    const uint8_t rights[4] = {CASTLE_WHITE_SHORT, CASTLE_WHITE_LONG, CASTLE_BLACK_SHORT, CASTLE_BLACK_LONG};
    for (int i = 0; i < 4; i++)
        if (pos.Castlings() & rights[i])
            key ^= POLYGLOT_RANDOM[CASTLING_OFFSET + i];
    if (pos.Ep() != NF) {
        // The pawn that has just advanced stands one row beyond the en-passant square, seen from the
        // side to move; the file counts only when a pawn of the side to move stands beside it.
        const int pushed = pos.Side() == WHITE ? pos.Ep() + 8 : pos.Ep() - 8;
        const int ownPawn = pos.Side() == WHITE ? WPAWN : BPAWN;
        const bool left = File(pushed) > 0 && pos.Board(pushed - 1) == ownPawn;
        const bool right = File(pushed) < 7 && pos.Board(pushed + 1) == ownPawn;
        if (left || right)
            key ^= POLYGLOT_RANDOM[EN_PASSANT_OFFSET + File(pos.Ep())];
    }
    if (pos.Side() == WHITE)
        key ^= POLYGLOT_RANDOM[WHITE_TO_MOVE];
    return key;
}

uint16_t PolyglotMove(Move m)
{
    int from = MoveFrom(m), to = MoveTo(m);
    // Chess960 castling is already the king taking its rook.
    if (Type(MovePiece(m)) == KING && !IsCastle960(m) && (from == E1 || from == E8) &&
        (to == from + 2 || to == from - 2))
        to = to > from ? from + 3 : from - 4;  // the king takes its own rook
    const int promotion = MovePromotion(m) != 0 ? Type(MovePromotion(m)) / 2 - 1 : 0;
    const int f = FormatSquare(from), t = FormatSquare(to);
    return uint16_t(t | f << 6 | promotion << 12);
}

void PolyglotBook::Refuse(const char* why)
{
    InfoF("BookFile %s %s: no book moves from it", path.c_str(), why);
    usable = false;
}

void PolyglotBook::Close()
{
    path.clear();
    entryCount = 0;
    usable = false;
}

bool PolyglotBook::Open(const std::string& name)
{
    Close();
    path = name;
    if (path.empty())
        return false;
    InputFile in;
    std::string why;
    if (!OpenBook(in, path, why)) {
        Refuse(why.c_str());
        return false;
    }
    const uint64_t length = in.Size();
    if (length == 0) {
        Refuse("is empty");
        return false;
    }
    if (length % POLYGLOT_ENTRY_SIZE != 0) {
        Refuse("is not a whole number of 16-byte entries (truncated?)");
        return false;
    }
    entryCount = length / POLYGLOT_ENTRY_SIZE;
    // A cheap look at the order: the first entry's key must not exceed the last's. A file sorted
    // otherwise is caught by the probes, which check every key they read against the ones around it.
    Entry first, last;
    if (!ReadEntry(in, 0, first) || !ReadEntry(in, entryCount - 1, last)) {
        Refuse("cannot be read");
        return false;
    }
    if (first.key > last.key) {
        Refuse("is not sorted by key");
        return false;
    }
    usable = true;
    return true;
}

std::vector<PolyglotCandidate> PolyglotBook::Candidates(const Position& pos)
{
    std::vector<PolyglotCandidate> found;
    if (!usable)
        return found;
    InputFile in;
    std::string why;
    if (!OpenBook(in, path, why)) {
        Refuse(why.c_str());
        return found;
    }
    if (in.Size() != entryCount * POLYGLOT_ENTRY_SIZE) {
        Refuse("has changed its length since it was set");
        return found;
    }

    // The first entry with a key not below the position's. Every key read must lie between the
    // keys read below and above it, or the file is not sorted.
    const uint64_t key = PolyglotKey(pos);
    uint64_t low = 0, high = entryCount;
    uint64_t lowKey = 0, highKey = UINT64_MAX;
    Entry e;
    while (low < high) {
        const uint64_t middle = low + (high - low) / 2;
        if (!ReadEntry(in, middle, e)) {
            Refuse("cannot be read");
            return found;
        }
        if (e.key < lowKey || e.key > highKey) {
            Refuse("is not sorted by key");
            return found;
        }
        if (e.key < key) {
            low = middle + 1;
            lowKey = e.key;
        } else {
            high = middle;
            highKey = e.key;
        }
    }

    MoveList legal;
    GenAllMoves(pos, legal);
    for (uint64_t i = low; i < entryCount; i++) {
        if (!ReadEntry(in, i, e)) {
            Refuse("cannot be read");
            found.clear();
            return found;
        }
        if (e.key != key) {
            if (e.key < key) {
                Refuse("is not sorted by key");
                found.clear();
            }
            break;
        }
        for (int k = 0; k < legal.Size(); k++)
            if (PolyglotMove(legal.Move(k)) == e.move) {
                found.push_back({legal.Move(k), e.weight});
                break;
            }
    }
    std::stable_sort(found.begin(), found.end(),
        [](const PolyglotCandidate& a, const PolyglotCandidate& b) { return a.weight > b.weight; });
    return found;
}

namespace {

// The draws of the Polyglot book come from a generator of their own, seeded differently in every
// process: engines a tournament starts together must not all play the same book move.
uint64_t PolyglotRandom()
{
    static uint64_t state = PlatformProcessSeed();
    state += 0x9e3779b97f4a7c15ULL;
    uint64_t x = state;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

}  // namespace

Move PolyglotProbe(PolyglotBook& file, const Position& pos, std::string& text)
{
    text.clear();
    const std::vector<PolyglotCandidate> candidates = file.Candidates(pos);
    if (candidates.empty())
        return 0;
    uint64_t total = 0;
    for (const PolyglotCandidate& c : candidates)
        total += c.weight;
    MoveList legal;
    GenAllMoves(pos, legal);
    char san[16], share[48];
    const size_t listed = std::min(candidates.size(), POLYGLOT_LISTED_MOVES);
    for (size_t i = 0; i < listed; i++) {
        text += MoveToSAN(candidates[i].move, legal, san);
        // Rounded to the nearest whole per cent, as Polyglot's own listings show them.
        const uint64_t w = candidates[i].weight;
        const unsigned percent = total > 0 ? unsigned((200 * w + total) / (2 * total)) : 0;
        snprintf(share, sizeof share, " %u %u%%", unsigned(candidates[i].weight), percent);
        text += share;
        if (i + 1 < listed)
            text += ", ";
    }
    if (listed < candidates.size())
        text += " ... and " + std::to_string(candidates.size() - listed) + " more";
    if (total == 0)
        return 0;
    const uint64_t pick = PolyglotRandom() % total;
    uint64_t sum = 0;
    for (const PolyglotCandidate& c : candidates) {
        sum += c.weight;
        if (sum > pick)
            return c.move;
    }
    return candidates.back().move;
}
