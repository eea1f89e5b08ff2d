#ifdef _WIN32
#include "platform/platform.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

namespace {

// What standard input is, which decides how waiting input is seen without reading it.
enum class InputKind {
    Console,  // key events in the console's input queue
    Pipe,  // byte count of the pipe
    File,  // a read returns at once, with data or with the end of the file
    Blind,  // nothing tells without reading, and a read may wait: a thread reads it
};

HANDLE inputHandle = nullptr;
InputKind inputKind = InputKind::Pipe;

// Reads a handle that cannot be looked at without a read into a queue that can: a thread of its own
// waits in the read, so the search only ever looks at the queue. Never destroyed: at the program's
// end its thread may still be waiting in a read.
class InputReader {
public:
    explicit InputReader(HANDLE h) : handle(h) { std::thread([this] { Run(); }).detach(); }

    bool Waiting()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return !queue.empty() || ended;
    }

    size_t Read(char* buf, size_t size)
    {
        std::unique_lock<std::mutex> lock(mutex);
        arrived.wait(lock, [this] { return !queue.empty() || ended; });
        const size_t n = std::min(size, queue.size());
        memcpy(buf, queue.data(), n);
        queue.erase(0, n);
        return n;
    }

private:
    void Run()
    {
        char buf[65536];
        for (;;) {
            DWORD n = 0;
            const bool read = ReadFile(handle, buf, sizeof buf, &n, nullptr) && n > 0;
            std::lock_guard<std::mutex> lock(mutex);
            if (!read) {
                ended = true;  // the end, or an error, which ends the input as well
                arrived.notify_all();
                return;
            }
            queue.append(buf, n);
            arrived.notify_all();
        }
    }

    HANDLE handle;
    std::mutex mutex;
    std::condition_variable arrived;
    std::string queue;
    bool ended = false;
};

InputReader* reader = nullptr;  // the thread's queue once standard input has turned out blind

void ReadThroughThread()
{
    inputKind = InputKind::Blind;
    reader = new InputReader(inputHandle);
}

HANDLE InputHandle()
{
    if (inputHandle == nullptr)
        inputHandle = GetStdHandle(STD_INPUT_HANDLE);
    return inputHandle;
}

struct ClockBase {
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    ClockBase()
    {
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
    }
};

// Taken while the program loads, so the clock counts from program start.
const ClockBase clockBase;

// A pipe whose byte count cannot be asked: a broken pipe ends the input and can be read at once;
// anything else (a socket, or a Unix pipe under wine) could hold a read until the next line, which
// would freeze a search, so from here on a thread reads it.
bool PipeFailureIsWaiting()
{
    DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED)
        return true;
    ReadThroughThread();
    return reader->Waiting();
}

// True when a whole line has been typed and not yet read: the Enter key is in the console's input
// queue. Until then a read would wait for the rest of the line, so keys alone do not count. When no
// key is waiting, the events a line read ignores (key releases, mouse, focus, window size) are taken
// out of the queue, so they can neither fill it nor be looked at again.
bool ConsoleKeyWaiting(HANDLE h)
{
    DWORD events = 0;
    if (!GetNumberOfConsoleInputEvents(h, &events) || events == 0)
        return false;
    std::vector<INPUT_RECORD> records(events);
    DWORD got = 0;
    if (!PeekConsoleInputA(h, records.data(), events, &got))
        return false;
    bool anyKey = false;
    for (DWORD i = 0; i < got; i++) {
        const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
        if (records[i].EventType != KEY_EVENT || !key.bKeyDown)
            continue;
        if (key.wVirtualKeyCode == VK_RETURN || key.uChar.AsciiChar == '\r')
            return true;
        anyKey = true;
    }
    if (!anyKey) {
        DWORD dropped = 0;
        ReadConsoleInputA(h, records.data(), got, &dropped);
    }
    return false;
}

}  // namespace

