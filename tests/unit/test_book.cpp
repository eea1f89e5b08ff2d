#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "book/book.h"
#include "book/import.h"
#include "book/probe.h"
#include "book_files.h"
#include "capture.h"
#include "chess_fixture.h"
#include "frontend/game.h"
#include "frontend/handlers.h"
#include "frontend/thinking.h"
#include "io/output.h"
#include "scratch.h"

namespace {

using Entries = std::map<uint64_t, int32_t>;
namespace fs = std::filesystem;

const std::string ECO_PGN = "/usr/share/pgn-extract/eco.pgn";

// A directory for the files of one test, removed with its contents.
struct TempDir {
    std::string path;
    TempDir()
    {
        std::random_device seed;
        for (int tries = 0; path.empty(); tries++) {
            fs::path candidate = fs::temp_directory_path() / ("quelm-book-" + std::to_string(seed()));
            if (fs::create_directory(candidate))
                path = candidate.string();
            else if (tries == 100)
                abort();
        }
    }
    ~TempDir()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string File(const std::string& name) const { return path + "/" + name; }
};

// A cleared book: the initial position with count 1.
void NewBook()
{
    EnsureChessTables();
    BookClear();
}

uint64_t KeyAfter(const std::vector<std::string>& moves, const char* fen = START_FEN)
{
    Position& pos = FreshPosition(fen);
    EXPECT_TRUE(PlayMoves(pos, moves));
    return pos.Key();
}

// Lines of moves, each played from a position (the start position when fen is empty).
struct Line {
    const char* fen;
    std::vector<std::string> moves;
};

// The book those lines give up to maxPly, counted from a cleared book, every colour counted.
Entries Expected(const std::vector<Line>& lines, int32_t maxPly)
{
    Entries entries = {{KeyAfter({}), 1}};
    for (const Line& line : lines) {
        Position& pos = FreshPosition(*line.fen ? line.fen : START_FEN);
        for (const std::string& text : line.moves) {
            if (pos.Ply() >= maxPly)
                break;
            Move m = TextToMove(text.c_str(), pos);
            EXPECT_NE(m, 0u) << text;
            pos.MakeMove(m);
            entries[pos.Key()]++;
        }
    }
    return entries;
}

std::vector<Line> Lines(const std::vector<std::string>& texts)
{
    std::vector<Line> lines;
    for (const std::string& text : texts)
        lines.push_back({"", SplitWords(text)});
    return lines;
}

// The report lines of an import, without the progress lines.
std::string Reports(const std::string& out)
{
    std::string reports;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("game ", 0) == 0 || line.find("\rgame ") != std::string::npos)
            reports += line.substr(line.rfind('\r') == std::string::npos ? 0 : line.rfind('\r') + 1) + "\n";
    return reports;
}

int ImportText(const std::string& pgn, int32_t maxPly, int colours = BOOK_BOTH_COLOURS, std::string* out = nullptr)
{
    std::istringstream in(pgn);
    int games = 0;
    std::string printed = CaptureStdout([&] { games = ImportPgn(in, maxPly, colours); });
    if (out != nullptr)
        *out = printed;
    return games;
}

std::string Probe(const std::vector<std::string>& moves, Move* chosen = nullptr)
{
    Position& pos = FreshPosition();
    EXPECT_TRUE(PlayMoves(pos, moves));
    const std::string before = FenOf(pos);
    std::string text = "not set";
    Move m = BookProbe(pos, text);
    EXPECT_EQ(FenOf(pos), before) << "the probed position changed";
    EXPECT_EQ(m == 0, text.empty()) << text;
    if (chosen != nullptr)
        *chosen = m;
    return text;
}

void AddLines(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        book.scratch.SetInitial();
        BookAddLine(line);
    }
}

std::string SanAfter(const std::vector<std::string>& moves, Move m)
{
    Position& pos = FreshPosition();
    PlayMoves(pos, moves);
    MoveList list;
    GenAllMoves(pos, list);
    char buf[16];
    return MoveToSAN(m, list, buf);
}

std::string MoveText(Move m)
{
    char buf[8];
    return m == 0 ? "" : MoveToText(m, buf);
}

