#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "io/input.h"
#include "io/output.h"
#include "platform/platform.h"

// A pipe of two descriptors; on Windows an anonymous pipe with room for what a test writes at once.
inline int MakePipe(int fds[2])
{
#ifdef _WIN32
    return _pipe(fds, 1 << 20, _O_BINARY);
#else
    return pipe(fds);
#endif
}

// Collects what a piece of code writes to standard output (file descriptor 1).
template <typename F> std::string CaptureStdout(F&& run)
{
    fflush(stdout);
    int saved = dup(1);
    int p[2];
    if (MakePipe(p) != 0)
        return "pipe failed";
    dup2(p[1], 1);
    close(p[1]);
    run();
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(p[0], buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    close(p[0]);
    return text;
}

// Standard input replaced by a pipe the test writes to, for as long as it lives.
struct StdinPipe {
    int savedStdin = -1;
    int writer = -1;

    StdinPipe()
    {
        int p[2];
        if (MakePipe(p) != 0)
            abort();
        savedStdin = dup(0);
        dup2(p[0], 0);
        close(p[0]);
        writer = p[1];
        pipeInput = 1;
        ResetInput();
        PlatformInitInput();  // the platform takes the new standard-input handle
    }
    ~StdinPipe()
    {
        ReadAll();  // leaves the input buffer empty for the next test
        dup2(savedStdin, 0);
        close(savedStdin);
        PlatformInitInput();
    }
    void Send(const std::string& text) { ASSERT_EQ(write(writer, text.data(), text.size()), ssize_t(text.size())); }
    void Close()
    {
        if (writer >= 0)
            close(writer);
        writer = -1;
    }
    // Every line up to the end of input.
    std::vector<std::string> ReadAll()
    {
        Close();
        std::vector<std::string> lines;
        for (std::string line; ReadInputLine(line) != InputEnded;)
            lines.push_back(line);
        return lines;
    }
};
