#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include "book/polyglot.h"
#include "book_files.h"
#include "capture.h"
#include "chess_fixture.h"
#include "io/output.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;

// A file name of this test's own in the temporary folder, removed afterwards.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string& name)
        : path((fs::temp_directory_path() / ("quelm-polyglot-" + std::to_string(getpid()) + "-" + name)).string())
    {
    }
    ~TempFile()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

std::string Entry(uint64_t key, uint16_t move, uint16_t weight)
{
    std::string e(POLYGLOT_ENTRY_SIZE, '\0');
    for (int i = 0; i < 8; i++)
        e[i] = char(key >> (56 - 8 * i));
    e[8] = char(move >> 8);
    e[9] = char(move);
    e[10] = char(weight >> 8);
    e[11] = char(weight);
    return e;
}

// The listing and move of a probe, with whatever the probe printed.
struct Probe {
    Move move;
    std::string text;
    std::string printed;
};

Probe ProbeBook(PolyglotBook& book, const Position& pos)
{
    Probe p;
    p.printed = CaptureStdout([&] { p.move = PolyglotProbe(book, pos, p.text); });
    return p;
}

// The keys the format's description publishes for these lines from the start position.
TEST(PolyglotKey, PublishedPositions)
{
    const struct {
        const char* moves;
        uint64_t key;
    } cases[] = {
        {"", 0x463b96181691fc9cULL},
        {"e2e4", 0x823c9b50fd114196ULL},  // en-passant square e3, no black pawn beside e4: no file
        {"e2e4 d7d5", 0x0756b94461c50fb0ULL}, {"e2e4 d7d5 e4e5", 0x662fafb965db29d4ULL},
        {"e2e4 d7d5 e4e5 f7f5", 0x22a48b5a8e47ff78ULL},  // the e5 pawn stands beside f5: file f counts
        {"e2e4 d7d5 e4e5 f7f5 e1e2", 0x652a607ca3f242c1ULL},  // White's rights gone
        {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", 0x00fdd303c946bdd9ULL},
        {"a2a4 b7b5 h2h4 b5b4 c2c4", 0x3c8123ea7b067637ULL},  // Black to move, b4 beside c4
        {"a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3", 0x5c3f9b829b279560ULL},  // one long right lost
    };
    for (const auto& c : cases) {
        Position& pos = FreshPosition();
        ASSERT_TRUE(PlayMoves(pos, SplitWords(c.moves))) << c.moves;
        EXPECT_EQ(PolyglotKey(pos), c.key) << c.moves;
    }
}

// Castling is written as the king taking its own rook; a promotion carries its piece.
TEST(PolyglotMove, CastlingAndPromotionForms)
{
    const struct {
        const char* fen;
        const char* move;
        uint16_t word;
    } cases[] = {
        {START_FEN, "e2e4", 0x031c},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", 4 << 6 | 7},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", 4 << 6 | 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", 60 << 6 | 63},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", 60 << 6 | 56},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1f1", 4 << 6 | 5},  // an ordinary king move stays so
        {"8/P7/8/8/8/8/8/K1k5 w - - 0 1", "a7a8q", 4 << 12 | 48 << 6 | 56},
        {"k7/8/8/8/8/8/1p6/K7 b - - 0 1", "b2b1n", 1 << 12 | 9 << 6 | 1},
    };
    for (const auto& c : cases) {
        Position& pos = FreshPosition(c.fen);
        const Move m = TextToMove(c.move, pos);
        ASSERT_NE(m, 0u) << c.move;
        EXPECT_EQ(PolyglotMove(m), c.word) << c.move;
    }
}

// The positions of polyglot dump-book's listing: per position, the moves of the dumped colour with
// the shares it gives them ("1. e4{67%} e5 2. Nf3{100%}").
std::map<std::string, std::set<std::string>> DumpedShares(const std::string& dumpFile)
{
    std::map<std::string, std::set<std::string>> shares;
    std::ifstream in(dumpFile);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(": ");
        if (colon == std::string::npos || line.compare(0, 4, "Dump") == 0)
            continue;
        Position& pos = FreshPosition();
        for (const std::string& word : SplitWords(line.substr(colon + 2))) {
            if (word.back() == '.')
                continue;
            const size_t brace = word.find('{');
            const std::string san = word.substr(0, brace);
            const std::string fen = FenOf(pos);
            const Move m = TextToMove(san.c_str(), pos);
            EXPECT_NE(m, 0u) << line << ": " << san;
            if (m == 0)
                break;
            if (brace != std::string::npos)
                shares[fen].insert(san + " " + word.substr(brace + 1, word.size() - brace - 2));
            pos.MakeMove(m);
        }
    }
    return shares;
}