TEST(BookStore, CountsSaturateStepByStep)
{
    NewBook();
    BookAdd(1, INT32_MAX);
    BookAdd(1, 1);
    EXPECT_EQ(book.entries[1], INT32_MAX);
    BookAdd(1, -3);
    EXPECT_EQ(book.entries[1], INT32_MAX - 3);
    BookAdd(2, INT32_MIN);
    BookAdd(2, -1);
    EXPECT_EQ(book.entries[2], INT32_MIN);

    // Records merge with the same rule: two records of the largest count stay at it.
    const unsigned char records[] = {
        7, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f, 7, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f};
    BookMergeRecords(records, sizeof records, false);
    EXPECT_EQ(book.entries[7], INT32_MAX);
}

struct LoadCase {
    std::string path;
    std::string message;  // %s stands for the path as printed
    Entries counts;  // expected counts of the keys that matter
    size_t size;  // number of entries afterwards
};

TEST(BookLoad, FilesOfEveryKind)
{
    EnsureChessTables();
    TempDir dir;
    WriteBytes(dir.File("empty.bin"), "");
    fs::create_directory(dir.File("folder.bin"));
    const uint64_t initial = KeyAfter({}), e4 = KeyAfter({"e2e4"}), d4 = KeyAfter({"d2d4"});
    const LoadCase cases[] = {
        // Repeated keys add up; the cleared book's 1 stays under the file's count of the initial position.
        {Data("repeated.bin"), "%s: 3 nodes\n", {{initial, 2}, {e4, 3}, {d4, 2}}, 3},
        {Data("truncated.bin"), "%s: 3 nodes, last 5 bytes ignored\n", {{initial, 1}, {e4, 1}, {d4, 3}}, 3},
        {dir.File("empty.bin"), "%s: 1 nodes\n", {{initial, 1}}, 1},
        {dir.File("missing.bin"), "can't open %s\n", {{initial, 1}}, 1},
        {dir.File("folder.bin"), "can't open %s\n", {{initial, 1}}, 1},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.path);
        NewBook();
        // Blanks and line ends after the name are not part of it.
        const std::string typed = c.path + "  \r\n";
        bool loaded = true;
        std::string out = CaptureStdout([&] { loaded = BookLoad(typed.c_str()); });
        std::string message = c.message;
        message.replace(message.find("%s"), 2, c.path);
        EXPECT_EQ(out, message);
        EXPECT_EQ(loaded, c.message.rfind("can't", 0) != 0);
        EXPECT_EQ(book.entries.size(), c.size);
        for (const auto& [key, count] : c.counts)
            EXPECT_EQ(book.entries[key], count);
    }
}

// At start-up the file's count of the initial position replaces the cleared book's 1.
TEST(BookLoad, StartUpReplacesTheInitialCount)
{
    EnsureChessTables();
    const uint64_t initial = KeyAfter({});
    unsigned char records[24] = {};
    for (int i = 0; i < 8; i++)
        records[i] = (unsigned char)(initial >> (8 * i));
    records[8] = 5;
    records[12] = 9;  // key 9, count 1
    records[20] = 1;
    for (bool startUp : {true, false}) {
        NewBook();
        BookMergeRecords(records, sizeof records, startUp);
        EXPECT_EQ(book.entries[initial], startUp ? 5 : 6);
        NewBook();
        BookMergeRecords(records + 12, 12, startUp);
        EXPECT_EQ(book.entries[initial], 1) << "a file without the initial position keeps the 1";
    }
}

