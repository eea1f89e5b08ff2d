#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support.h"

namespace {

namespace fs = std::filesystem;

// Every run is bounded: a command that waited on a pipe would hold the engine for good.
constexpr int RUN_MS = 20000;

RunResult RunIn(const TempDir& dir, const std::string& input, const std::vector<std::string>& args = {})
{
    RunOptions o;
    o.cwd = dir.Path();
    o.input = input;
    o.args = args;
    o.timeoutMs = RUN_MS;
    RunResult r = RunQuelm(o);
    ExpectCleanExit(r);
    return r;
}

// A device for a save to be refused: as root, where a faulty save could replace the real one, a node
// of the test's own like /dev/null; otherwise /dev/null, which only root could replace. "" when root
// may not make one here.
std::string NullDevice(const TempDir& dir)
{
    if (geteuid() != 0)
        return "/dev/null";
    const std::string node = dir.File("null");
    return mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? node : "";
}

// Each command that reads or writes a file, given what is no file: a named pipe, devices, a link to
// one, a folder. Each answers at once with one line and the engine goes on.
TEST(Files, CommandsRefuseWhatIsNoFile)
{
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir.File("zero"));
    fs::create_directory(dir.File("folder"));
    struct Target {
        std::string path;
        std::string kind;  // empty for the folder, which each command names as it always has
    };
    const Target targets[] = {
        {"fifo", "a named pipe"},
        {"/dev/zero", "a device"},
        {"/dev/urandom", "a device"},
        {"zero", "a device"},
        {"folder", ""},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.path);
        const std::string& p = t.path;
        const std::string read = "can't read " + p + ": it is " + t.kind + ", not a file\n";
        const bool folder = t.kind.empty();
        std::string input, expected;
        auto add = [&](const std::string& command, const std::string& answer) {
            input += command + "\n";
            expected += answer;
        };
        add("book load " + p, folder ? "can't open " + p + "\n" : read);
        add("book import " + p, folder ? "can't open " + p + "\n" : read);
        add("load " + p, folder ? "Can't open file: " + p + "\n" : read);
        add("epdtest " + p, folder ? "Unable to open file: " + p + "\n" : read);
        add("mt " + p, folder ? "Can't open file: " + p + "\n" : read);
        add("book polyglot " + p,
            "info string BookFile " + p + " is " + (folder ? "a folder" : t.kind + ", not a file") +
                ": no book moves from it\n");
        add("setoption name BookFile value " + p,
            "info string BookFile " + p + " is " + (folder ? "a folder" : t.kind + ", not a file") +
                ": no book moves from it\n");
        add("setoption name EvalFile value " + p,
            "info string EvalFile " + p + " is " + (folder ? "a folder" : t.kind + ", not a file") +
                ": the network in use is unchanged\n");
        // Saving to a device is left to the test below, which never risks one of the system's.
        if (t.kind != "a device")
            add("book save " + p,
                "can't write " + p + (folder ? "" : ": it is " + t.kind + ", not a file") + ", book not saved\n");
        add("bk", " \n\n");
        EXPECT_EQ(AfterStartup(RunIn(dir, input + "quit\n").out), expected);
    }
    EXPECT_TRUE(fs::is_fifo(dir.File("fifo")));
    EXPECT_TRUE(fs::is_symlink(dir.File("zero")));
}

// A save goes to a regular file or a new one and never replaces a device, directly or through a link;
// the device is what it was afterwards.
TEST(Files, SaveNeverReplacesADevice)
{
    TempDir dir;
    const std::string device = NullDevice(dir);
    if (device.empty())
        GTEST_SKIP() << "no device node can be made here";
    fs::create_symlink(device, dir.File("link.bin"));
    const RunResult r = RunIn(dir, "book save " + device + "\nbook save link.bin\nbook save book.bin\nquit\n");
    EXPECT_EQ(AfterStartup(r.out),
        "can't write " + device +
            ": it is a device, not a file, book not saved\n"
            "can't write link.bin: it is a device, not a file, book not saved\n"
            "writing book.bin...\n");
    struct stat st;
    ASSERT_EQ(stat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 3));
    EXPECT_TRUE(fs::is_symlink(dir.File("link.bin")));
    EXPECT_EQ(fs::file_size(dir.File("book.bin")), 12u);
}

// At start-up: a book.bin that is no file is named and the text book read instead; a book.txt that is
// none is named; a log that is none is named and nothing is written to it.
TEST(Files, StartUpFilesThatAreNoFiles)
{
    const struct {
        const char* name;
        const char* kind;  // "fifo", or the device a link at the name points to
        std::vector<std::string> args;
        std::string lines;
    } cases[] = {
        {"book.bin", "fifo", {}, "can't read book.bin: it is a named pipe, not a file\n"},
        {"book.bin", "/dev/zero", {}, "can't read book.bin: it is a device, not a file\n"},
        {"book.bin", "/dev/urandom", {}, "can't read book.bin: it is a device, not a file\n"},
        {"book.txt", "fifo", {}, NO_BOOK + "can't read book.txt: it is a named pipe, not a file\n"},
        {"quelm.log", "fifo", {"-log"}, "can't write quelm.log: it is a named pipe, not a file\n" + NO_BOOK},
        {"quelm.log", "/dev/null", {"-log"}, "can't write quelm.log: it is a device, not a file\n" + NO_BOOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.kind);
        TempDir dir;
        if (std::string(c.kind) == "fifo")
            ASSERT_EQ(mkfifo(dir.File(c.name).c_str(), 0600), 0);
        else
            fs::create_symlink(c.kind, dir.File(c.name));
        const RunResult r = RunIn(dir, "bk\nquit\n", c.args);
        EXPECT_EQ(MaskSeed(r.out), BANNER + c.lines + "seed = N\n\n \n\n");
    }
}

}  // namespace