// Quelm's listing of the same position: "SAN share%" for every move, without the weights.
std::set<std::string> ListedShares(const std::string& listing)
{
    std::set<std::string> shares;
    std::istringstream in(listing);
    std::string san, weight, share;
    while (in >> san >> weight >> share) {
        if (share.back() == ',')
            share.pop_back();
        shares.insert(san + " " + share);
    }
    return shares;
}

// The fixture is polyglot make-book's book of polyglot.pgn (castling both ways for both sides, two
// en-passant captures); its dumps are polyglot dump-book's for each colour.
TEST(PolyglotBookFile, ListsWhatPolyglotDumps)
{
    EnsureChessTables();
    PolyglotBook book;
    ASSERT_TRUE(book.Open(Data("polyglot.bin")));
    int positions = 0;
    for (const char* dump : {"polyglot-white.txt", "polyglot-black.txt"}) {
        for (const auto& [fen, shares] : DumpedShares(Data(dump))) {
            SCOPED_TRACE(fen);
            Position& pos = FreshPosition(fen.c_str());
            const Probe p = ProbeBook(book, pos);
            EXPECT_EQ(p.printed, "");
            EXPECT_EQ(ListedShares(p.text), shares) << p.text;
            // The move played is one of the book's moves.
            MoveList legal;
            GenAllMoves(pos, legal);
            char san[16];
            ASSERT_NE(p.move, 0u);
            EXPECT_NE(p.text.find(MoveToSAN(p.move, legal, san)), std::string::npos);
            positions++;
        }
    }
    EXPECT_EQ(positions, 30);
}

// Thousands of entries for one position are all drawn from, and the listing shows the first of them
// and how many more there are.
TEST(PolyglotBookFile, LongListingIsCut)
{
    EnsureChessTables();
    Position& pos = FreshPosition();
    const uint64_t key = PolyglotKey(pos);
    const uint16_t e4 = PolyglotMove(TextToMove("e4", pos)), d4 = PolyglotMove(TextToMove("d4", pos));
    std::string bytes;
    for (int i = 0; i < 20000; i++)
        bytes += Entry(key, i == 19999 ? d4 : e4, i == 19999 ? 60000 : 1);
    TempFile file("many.bin");
    WriteBytes(file.path, bytes);
    PolyglotBook book;
    ASSERT_TRUE(book.Open(file.path));
    // The heaviest first: 60000 of 79999 is 75 %.
    std::string expected = "d4 60000 75%";
    for (size_t i = 1; i < POLYGLOT_LISTED_MOVES; i++)
        expected += ", e4 1 0%";
    expected += " ... and 19960 more";
    std::set<Move> drawn;
    SetRandomSeed(2);
    for (int i = 0; i < 100 && drawn.size() < 2; i++) {
        const Probe p = ProbeBook(book, pos);
        ASSERT_EQ(p.text, expected);
        drawn.insert(p.move);
    }
    EXPECT_EQ(drawn.size(), 2u) << "the light entries are drawn as well";
}

// Moves are drawn in proportion to their weights: 4 to 2 at the start of the fixture.
TEST(PolyglotBookFile, DrawsInProportionToTheWeights)
{
    EnsureChessTables();
    PolyglotBook book;
    ASSERT_TRUE(book.Open(Data("polyglot.bin")));
    Position& pos = FreshPosition();
    const Move e4 = TextToMove("e4", pos), d4 = TextToMove("d4", pos);
    SetRandomSeed(12345);
    std::map<Move, int> drawn;
    std::string text;
    for (int i = 0; i < 3000; i++)
        drawn[PolyglotProbe(book, pos, text)]++;
    EXPECT_EQ(drawn.size(), 2u);
    EXPECT_NEAR(drawn[e4], 2000, 100);
    EXPECT_NEAR(drawn[d4], 1000, 100);
}

// A move that is not legal in the position (another position's key, or a broken entry) is never
// listed or played; a weight of 0 is listed and never played.
TEST(PolyglotBookFile, SkipsIllegalMovesAndNeverPlaysWeightZero)
{
    EnsureChessTables();
    Position& pos = FreshPosition();
    const uint64_t key = PolyglotKey(pos);
    TempFile file("collision.bin");
    // e2e5, e1h1 (castling through pieces) and a1a1 are not moves here; d2d4 has weight 0.
    WriteBytes(file.path,
        Entry(key, 4 << 6 | 36, 900) + Entry(key, 4 << 6 | 7, 900) + Entry(key, 0, 900) + Entry(key, 11 << 6 | 27, 0) +
            Entry(key, 12 << 6 | 28, 3));
    PolyglotBook book;
    ASSERT_TRUE(book.Open(file.path));
    for (int i = 0; i < 20; i++) {
        const Probe p = ProbeBook(book, pos);
        EXPECT_EQ(p.text, "e4 3 100%, d4 0 0%");
        EXPECT_EQ(p.move, TextToMove("e4", pos));
    }

    WriteBytes(file.path, Entry(key, 12 << 6 | 28, 0));
    ASSERT_TRUE(book.Open(file.path));
    const Probe p = ProbeBook(book, pos);
    EXPECT_EQ(p.text, "e4 0 0%");
    EXPECT_EQ(p.move, 0u);
}