TEST(BookSave, RecordsInKeyOrderLittleEndian)
{
    NewBook();
    AddLines({"e2e4", "d2d4"});
    TempDir dir;
    const std::string path = dir.File("book.bin");
    WriteBytes(path, "an older book");
    std::string out = CaptureStdout([&] { EXPECT_TRUE(BookSave((path + " \n").c_str())); });
    EXPECT_EQ(out, "writing " + path + "...\n");
    const unsigned char expected[] = {0xe7, 0x57, 0x0b, 0x1e, 0xbc, 0xca, 0x81, 0x14, 1, 0, 0, 0, 0x4e, 0xd5, 0x19,
        0xa1, 0x58, 0xf0, 0x0e, 0x27, 1, 0, 0, 0, 0x49, 0xdc, 0x6e, 0x2e, 0x4c, 0xab, 0x97, 0x86, 1, 0, 0, 0};
    EXPECT_EQ(ReadBytes(path), std::string(reinterpret_cast<const char*>(expected), sizeof expected));
    EXPECT_FALSE(fs::exists(path + ".tmp"));

    // An empty book writes an empty file and says nothing.
    book.entries.clear();
    out = CaptureStdout([&] { EXPECT_TRUE(BookSave(path.c_str())); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(fs::file_size(path), 0u);
}

TEST(BookSave, FailureKeepsThePreviousFile)
{
    NewBook();
    AddLines({"e2e4 e7e5", "d2d4"});
    TempDir dir;
    const std::string old = "the previous book";
    const std::string full = dir.File("full.bin"), folder = dir.File("folder.bin");
    WriteBytes(full, old);
    fs::create_directory(folder);
    const std::string missing = dir.File("no/such/dir/book.bin");
    struct Case {
        std::string path;
        std::string out;
    };
    std::vector<Case> cases = {
        {folder, "can't write " + folder + ", book not saved\n"},
        {missing, "can't write " + missing + ", book not saved\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string out = CaptureStdout([&] { EXPECT_FALSE(BookSave(c.path.c_str())); });
        EXPECT_EQ(out, c.out);
        EXPECT_FALSE(fs::exists(fs::symlink_status(c.path + ".tmp"))) << "the temporary file is left";
    }
#ifndef _WIN32
    // Writing the temporary file fails past its first bytes (a file-size limit stops root as well).
    {
        rlimit saved;
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 20;
        void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        std::string out = CaptureStdout([&] { EXPECT_FALSE(BookSave(full.c_str())); });
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, handler);
        EXPECT_EQ(out, "writing " + full + "...\ncan't write " + full + ", book not saved\n");
        EXPECT_FALSE(fs::exists(full + ".tmp")) << "the temporary file is left";
    }
#endif
    EXPECT_EQ(ReadBytes(full), old);
    EXPECT_TRUE(fs::is_directory(folder));
}

#ifndef _WIN32
// Saving to a link replaces the book the link points to and leaves the link a link.
TEST(BookSave, ThroughALink)
{
    NewBook();
    AddLines({"e2e4"});
    TempDir dir;
    const std::string real = dir.File("real.bin"), link = dir.File("link.bin");
    WriteBytes(real, "the previous book");
    fs::create_symlink(real, link);
    std::string out = CaptureStdout([&] { EXPECT_TRUE(BookSave(link.c_str())); });
    EXPECT_EQ(out, "writing " + link + "...\n");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::file_size(real), 2 * BOOK_RECORD_SIZE);
    EXPECT_FALSE(fs::exists(real + ".tmp"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(link + ".tmp")));
}
#endif

#ifndef _WIN32
// A device like /dev/null for a test to save to: as root, where a faulty save could replace the real
// one, a node of the test's own; otherwise /dev/null, which only root could replace. "" when root may
// not make one here.
std::string NullDevice(const TempDir& dir, const char* name, unsigned minor)
{
    if (geteuid() != 0)
        return minor == 3 ? "/dev/null" : "/dev/full";
    const std::string node = dir.File(name);
    return mknod(node.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0 ? node : "";
}

// Loading reads regular files only: a pipe, a device, a link to one are named and not read, at once.
TEST(BookLoad, NothingButAFileIsRead)
{
    HangGuard guard(30);
    NewBook();
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.File("fifo.bin").c_str(), 0600), 0);
    fs::create_symlink("/dev/urandom", dir.File("random.bin"));
    const std::string fifo = dir.File("fifo.bin"), random = dir.File("random.bin");
    const std::pair<std::string, std::string> cases[] = {
        {fifo, "can't read " + fifo + ": it is a named pipe, not a file\n"},
        {"/dev/zero", "can't read /dev/zero: it is a device, not a file\n"},
        {random, "can't read " + random + ": it is a device, not a file\n"},
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path);
        bool loaded = true;
        EXPECT_EQ(CaptureStdout([&] { loaded = BookLoad(path.c_str()); }), message);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(CaptureStdout([&] { EXPECT_FALSE(BookImportPgn(path.c_str())); }), message);
        EXPECT_EQ(book.entries.size(), 1u);
    }
}

