#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "capture.h"
#include "platform/platform.h"
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

// Standard input replaced by the given descriptor for as long as this lives.
struct StdinFrom {
    int saved;
    explicit StdinFrom(int fd)
        : saved(dup(0))
    {
        dup2(fd, 0);
        close(fd);
    }
    ~StdinFrom()
    {
        dup2(saved, 0);
        close(saved);
        PlatformInitInput();
    }
};

std::string ReadAvailable(size_t size)
{
    std::string text(size, '\0');
    text.resize(PlatformRead(text.data(), size));
    return text;
}

// The waiting-input test sees what the pipe holds without taking it, and the end of input once the
// writer has gone.
TEST(PlatformInput, PipeWaitsWithoutConsuming)
{
    int p[2];
    ASSERT_EQ(MakePipe(p), 0);
    int writer = p[1];
    StdinFrom in(p[0]);
    EXPECT_FALSE(PlatformInitInput());
    EXPECT_FALSE(PlatformInputWaiting(true));
    ASSERT_EQ(write(writer, "go\r\n", 4), 4);
    EXPECT_TRUE(PlatformInputWaiting(true));
    EXPECT_TRUE(PlatformInputWaiting(true));  // asking twice takes nothing
    EXPECT_EQ(ReadAvailable(64), "go\r\n");  // bytes as sent, line end included
    EXPECT_FALSE(PlatformInputWaiting(true));
    close(writer);
    EXPECT_TRUE(PlatformInputWaiting(true));
    EXPECT_EQ(ReadAvailable(64), "");
}

// A file given as standard input never makes a read wait: it always counts as waiting, up to and
// at its end.
TEST(PlatformInput, FileAlwaysWaiting)
{
    std::string path = testing::TempDir() + "quelm_platform_input.txt";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("isready\r\n", f);
    fclose(f);
#ifdef _WIN32
    int fd = _open(path.c_str(), _O_RDONLY | _O_BINARY);
#else
    int fd = open(path.c_str(), O_RDONLY);
#endif
    ASSERT_GE(fd, 0);
    {
        StdinFrom in(fd);
        EXPECT_FALSE(PlatformInitInput());
        EXPECT_TRUE(PlatformInputWaiting(true));
        EXPECT_EQ(ReadAvailable(64), "isready\r\n");
        EXPECT_TRUE(PlatformInputWaiting(true));
        EXPECT_EQ(ReadAvailable(64), "");
    }
    remove(path.c_str());
}

#ifdef _WIN32
// A device that is neither console nor pipe nor file (here NUL) cannot be looked at without a read,
// which on such a device may wait: a thread reads it, and what the thread has read (here, at once,
// the end) is what counts as waiting.
TEST(PlatformInput, OtherDevicesReadByAThread)
{
    int fd = _open("NUL", _O_RDONLY | _O_BINARY);
    ASSERT_GE(fd, 0);
    StdinFrom in(fd);
    EXPECT_FALSE(PlatformInitInput());
    for (int i = 0; i < 5000 && !PlatformInputWaiting(true); i++)
        Sleep(1);
    EXPECT_TRUE(PlatformInputWaiting(true));
    EXPECT_EQ(ReadAvailable(64), "");
    EXPECT_TRUE(PlatformInputWaiting(true));
}
#endif

TEST(PlatformClock, CountsMillisecondsFromTheStart)
{
    int64_t before = PlatformMilliseconds();
    EXPECT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int64_t after = PlatformMilliseconds();
    EXPECT_GE(after - before, 45);
    EXPECT_LT(after - before, 60000);
    EXPECT_GT(PlatformCalendarSeconds(), int64_t(1700000000));  // after November 2023
}

}  // namespace
