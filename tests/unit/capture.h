#pragma once
#include <cstdio>
#include <string>
#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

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