// A save replaces a regular file or makes a new one, and nothing else: not a device, not a named
// pipe, not one behind a link; a link at the temporary name is not followed. Each is what it was.
TEST(BookSave, NothingButAFileIsReplaced)
{
    HangGuard guard(30);
    NewBook();
    AddLines({"e2e4"});
    TempDir dir;
    const std::string fifo = dir.File("fifo.bin"), link = dir.File("link.bin");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string null = NullDevice(dir, "null", 3), full = NullDevice(dir, "full", 7);
    std::vector<std::pair<std::string, std::string>> cases = {{fifo, "a named pipe"}};
    if (!null.empty())
        cases.push_back({null, "a device"});
    for (const auto& [target, kind] : std::vector(cases)) {
        SCOPED_TRACE(target);
        fs::remove(link);
        fs::create_symlink(target, link);
        for (const std::string& path : {target, link}) {
            const std::string out = CaptureStdout([&] { EXPECT_FALSE(BookSave(path.c_str())); });
            EXPECT_EQ(out, "can't write " + path + ": it is " + kind + ", not a file, book not saved\n");
        }
        EXPECT_TRUE(kind == "a device" ? fs::is_character_file(target) : fs::is_fifo(target));
        EXPECT_FALSE(fs::exists(fs::symlink_status(target + ".tmp")));
    }
    if (!null.empty()) {
        struct stat st;
        ASSERT_EQ(stat(null.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        EXPECT_EQ(st.st_rdev, makedev(1, 3));
    }

    // The temporary name taken by a link to a full device: left alone, the book written beside it.
    if (full.empty())
        return;
    const std::string target = dir.File("book.bin");
    fs::create_symlink(full, target + ".tmp");
    EXPECT_EQ(CaptureStdout([&] { EXPECT_TRUE(BookSave(target.c_str())); }), "writing " + target + "...\n");
    EXPECT_EQ(fs::file_size(target), 2 * BOOK_RECORD_SIZE);
    EXPECT_EQ(fs::read_symlink(target + ".tmp"), full);
    EXPECT_TRUE(fs::is_character_file(full));
    EXPECT_FALSE(fs::exists(target + ".1.tmp"));
}
#endif

// Save, clear, load, save: the same bytes but for the initial position, which the clear counted once
// more; merged as at start-up the bytes are the same.
TEST(BookFile, RoundTrip)
{
    NewBook();
    CaptureStdout([] { BookImportPgn((Data("games.pgn") + " 60").c_str()); });
    TempDir dir;
    const std::string first = dir.File("first.bin"), second = dir.File("second.bin"), third = dir.File("third.bin");
    CaptureStdout([&] { BookSave(first.c_str()); });
    const std::string bytes = ReadBytes(first);
    ASSERT_EQ(bytes.size(), 12 * book.entries.size());

    NewBook();
    CaptureStdout([&] { BookLoad(first.c_str()); });
    CaptureStdout([&] { BookSave(second.c_str()); });
    std::string expected = bytes;
    const uint64_t initial = KeyAfter({});
    auto at = book.entries.find(initial);
    const size_t offset = 12 * size_t(std::distance(book.entries.begin(), at)) + 8;
    expected[offset] = char(expected[offset] + 1);
    EXPECT_EQ(ReadBytes(second), expected);

    NewBook();
    BookMergeRecords(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), true);
    CaptureStdout([&] { BookSave(third.c_str()); });
    EXPECT_EQ(ReadBytes(third), bytes);

    // Loading a file twice doubles its counts.
    const Entries once = book.entries;
    CaptureStdout([&] { BookLoad(first.c_str()); });
    for (const auto& [key, count] : once)
        EXPECT_EQ(book.entries[key], 2 * count);
}

struct ProbeCase {
    std::vector<std::string> lines;
    std::vector<std::string> moves;  // from the start position to the probed one
    std::string text;
};

TEST(BookProbe, Listings)
{
    const std::vector<std::string> three = {"e2e4 e7e5", "e2e4 c7c5", "d2d4 d7d5"};
    const ProbeCase cases[] = {
        {three, {}, "e4 66%, d4 33%"}, {three, {"e2e4"}, "e5 50%, c5 50%"},  // equal counts: generation order
        {three, {"e2e4", "e7e5"}, ""}, {three, {"a2a3"}, ""},  // outside the book
        {{"e4 e5 Nf3"}, {}, "e4 100%"}, {{"1. d4 Nf9 2. d5"}, {"d2d4"}, "d5 100%"},  // a misspelt token is passed over
        {{"e2e4", "d2d4", "c2c4"}, {}, "e4 33%, d4 33%, c4 33%"},  // truncated shares
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.lines[0] + " / " + (c.moves.empty() ? "" : c.moves.back()));
        NewBook();
        AddLines(c.lines);
        Move m = 0;
        EXPECT_EQ(Probe(c.moves, &m), c.text);
        if (m != 0) {
            EXPECT_NE(c.text.find(SanAfter(c.moves, m)), std::string::npos) << "the drawn move is not listed";
        }
    }
}