bool PlatformInitInput()
{
    inputHandle = GetStdHandle(STD_INPUT_HANDLE);
    reader = nullptr;  // a reader of an earlier handle keeps it, and ends with it
    DWORD mode;
    if (GetConsoleMode(inputHandle, &mode)) {
        inputKind = InputKind::Console;
        return true;
    }
    switch (GetFileType(inputHandle)) {
    case FILE_TYPE_PIPE: inputKind = InputKind::Pipe; break;
    case FILE_TYPE_DISK: inputKind = InputKind::File; break;
    default: ReadThroughThread(); break;  // a character device other than a console
    }
    return false;
}

// Windows front ends do not signal their engines: nothing to ignore.
void PlatformIgnoreInterrupt() {}

size_t PlatformRead(char* buf, size_t size)
{
    if (reader != nullptr)
        return reader->Read(buf, size);
    DWORD n = 0;
    if (!ReadFile(InputHandle(), buf, DWORD(size), &n, nullptr))
        return 0;  // a broken pipe is the front end's end of input
    return size_t(n);
}

bool PlatformInputWaiting(bool isPipe)
{
    HANDLE h = InputHandle();
    if (!isPipe)
        return ConsoleKeyWaiting(h);
    switch (inputKind) {
    case InputKind::Pipe: {
        DWORD avail = 0;
        if (!PeekNamedPipe(h, nullptr, 0, nullptr, &avail, nullptr))
            return PipeFailureIsWaiting();
        return avail != 0;
    }
    case InputKind::File: return true;
    case InputKind::Blind: return reader != nullptr && reader->Waiting();
    case InputKind::Console: break;
    }
    return false;
}

void PlatformWrite(const char* text, size_t length)
{
    // Straight to the handle, so the bytes are the same as on every other system (LF line ends).
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    while (length > 0) {
        DWORD chunk = length > 0x10000 ? 0x10000 : DWORD(length), written = 0;
        if (!WriteFile(out, text, chunk, &written, nullptr) || written == 0)
            return;  // the reader has gone; nothing sensible is left to do with the text
        text += written;
        length -= written;
    }
}

void PlatformHighlight(bool on)
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    if (!GetConsoleMode(out, &mode))
        return;
    const WORD normal = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;  // 7
    SetConsoleTextAttribute(out, on ? WORD(normal | FOREGROUND_INTENSITY) : normal);  // 15 or 7
}

int64_t PlatformMilliseconds()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    int64_t ticks = now.QuadPart - clockBase.start.QuadPart, perSecond = clockBase.frequency.QuadPart;
    return ticks / perSecond * 1000 + ticks % perSecond * 1000 / perSecond;
}

int64_t PlatformCalendarSeconds() { return int64_t(time(nullptr)); }

uint64_t PlatformProcessSeed()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    LARGE_INTEGER tick;
    QueryPerformanceCounter(&tick);
    const uint64_t parts[] = {uint64_t(now.dwHighDateTime) << 32 | now.dwLowDateTime, uint64_t(GetCurrentProcessId()),
        uint64_t(tick.QuadPart)};
    return PlatformMixSeed(parts, sizeof parts / sizeof parts[0]);
}

namespace {

// Large pages need the right to lock memory ("Lock pages in memory"), which an account has only when
// it was granted; the process switches it on once. 0 when there is none.
size_t LargePageSize()
{
    static const size_t size = [] {
        const size_t minimum = GetLargePageMinimum();
        if (minimum == 0)
            return size_t(0);
        HANDLE token;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
            return size_t(0);
        TOKEN_PRIVILEGES privileges {};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        bool enabled = LookupPrivilegeValueA(nullptr, "SeLockMemoryPrivilege", &privileges.Privileges[0].Luid) &&
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) && GetLastError() == ERROR_SUCCESS;
        CloseHandle(token);
        return enabled ? minimum : size_t(0);
    }();
    return size;
}

}  // namespace

// Committed pages are zero; ordinary ones cost nothing until touched, large ones are had at once.
void* PlatformAllocateLarge(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    if (const size_t page = LargePageSize(); page != 0 && bytes <= SIZE_MAX - page) {
        const size_t size = (bytes + page - 1) / page * page;
        if (void* p = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE))
            return p;
    }
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void PlatformFreeLarge(void* memory, size_t)
{
    if (memory != nullptr)
        VirtualFree(memory, 0, MEM_RELEASE);
}
#endif