// A file that cannot be a book says so in one line and gives no moves, then or later.
TEST(PolyglotBookFile, BadFilesGiveOneLineAndNoMoves)
{
    EnsureChessTables();
    const std::string good = ReadBytes(Data("polyglot.bin"));
    ASSERT_EQ(good.size(), 35 * POLYGLOT_ENTRY_SIZE);
    std::string reversed;
    for (size_t i = good.size(); i > 0; i -= POLYGLOT_ENTRY_SIZE)
        reversed += good.substr(i - POLYGLOT_ENTRY_SIZE, POLYGLOT_ENTRY_SIZE);
    // First and last in place, the rest reversed: only a probe can see it.
    const std::string inner = good.substr(0, POLYGLOT_ENTRY_SIZE) +
        reversed.substr(POLYGLOT_ENTRY_SIZE, good.size() - 2 * POLYGLOT_ENTRY_SIZE) +
        good.substr(good.size() - POLYGLOT_ENTRY_SIZE);
    const struct {
        const char* name;
        std::string bytes;  // none: a folder; "-": no file at all
        bool opens;
        const char* why;
    } cases[] = {
        {"empty", "", false, "is empty"},
        {"odd", good + "x", false, "is not a whole number of 16-byte entries (truncated?)"},
        {"truncated", good.substr(0, good.size() - 5), false, "is not a whole number of 16-byte entries (truncated?)"},
        {"reversed", reversed, false, "is not sorted by key"},
        {"unsorted", inner, true, "is not sorted by key"},
        {"folder", "", false, "is a folder"},
        {"missing", "-", false, "cannot be opened"},
#ifndef _WIN32
        // Never opened, never read: a pipe would wait for a writer, /dev/zero seems empty and a
        // random device never ends.
        {"fifo", "", false, "is a named pipe, not a file"},
        {"zero", "", false, "is a device, not a file"},
        {"random", "", false, "is a device, not a file"},
#endif
    };
    HangGuard guard(60);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.name);
        const std::string name = c.name;
        if (name == "folder")
            fs::create_directory(file.path);
#ifndef _WIN32
        else if (name == "fifo")
            ASSERT_EQ(mkfifo(file.path.c_str(), 0600), 0);
        else if (name == "zero" || name == "random")
            fs::create_symlink(name == "zero" ? "/dev/zero" : "/dev/urandom", file.path);
#endif
        else if (c.bytes != "-")
            WriteBytes(file.path, c.bytes);
        PolyglotBook book;
        bool opened = true;
        const std::string expected = "BookFile " + file.path + " " + c.why + ": no book moves from it\n";
        std::string printed = CaptureStdout([&] { opened = book.Open(file.path); });
        EXPECT_EQ(opened, c.opens);
        // Either the start or the first probe says why; nothing more is said or played afterwards.
        for (int i = 0; i < 3; i++) {
            for (const char* moves : {"", "e2e4", "d2d4 d7d5"}) {
                Position& pos = FreshPosition();
                ASSERT_TRUE(PlayMoves(pos, SplitWords(moves)));
                const Probe p = ProbeBook(book, pos);
                EXPECT_EQ(p.move, 0u);
                EXPECT_EQ(p.text, "");
                printed += p.printed;
            }
        }
        EXPECT_EQ(printed, expected);
        EXPECT_FALSE(book.Usable());
    }
}

// A book that shrinks after it was set is given up at the next probe, with one line.
TEST(PolyglotBookFile, FileCutShortAfterItWasSet)
{
    EnsureChessTables();
    TempFile file("shrinks.bin");
    const std::string good = ReadBytes(Data("polyglot.bin"));
    WriteBytes(file.path, good);
    PolyglotBook book;
    ASSERT_TRUE(book.Open(file.path));
    Position& pos = FreshPosition();
    EXPECT_NE(ProbeBook(book, pos).move, 0u);
    WriteBytes(file.path, good.substr(0, 16 * 10));
    const Probe p = ProbeBook(book, pos);
    EXPECT_EQ(p.move, 0u);
    EXPECT_EQ(p.printed, "BookFile " + file.path + " has changed its length since it was set: no book moves from it\n");
    EXPECT_EQ(ProbeBook(book, pos).printed, "");
}

}  // namespace