// With White's moves only the positions after Black's moves are known with count 0: Black gets no
// book move, White does, also from a position whose own count is 0.
TEST(BookProbe, OneColourBook)
{
    NewBook();
    ImportText("1. e4 e5 2. Nf3 Nc6 *", 20, WHITE);
    EXPECT_EQ(book.entries.at(KeyAfter({"e2e4", "e7e5"})), 0);
    EXPECT_EQ(Probe({}), "e4 100%");
    EXPECT_EQ(Probe({"e2e4"}), "");
    EXPECT_EQ(Probe({"e2e4", "e7e5"}), "Nf3 100%");
}

// The draw takes Rand64 modulo the total and walks the sorted candidates: with the same seed the same
// moves come, e4 twice as often as d4, and exactly five draws are taken for each probe that lists moves.
TEST(BookProbe, SeededDrawFollowsTheWeights)
{
    NewBook();
    AddLines({"e2e4 e7e5", "e2e4 c7c5", "d2d4 d7d5"});
    for (uint32_t seed : {1u, 42u, 1797819030u}) {
        SetRandomSeed(seed);
        std::vector<std::string> expected;
        for (int i = 0; i < 50; i++)
            expected.push_back(Rand64() % 3 < 2 ? "e2e4" : "d2d4");
        const uint32_t next = Rand32();

        SetRandomSeed(seed);
        for (int i = 0; i < 50; i++) {
            Move m = 0;
            Probe({}, &m);
            ASSERT_EQ(MoveText(m), expected[size_t(i)]) << "seed " << seed << " probe " << i;
        }
        EXPECT_EQ(Rand32(), next);
    }

    int e4 = 0;
    for (int i = 0; i < 3000; i++) {
        Move m = 0;
        Probe({}, &m);
        e4 += MoveText(m) == "e2e4";
    }
    EXPECT_NEAR(e4, 2000, 120);

    // No candidate, no draw.
    SetRandomSeed(7);
    const uint32_t first = Rand32();
    SetRandomSeed(7);
    Probe({"e2e4", "e7e5"});
    EXPECT_EQ(Rand32(), first);
}

// Totals above 32 bits: the shares and the draw are still right.
TEST(BookProbe, SaturatedCounts)
{
    NewBook();
    BookAdd(KeyAfter({"e2e4"}), INT32_MAX);
    BookAdd(KeyAfter({"d2d4"}), INT32_MAX);
    BookAdd(KeyAfter({"d2d4"}), 5);
    SetRandomSeed(3);
    std::map<std::string, int> drawn;
    for (int i = 0; i < 200; i++) {
        Move m = 0;
        EXPECT_EQ(Probe({}, &m), "e4 50%, d4 50%");
        drawn[MoveText(m)]++;
    }
    EXPECT_GT(drawn["e2e4"], 50);
    EXPECT_GT(drawn["d2d4"], 50);
}

TEST(BookProbe, BookMoveThinkingLine)
{
    NewBook();
    AddLines({"e2e4", "e2e4", "d2d4"});
    std::string text;
    ASSERT_NE(BookProbe(FreshPosition(), text), 0u);
    const bool saved = engine.uciOutput;
    SetUciOutput(false);
    EXPECT_EQ(CaptureStdout([&] { PrintBookMoveLine(text); }), " 0 0 0 0      (e4 66%, d4 33%)\n");
    SetUciOutput(true);
    EXPECT_EQ(CaptureStdout([&] { PrintBookMoveLine(text); }), "");
    SetUciOutput(saved);
}

