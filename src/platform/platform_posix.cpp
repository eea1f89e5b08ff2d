#ifndef _WIN32
// File lengths and offsets of 64 bits on 32-bit systems as well.
#define _FILE_OFFSET_BITS 64
#include "platform/platform.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int64_t MonotonicMilliseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Taken while the program loads, so the clock counts from program start.
const int64_t startMilliseconds = MonotonicMilliseconds();

// A front end that closes its end of the pipe makes writes fail instead of killing the process.
const bool pipeSignalIgnored = (signal(SIGPIPE, SIG_IGN), true);

// Standard output does not change between a terminal and a pipe during a run.
bool StdoutIsTerminal()
{
    static const bool terminal = isatty(STDOUT_FILENO) != 0;
    return terminal;
}

}  // namespace

bool PlatformInitInput() { return isatty(STDIN_FILENO) != 0; }

void PlatformIgnoreInterrupt() { signal(SIGINT, SIG_IGN); }

size_t PlatformRead(char* buf, size_t size)
{
    for (;;) {
        ssize_t n = read(STDIN_FILENO, buf, size);
        if (n >= 0)
            return size_t(n);
        if (errno != EINTR)
            return 0;
    }
}

bool PlatformInputWaiting(bool isPipe)
{
    // poll() serves pipes, files and terminals alike; a terminal in line mode reports a finished line.
    (void)isPipe;
    pollfd p = {STDIN_FILENO, POLLIN, 0};
    int r = poll(&p, 1, 0);
    if (r < 0)
        return true;  // a failing query counts as waiting input, as for the pipe peek
    return r > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void PlatformWrite(const char* text, size_t length)
{
    while (length > 0) {
        ssize_t n = write(STDOUT_FILENO, text, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;  // the reader has gone; nothing sensible is left to do with the text
        }
        text += n;
        length -= size_t(n);
    }
}

void PlatformHighlight(bool on)
{
    if (!StdoutIsTerminal())
        return;
    if (on)
        PlatformWrite("\x1b[1;37m", 7);
    else
        PlatformWrite("\x1b[0m", 4);
}

int64_t PlatformMilliseconds() { return MonotonicMilliseconds() - startMilliseconds; }

int64_t PlatformCalendarSeconds() { return int64_t(time(nullptr)); }

uint64_t PlatformProcessSeed()
{
    timespec now, tick;
    clock_gettime(CLOCK_REALTIME, &now);
    clock_gettime(CLOCK_MONOTONIC, &tick);
    const uint64_t parts[] = {uint64_t(now.tv_sec), uint64_t(now.tv_nsec), uint64_t(getpid()),
        uint64_t(tick.tv_sec) * 1000000000 + uint64_t(tick.tv_nsec)};
    return PlatformMixSeed(parts, sizeof parts / sizeof parts[0]);
}

namespace {

// The size of a transparent huge page on x86-64.
constexpr size_t HUGE_PAGE = size_t(2) << 20;

size_t RoundToHugePages(size_t bytes) { return (bytes + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1); }

}  // namespace

// A fresh anonymous mapping is zero and costs nothing until touched, as calloc's large blocks are.
// It is cut to huge-page bounds, so that the kernel can back all of it with huge pages.
void* PlatformAllocateLarge(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    const size_t size = RoundToHugePages(bytes);
    if (size < bytes)
        return nullptr;
    const size_t reserve = size + HUGE_PAGE;
    void* map = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED)
        return nullptr;
    char* const start = static_cast<char*>(map);
    char* const aligned = reinterpret_cast<char*>((uintptr_t(start) + HUGE_PAGE - 1) & ~uintptr_t(HUGE_PAGE - 1));
    if (aligned > start)
        munmap(start, size_t(aligned - start));
    if (start + reserve > aligned + size)
        munmap(aligned + size, size_t(start + reserve - (aligned + size)));
#ifdef MADV_HUGEPAGE
    madvise(aligned, size, MADV_HUGEPAGE);  // a hint: without it the table works on small pages
#endif
    return aligned;
}

void PlatformFreeLarge(void* memory, size_t bytes)
{
    if (memory != nullptr)
        munmap(memory, RoundToHugePages(bytes));
}

namespace {

FileKind KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISFIFO(mode))
        return FileKind::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileKind::Device;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    return FileKind::Other;
}

// What an open descriptor is; Other when it cannot be asked.
FileKind KindOf(int fd, struct stat& st) { return fstat(fd, &st) == 0 ? KindOf(st.st_mode) : FileKind::Other; }

}  // namespace

FileKind PlatformFileKind(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 ? KindOf(st.st_mode) : FileKind::Missing;
}

// The look comes first, so that a device is never opened (opening some has effects of its own); the
// opening does not wait for a writer of a pipe, and what was opened is asked again.
ReadableFile PlatformOpenRead(const char* path, uint64_t maxBytes)
{
    ReadableFile result;
    result.kind = PlatformFileKind(path);
    if (result.kind != FileKind::Regular)
        return result;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        result.kind = FileKind::Missing;
        return result;
    }
    struct stat st;
    result.kind = KindOf(fd, st);
    if (result.kind == FileKind::Regular) {
        result.size = uint64_t(st.st_size);
        result.tooLarge = result.size > maxBytes;
    }
    if (result.kind != FileKind::Regular || result.tooLarge) {
        close(fd);
        return result;
    }
    // Reads of a regular file never wait; the flag goes so that nothing below sees short reads.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    result.file = fdopen(fd, "rb");
    if (result.file == nullptr) {
        close(fd);
        result.kind = FileKind::Missing;
    }
    return result;
}

bool PlatformSeek(FILE* file, uint64_t offset)
{
    return offset <= uint64_t(INT64_MAX) && fseeko(file, off_t(offset), SEEK_SET) == 0;
}

FILE* PlatformCreateNew(const char* path)
{
    // O_EXCL refuses a link at the name as well, wherever it points.
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr)
        close(fd);
    return file;
}

bool PlatformWritable(const char* path) { return access(path, W_OK) == 0; }

FILE* PlatformOpenAppend(const char* path, FileKind& kind)
{
    kind = PlatformFileKind(path);
    if (kind != FileKind::Regular && kind != FileKind::Missing)
        return nullptr;
    // A pipe without a reader fails at once here rather than waiting for one.
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    struct stat st;
    kind = KindOf(fd, st);
    if (kind != FileKind::Regular) {
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "ab");
    if (file == nullptr)
        close(fd);
    return file;
}

int64_t PlatformProcessId() { return int64_t(getpid()); }

// A process of another user answers with EPERM: it runs.
bool PlatformProcessRuns(int64_t id) { return id > 0 && (kill(pid_t(id), 0) == 0 || errno == EPERM); }

std::string PlatformMakePrivateFolder(const char* prefix)
{
    const char* base = getenv("TMPDIR");
    std::string folder = (base != nullptr && *base != '\0' ? std::string(base) : std::string("/tmp")) + "/" + prefix;
    folder += "XXXXXX";
    return mkdtemp(folder.data()) != nullptr ? folder : std::string();
}
#endif
