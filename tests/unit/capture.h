#pragma once
#include <cstdio>
#include <string>
#include <unistd.h>

// Collects what a piece of code writes to standard output (file descriptor 1).
template <typename F> std::string CaptureStdout(F&& run)
{
    fflush(stdout);
    int saved = dup(1);
    int p[2];
    if (pipe(p) != 0)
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