struct TokenCase {
    const char* fen;
    const char* token;
    const char* move;  // coordinate text, empty for no move
};

TEST(PgnMove, TokensAndSuffixes)
{
    const char* castles = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const char* promotion = "8/P6k/8/8/8/8/8/K7 w - - 0 1";
    const TokenCase cases[] = {
        {START_FEN, "e4", "e2e4"},
        {START_FEN, "e4!?", "e2e4"},
        {START_FEN, "e2e4", "e2e4"},
        {START_FEN, "Nf3+", "g1f3"},
        {START_FEN, "Nf3#!", "g1f3"},
        {START_FEN, "e4xyz", ""},  // only !, ?, + and # may follow
        {START_FEN, "Ng1f3", ""},
        {START_FEN, "nf3", ""},
        {START_FEN, "e5", ""},
        {START_FEN, "", ""},
        {castles, "0-0", "e1g1"},
        {castles, "0-0-0", "e1c1"},
        {castles, "O-O+", "e1g1"},
        {castles, "O-O-O", "e1c1"},
        {castles, "0-0-0-0", ""},
        {promotion, "a8=Q", "a7a8q"},
        {promotion, "a8=N+", "a7a8n"},
        {promotion, "a8Q", ""},
        {promotion, "a7a8q", "a7a8q"},
    };
    for (const TokenCase& c : cases) {
        Position& pos = FreshPosition(c.fen);
        EXPECT_EQ(MoveText(PgnTextToMove(c.token, strlen(c.token), pos)), c.move) << c.fen << " " << c.token;
    }
}

