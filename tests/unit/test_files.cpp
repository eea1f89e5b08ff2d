#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "io/files.h"
#include "platform/platform.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;

// What the reader makes of each kind of path: only a regular file within the bound is read; the rest is
// refused at once, without a read that could wait or never end.
TEST(InputFile, OnlyRegularFilesAreRead)
{
    HangGuard guard(30);
    ScratchDir dir;
    const std::string text = dir.Write("text", "two\nlines\n");
    dir.Write("big", std::string(MEGABYTE + 1, 'x'));
    fs::create_directory(dir.File("folder"));
    struct Case {
        std::string path;
        bool opens;
        bool missing;  // reported by the reader in its own words
        std::string refusal;
    };
    std::vector<Case> cases = {
        {text, true, false, ""},
        {dir.File("none"), false, true, "not a regular file"},
        {dir.File("folder"), false, true, "a folder"},
        {dir.File("big"), false, false, "larger than 1 MB"},
    };
#ifndef _WIN32
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir.File("zero"));
    fs::create_symlink(text, dir.File("link"));
    fs::create_symlink(dir.File("none"), dir.File("dangling"));
    const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir.File("socket");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    cases.insert(cases.end(),
        {
            {dir.File("fifo"), false, false, "a named pipe, not a file"},
            {"/dev/zero", false, false, "a device, not a file"},
            {"/dev/urandom", false, false, "a device, not a file"},
            {"/dev/null", false, false, "a device, not a file"},
            {dir.File("zero"), false, false, "a device, not a file"},
            {dir.File("link"), true, false, ""},
            {dir.File("dangling"), false, true, "not a regular file"},
            {socketPath, false, false, "a socket, not a file"},
        });
#else
    cases.push_back({"NUL", false, false, "a device, not a file"});
    cases.push_back({dir.File("con.txt"), false, false, "a device, not a file"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        InputFile file;
        EXPECT_EQ(file.Open(c.path, MEGABYTE), c.opens);
        EXPECT_EQ(file.Missing(), c.missing);
        if (!c.opens) {
            EXPECT_EQ(file.Refusal(), c.refusal);
            continue;
        }
        std::string line;
        EXPECT_TRUE(file.ReadLine(line));
        EXPECT_EQ(line, "two");
    }
#ifndef _WIN32
    close(socketFd);
#endif
}

// Reading ends at the length the file had when it was opened, however it grows; lines are read as
// the line reader and fgets read them.
TEST(InputFile, ReadsNoFurtherThanTheLengthAtOpening)
{
    ScratchDir dir;
    const std::string path = dir.Write("grows", "a\r\n\r\nlong line\nlast");
    InputFile file;
    ASSERT_TRUE(file.Open(path, MEGABYTE));
    EXPECT_EQ(file.Size(), 19u);
    {
        std::ofstream more(path, std::ios::binary | std::ios::app);
        more << " and more\nlines\n";
    }
    std::vector<std::string> lines;
    std::vector<bool> ends;
    bool ended = false;
    for (std::string line; file.ReadLine(line, &ended);) {
        lines.push_back(line);
        ends.push_back(ended);
    }
    EXPECT_EQ(lines, (std::vector<std::string> {"a", "", "long line", "last"}));
    EXPECT_EQ(ends, (std::vector<bool> {true, true, true, false}));

    // fgets's pieces: at most size - 1 characters, the line end kept.
    ASSERT_TRUE(file.Open(dir.Write("parts", "a\r\n\r\nlong line\nlast"), MEGABYTE));
    char part[6];
    std::vector<std::string> parts;
    while (file.ReadPart(part, sizeof part))
        parts.push_back(part);
    EXPECT_EQ(parts, (std::vector<std::string> {"a\r\n", "\r\n", "long ", "line\n", "last"}));

    // Reads at an offset stay inside the length too.
    char bytes[4];
    EXPECT_TRUE(file.ReadAt(15, bytes, 4));
    EXPECT_EQ(std::string(bytes, 4), "last");
    EXPECT_FALSE(file.ReadAt(16, bytes, 4));
}

// A new file is made only where nothing has the name, a link to nothing included; the log is added to
// only when it is a regular file or none.
TEST(PlatformFiles, CreatingAndAppending)
{
    HangGuard guard(30);
    ScratchDir dir;
    const std::string old = dir.Write("old", "kept");
    EXPECT_EQ(PlatformCreateNew(old.c_str()), nullptr);
    FILE* fresh = PlatformCreateNew(dir.File("new").c_str());
    ASSERT_NE(fresh, nullptr);
    fputs("made", fresh);
    fclose(fresh);
    EXPECT_EQ(PlatformFileKind(dir.File("new").c_str()), FileKind::Regular);
    EXPECT_EQ(PlatformCreateNew(dir.File("no/folder").c_str()), nullptr);

    FileKind kind;
    for (const char* name : {"old", "log"}) {
        FILE* log = PlatformOpenAppend(dir.File(name).c_str(), kind);
        ASSERT_NE(log, nullptr) << name;
        EXPECT_EQ(kind, FileKind::Regular);
        fputs("+", log);
        fclose(log);
    }
    std::ifstream in(old, std::ios::binary);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "kept+");
    EXPECT_EQ(PlatformOpenAppend(dir.path.c_str(), kind), nullptr);
    EXPECT_EQ(kind, FileKind::Folder);
#ifndef _WIN32
    fs::create_symlink(dir.File("nowhere"), dir.File("dangling"));
    EXPECT_EQ(PlatformCreateNew(dir.File("dangling").c_str()), nullptr);
    EXPECT_FALSE(fs::exists(dir.File("nowhere")));
    // A pipe that nobody reads: refused at once, not waited on.
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    EXPECT_EQ(PlatformOpenAppend(dir.File("fifo").c_str(), kind), nullptr);
    EXPECT_EQ(kind, FileKind::Pipe);
    EXPECT_EQ(PlatformOpenAppend("/dev/null", kind), nullptr);
    EXPECT_EQ(kind, FileKind::Device);
#endif
}

// The private folder is new, empty and this user's alone.
TEST(PlatformFiles, PrivateFolder)
{
    const std::string first = PlatformMakePrivateFolder("quelm-test-"),
                      second = PlatformMakePrivateFolder("quelm-test-");
    ASSERT_NE(first, "");
    ASSERT_NE(second, "");
    EXPECT_NE(first, second);
    EXPECT_TRUE(fs::is_empty(first));
#ifndef _WIN32
    EXPECT_EQ(fs::status(first).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
    fs::remove(first);
    fs::remove(second);
}

}  // namespace
