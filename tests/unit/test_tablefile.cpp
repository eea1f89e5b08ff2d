#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include "book_files.h"
#include "scratch.h"
#include "search/tablefile.h"

namespace {

namespace fs = std::filesystem;

const std::string TABLES = QUELM_TEST_DATA "/syzygy";

// Every table of the test data, by file name.
std::vector<std::string> TableFiles()
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(TABLES))
        if (entry.path().extension() == ".rtbw" || entry.path().extension() == ".rtbz")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Stem(const std::string& file) { return file.substr(0, file.find('.')); }
bool IsWinDrawLoss(const std::string& file) { return file.substr(file.find('.')) == ".rtbw"; }

// A table file's bytes.
std::string TableBytes(const std::string& file) { return ReadBytes(TABLES + "/" + file); }

// The faults found in bytes stored under a name, with and without the checksum.
struct Verdicts {
    TableFault summed, unsummed;
};

Verdicts Check(const ScratchDir& dir, const std::string& file, const std::string& bytes)
{
    const std::string path = dir.Write(file, bytes);
    return {CheckTableFile(path, Stem(file), IsWinDrawLoss(file), true),
        CheckTableFile(path, Stem(file), IsWinDrawLoss(file), false)};
}

// The material of a name, and whether the library looks for a table of that name.
TEST(TableName, MaterialAndTheNamesTheLibraryReads)
{
    const struct {
        const char* name;
        bool table;
        bool library7, library5;  // looked for by a library of seven pieces, and of five
    } cases[] = {
        {"KQvK", true, true, true},
        {"KvKQ", true, false, false},  // the stronger side goes left
        {"KQvKR", true, true, true},
        {"KRvKQ", true, false, false},
        {"KQvKQ", true, true, true},
        {"KRQvK", true, false, false},  // queen before rook
        {"KQRvKB", true, true, true},
        {"KQRvKBN", true, true, false},
        {"KBBvKNN", true, true, false},
        {"KNNvKBB", true, false, false},
        {"KQRvKQB", true, true, false},
        {"KQRvKQR", true, true, false},
        {"KPPPPPvK", true, true, false},
        {"KQQQQQQvK", true, false, false},  // eight pieces
        {"KvK", true, false, false},
        {"KQK", false, false, false},
        {"QvK", false, false, false},
        {"KKvK", false, false, false},
        {"KQvKvK", false, false, false},
        {"KXvK", false, false, false},
        {"kqvk", false, false, false},
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TableMaterial m;
        EXPECT_EQ(ReadTableName(c.name, m), c.table);
        EXPECT_EQ(IsLibraryTableName(c.name, 7), c.library7);
        EXPECT_EQ(IsLibraryTableName(c.name, 5), c.library5);
    }
    TableMaterial m;
    ASSERT_TRUE(ReadTableName("KRPvKP", m));
    EXPECT_EQ(m.pieces, 5);
    EXPECT_TRUE(m.pawns);
    EXPECT_EQ(m.count[0][4], 1);  // the rook, left
    EXPECT_EQ(m.count[0][1], 1);
    EXPECT_EQ(m.count[1][1], 1);
    EXPECT_EQ(m.count[1][5], 0);
}

// Every good table passes: its header gives its exact length, and its checksum (the generator's, over
// the whole file) is the one it holds.
TEST(TableFile, GoodTablesPass)
{
    const std::vector<std::string> files = TableFiles();
    ASSERT_EQ(files.size(), 70u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string path = TABLES + "/" + file;
        EXPECT_EQ(CheckTableFile(path, Stem(file), IsWinDrawLoss(file), true), TableFault::None);
        EXPECT_EQ(CheckTableFile(path, Stem(file), IsWinDrawLoss(file), false), TableFault::None);
    }
}