// The fixture has comments, variations, glyphs, escape lines, "12...", 0-0, a FEN game, an illegal move,
// a tag after a game without result, a game without result at the end, CR LF line ends and a line of
// more than 10 000 characters. Its games as plain lines of moves:
const std::vector<Line> FIXTURE_GAMES = {
    {"",
        SplitWords("e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 c3 O-O h3 Nb8 d4 Nbd7 Nbd2 Bb7 Bc2 Re8 Nf1 "
                   "Bf8 Ng3 g6 a4 c5 d5 c4 Bg5 h6 Be3 Nc5 Qd2 h5 Bg5 Be7")},
    {"", SplitWords("d4 d5 c4 e6 Nc3 Nf6 Bg5 Be7")},
    {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", SplitWords("Bc4 Bc5 c3 Nf6")},
    {"", SplitWords("c4 e5 Nc3 Nf6")},  // then an illegal move
    {"", SplitWords("e4 c5 Nf3 d6")},
    {"", SplitWords("d4 Nf6 c4 g6 Nc3 Bg7")},
    {"", SplitWords("Nf3 d5 g3")},
    {"", SplitWords("b3 e5 Bb2 Nc6")},
};

TEST(PgnImport, FixtureGamesMoveForMove)
{
    for (int32_t maxPly : {60, 20, 4}) {
        SCOPED_TRACE(maxPly);
        NewBook();
        std::ifstream in(Data("games.pgn"), std::ios::binary);
        ASSERT_TRUE(in);
        int games = 0;
        std::string out = CaptureStdout([&] { games = ImportPgn(in, maxPly, BOOK_BOTH_COLOURS); });
        EXPECT_EQ(games, 10);
        EXPECT_EQ(book.entries, Expected(FIXTURE_GAMES, maxPly));
        // Each game that cannot be played is reported once; moves beyond maxPly are not looked at.
        std::string reports = "game 5, line 26: SetUp without FEN, game skipped\n"
                              "game 6, line 31: unusable FEN, game skipped\n";
        if (maxPly > 4)
            reports = "game 4, line 21: no legal move Qh9, rest of the game skipped\n" + reports;
        EXPECT_EQ(Reports(out), reports);
    }
}

struct GameCase {
    std::string pgn;
    int32_t maxPly;
    std::vector<Line> lines;
    int games;
};

TEST(PgnImport, GameBoundariesAndLimits)
{
    std::string dance;
    for (int i = 1; i <= 130; i++)
        dance += std::to_string(2 * i - 1) + ". Nf3 Nf6 " + std::to_string(2 * i) + ". Ng1 Ng8 ";
    std::vector<std::string> danceMoves;
    for (int i = 0; i < 125; i++)
        for (const char* m : {"Nf3", "Nf6", "Ng1", "Ng8"})
            danceMoves.push_back(m);
    const char* deep = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 30";
    const GameCase cases[] = {
        {"1. e4 e5 1-0 1. d4 d5 0-1", 20, Lines({"e4 e5", "d4 d5"}), 2},
        {"1. e4 e5 1. d4 *", 20, Lines({"e4 e5 d4"}), 1},  // "1." alone does not start a game
        {"1.e4 e5 2.Nf3 2...c5", 20, Lines({"e4 e5 Nf3 c5"}), 1},
        {"{1. d4} 1. e4 (1. c4 {)} c5 [x] 1-0) ; 1. f4\n% 1. g4\n e5 *", 20, Lines({"e4 e5"}), 1},
        {"[Event \"a\"]\n[Event \"b\"]\n1. e4\n[Event \"c\"]\n1. d4 *\n\n[Event \"d\"]\n", 20, Lines({"e4", "d4"}), 3},
        {"1. e4 e5 2. Nf3", 0, {}, 1},
        {"1. e4 e5 2. Nf3", -3, {}, 1},
        {dance + "*", INT32_MAX, {{"", danceMoves}}, 1},  // at most 500 moves a game
        {std::string("[FEN \"") + deep + "\"]\n30. Bc4 Bc5 31. c3 *", 20, {}, 1},  // ply 58 is past maxPly
        {std::string("[FEN \"") + deep + "\"]\n30. Bc4 Bc5 31. c3 *", 60, {{deep, SplitWords("Bc4 Bc5")}}, 1},
        // A FEN of a position that cannot be played: the game is skipped.
        {"[FEN \"4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1\"]\n1. Qe6 *", 20, {}, 1},  // White to move, Black in check
        {"[FEN \"4k3/8/8/8/8/8/8/P3K3 w - - 0 1\"]\n1. Kd2 Kd7 *", 20, {}, 1},  // a pawn on its first rank
        {"[FEN \"4k3/8/8/8/8/8/8/4K3 x - - 0 1\"]\n1. Kd2 Kd7 *", 20, {}, 1},  // no side to move
    };
    for (const GameCase& c : cases) {
        SCOPED_TRACE(c.pgn.substr(0, 60));
        NewBook();
        EXPECT_EQ(ImportText(c.pgn, c.maxPly), c.games);
        EXPECT_EQ(book.entries, Expected(c.lines, c.maxPly));
    }
}

struct ArgumentCase {
    std::string arguments;
    bool imported;
    std::string printed;  // what comes before the first progress line
    size_t entries;
};

TEST(PgnImport, Arguments)
{
    const std::string pgn = Data("games.pgn");
    const std::string folder = pgn.substr(0, pgn.rfind('/'));
    const ArgumentCase cases[] = {
        {"", false, "", 1},
        {"  ", false, "", 1},
        {"missing.pgn", false, "can't open missing.pgn\n", 1},
        {folder, false, "can't open " + folder + "\n", 1},
        {pgn + " 5x", false, "usage: book import <file.pgn> [maxPly] [w|b]\n", 1},
        {pgn + " x", false, "usage: book import <file.pgn> [maxPly] [w|b]\n", 1},
        {pgn, true, "maxPly = 20\n", 52},
        {pgn + "  +4", true, "maxPly = 4\n", 26},
        {pgn + " 99999999999", true, "maxPly = 2147483647\n", 72},
        {pgn + " -3", true, "maxPly = -3\n", 1},
        {pgn + " 4 w", true, "maxPly = 4\nwhite's moves only\n", 26},
        {pgn + " 4 black", true, "maxPly = 4\nblack's moves only\n", 26},
        {pgn + " 4 x", true, "maxPly = 4\n", 26},
    };
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        NewBook();
        bool imported = false;
        std::string out = CaptureStdout([&] { imported = BookImportPgn(c.arguments.c_str()); });
        EXPECT_EQ(imported, c.imported);
        EXPECT_EQ(out.substr(0, out.find("Games:")), c.printed);
        if (c.imported) {
            EXPECT_NE(out.find("Games: 10, nodes: " + std::to_string(c.entries) + "\n"), std::string::npos);
        }
        EXPECT_EQ(book.entries.size(), c.entries);
    }
}

// The reading of plain PGN as the book has always done it: whole-line tags skipped, a game started at
// "1.", every token from its first "." on given to TextToMove, lines of at most 4095 characters.
Entries PlainImport(const std::string& path, int32_t maxPly, int colours)
{
    Entries entries = {{KeyAfter({}), 1}};
    static Position pos;
    pos.SetInitial();
    FILE* f = fopen(path.c_str(), "r");
    EXPECT_NE(f, nullptr) << path;
    if (f == nullptr)
        return entries;
    char line[4096];
    while (fgets(line, sizeof line, f) != nullptr) {
        if (strlen(line) < 2 || line[0] == '[')
            continue;
        for (const std::string& token : SplitWords(line)) {
            if (token.rfind("1.", 0) == 0 || token == "1")
                pos.SetInitial();
            size_t dot = token.find('.');
            std::string text = dot == std::string::npos ? token : token.substr(dot + 1);
            if (pos.Ply() >= maxPly)
                continue;
            if (Move m = TextToMove(text.c_str(), pos)) {
                pos.MakeMove(m);
                entries[pos.Key()] += colours == BOOK_BOTH_COLOURS || Colour(MovePiece(m)) == colours;
            }
        }
    }
    fclose(f);
    return entries;
}

TEST(EcoPgn, SameBookAsThePlainReader)
{
    ASSERT_TRUE(fs::exists(ECO_PGN)) << "install pgn-extract (scripts/deps.sh)";
    const struct {
        std::string arguments;
        int32_t maxPly;
        int colours;
        size_t entries;  // 0: not known beforehand
    } cases[] = {
        {"", 20, BOOK_BOTH_COLOURS, 3839},
        {" 10 w", 10, WHITE, 1966},
        {" 7 b", 7, BLACK, 0},
        {" 40", 40, BOOK_BOTH_COLOURS, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        NewBook();
        std::string out = CaptureStdout([&] { BookImportPgn((ECO_PGN + c.arguments).c_str()); });
        EXPECT_EQ(Reports(out), "");
        if (c.entries != 0) {
            EXPECT_EQ(book.entries.size(), c.entries);
        }
        EXPECT_TRUE(book.entries == PlainImport(ECO_PGN, c.maxPly, c.colours));
        EXPECT_NE(out.find("Games: 2014, nodes: " + std::to_string(book.entries.size()) + "\n"), std::string::npos);
    }
}

TEST(TextBook, WholeLinesFromTheInitialPosition)
{
    NewBook();
    std::ifstream in(Data("book.txt"), std::ios::binary);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    AddLines(lines);
    // The last line is longer than 255 characters: 20 knight dances back to the initial position, then e4.
    std::vector<std::string> dance;
    for (int i = 0; i < 20; i++)
        for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"})
            dance.push_back(m);
    dance.push_back("e2e4");
    EXPECT_EQ(book.entries,
        Expected({{"", SplitWords("e2e4 e7e5 g1f3")}, {"", SplitWords("e4 e5 Nf3 Nc6")}, {"", SplitWords("e2e4 c7c5")},
                     {"", SplitWords("d2d4 d7d5")}, {"", dance}},
            INT32_MAX));
    EXPECT_EQ(book.entries[KeyAfter({})], 21);
}

TEST(BookCommand, Dispatch)
{
    TempDir dir;
    const std::string saved = dir.File("b.bin");
    const struct {
        std::string line;
        size_t entries;  // after "book clean" and the line
        std::string out;
    } cases[] = {
        {"book clean", 1, ""},
        {"book cleanup", 2, ""},
        {"book clean ", 2, ""},
        {"book import", 2, ""},
        {"book importx " + Data("games.pgn"), 2, ""},
        {"book load", 2, "can't open \n"},
        {"book save " + saved + "  ", 2, "writing " + saved + "...\n"},
        {"book", 2, ""},
        {"book list", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        NewBook();
        BookAdd(1, 1);
        std::string line = c.line;
        EXPECT_EQ(CaptureStdout([&] { console::BookCommand(line.data()); }), c.out);
        EXPECT_EQ(book.entries.size(), c.entries);
    }
    EXPECT_EQ(fs::file_size(saved), 24u);
}

}  // namespace