// Damage made from the good tables: what each check finds. The header alone tells a file under
// another's name, of the other kind, cut to a length the library accepts, or with bad magic bytes;
// the checksum tells damage anywhere.
TEST(TableFile, DamageIsFound)
{
    ScratchDir dir;
    const std::string krk = TableBytes("KRvK.rtbw"), kqk = TableBytes("KQvK.rtbw");
    auto halved = [](const std::string& bytes) {
        const size_t half = bytes.size() / 2;
        return bytes.substr(0, half - half % 64 + 16);
    };
    auto changed = [](std::string bytes, size_t at, const std::string& with) {
        return bytes.replace(at, with.size(), with);
    };
    // In KRvK.rtbw the symbols of the black-to-move table start at byte 36, three bytes each, their count
    // (10) at 34; symbol 0 is the pair 4 4, symbol 4 the pair 5 5 and symbol 5 a value.
    ASSERT_EQ(krk.substr(34, 2), std::string("\x0a\x00", 2));
    ASSERT_EQ(krk.substr(36, 3), std::string("\x04\x40\x00", 3));
    ASSERT_EQ(krk.substr(48, 6), std::string("\x05\x50\x00\x00\xf0\xff", 6));
    const struct {
        const char* name;
        std::string file;
        std::string bytes;
        TableFault summed, unsummed;
    } cases[] = {
        {"names swapped", "KQvK.rtbw", krk, TableFault::Pieces, TableFault::Pieces},
        {"names swapped back", "KRvK.rtbw", kqk, TableFault::Pieces, TableFault::Pieces},
        {"pawns for a piece", "KNvKP.rtbw", TableBytes("KBvKP.rtbw"), TableFault::Pieces, TableFault::Pieces},
        {"eight pieces", "KQQQQQQvK.rtbw", krk, TableFault::Pieces, TableFault::Pieces},
        {"a knight for a rook", "KQvKR.rtbw", TableBytes("KQvKN.rtbw"), TableFault::Pieces, TableFault::Pieces},
        {"win/draw/loss as distance", "KRvK.rtbz", krk, TableFault::Magic, TableFault::Magic},
        {"distance as win/draw/loss", "KRvK.rtbw", TableBytes("KRvK.rtbz"), TableFault::Magic, TableFault::Magic},
        {"magic byte changed", "KRvK.rtbw", changed(krk, 0, "\x70"), TableFault::Magic, TableFault::Magic},
        {"right length, zero bytes", "KRvK.rtbw", std::string(krk.size(), '\0'), TableFault::Magic, TableFault::Magic},
        {"cut to half", "KQvKQ.rtbw", halved(TableBytes("KQvKQ.rtbw")), TableFault::Size, TableFault::Size},
        {"cut to half", "KRvKR.rtbz", halved(TableBytes("KRvKR.rtbz")), TableFault::Size, TableFault::Size},
        {"cut to half", "KPvKP.rtbw", halved(TableBytes("KPvKP.rtbw")), TableFault::Size, TableFault::Size},
        {"64 bytes longer", "KRvK.rtbw", krk + std::string(64, '\0'), TableFault::Size, TableFault::Size},
        {"cut anywhere", "KRvK.rtbw", krk.substr(0, 100), TableFault::Incomplete, TableFault::Incomplete},
        {"header only", "KRvK.rtbw", krk.substr(0, 80), TableFault::Size, TableFault::Size},
        {"piece count", "KRvK.rtbw", changed(krk, 4, "\x41"), TableFault::Pieces, TableFault::Pieces},
        {"symbol cycle", "KRvK.rtbw", changed(krk, 51, std::string(3, '\0')), TableFault::Header, TableFault::Header},
        {"symbol of itself", "KRvK.rtbw", changed(krk, 48, std::string("\x04\x40\x00", 3)), TableFault::Header,
            TableFault::Header},
        {"symbol past the last", "KRvK.rtbw", changed(krk, 36, "\x0b"), TableFault::Header, TableFault::Header},
        {"4096 symbols", "KRvK.rtbw", changed(krk, 34, std::string("\x00\x10", 2)), TableFault::Header,
            TableFault::Header},
        {"last byte", "KRvK.rtbw", changed(krk, krk.size() - 1, "\x01"), TableFault::Checksum, TableFault::None},
        {"a block byte", "KRvKN.rtbw", changed(TableBytes("KRvKN.rtbw"), 90000, "\x01"), TableFault::Checksum,
            TableFault::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.file);
        const Verdicts v = Check(dir, c.file, c.bytes);
        EXPECT_EQ(v.summed, c.summed);
        EXPECT_EQ(v.unsummed, c.unsummed);
    }
}

// Every table with one byte in 200 overwritten, or a random body after its first 200 bytes: never
// passed when the checksum is computed.
TEST(TableFile, EveryDamagedTableIsFound)
{
    ScratchDir dir;
    std::mt19937 random(27);
    for (const std::string& file : TableFiles()) {
        SCOPED_TRACE(file);
        const std::string good = TableBytes(file);
        std::string sparse = good, body = good;
        for (size_t i = random() % std::min<size_t>(200, good.size()); i < good.size(); i += 200)
            sparse[i] = char(sparse[i] ^ (1 + random() % 255));
        for (size_t i = 200; i + 16 < good.size(); i++)
            body[i] = char(random());
        EXPECT_NE(Check(dir, file, sparse).summed, TableFault::None);
        if (good.size() > 216) {
            EXPECT_NE(Check(dir, file, body).summed, TableFault::None);
        }
    }
}

// Only regular files are opened: a pipe at a table's name is named without waiting on it.
TEST(TableFile, NotAFile)
{
    ScratchDir dir;
    fs::create_directory(dir.File("KQvK.rtbw"));
    EXPECT_EQ(CheckTableFile(dir.File("KQvK.rtbw"), "KQvK", true, true), TableFault::NotAFile);
    EXPECT_EQ(CheckTableFile(dir.File("KRvK.rtbw"), "KRvK", true, true), TableFault::Unreadable);
#ifndef _WIN32
    HangGuard guard(30);
    ASSERT_EQ(mkfifo(dir.File("KPvK.rtbw").c_str(), 0600), 0);
    EXPECT_EQ(CheckTableFile(dir.File("KPvK.rtbw"), "KPvK", true, true), TableFault::NotAFile);
    fs::create_symlink("/dev/zero", dir.File("KNvK.rtbz"));
    EXPECT_EQ(CheckTableFile(dir.File("KNvK.rtbz"), "KNvK", false, true), TableFault::NotAFile);
#endif
}

}  // namespace
