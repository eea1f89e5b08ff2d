#ifdef _WIN32
#include "platform/platform.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <io.h>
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
    explicit InputReader(HANDLE h)
        : handle(h)
    {
        std::thread([this] { Run(); }).detach();
    }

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
namespace {

// The names Windows keeps for devices in every folder, with any extension: "nul", "con.txt", "c:\\com1".
bool IsDeviceName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != '\0'; p++)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    std::string stem;
    for (const char* p = name; *p != '\0' && *p != '.'; p++)
        stem += char(tolower((unsigned char)*p));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul" || stem == "conin$" || stem == "conout$")
        return true;
    return stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) && stem[3] >= '1' &&
        stem[3] <= '9';
}

// The device namespace ("\\.\pipe\name", "\\.\COM1") holds no files.
bool IsDevicePath(const char* path)
{
    return (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/') && path[2] == '.' &&
        (path[3] == '\\' || path[3] == '/');
}

FileKind KindOfHandle(HANDLE h)
{
    switch (GetFileType(h)) {
    case FILE_TYPE_DISK: {
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(h, &info))
            return FileKind::Other;
        return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder : FileKind::Regular;
    }
    case FILE_TYPE_CHAR: return FileKind::Device;
    case FILE_TYPE_PIPE: return FileKind::Pipe;
    default: return FileKind::Other;
    }
}

// A handle as a C stream; the handle is closed when the stream cannot be made.
FILE* StreamOf(HANDLE h, int flags, const char* mode)
{
    const int fd = _open_osfhandle(intptr_t(h), flags);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    FILE* file = _fdopen(fd, mode);
    if (file == nullptr)
        _close(fd);
    return file;
}

}  // namespace

FileKind PlatformFileKind(const char* path)
{
    if (IsDevicePath(path) || IsDeviceName(path))
        return FileKind::Device;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FileKind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder : FileKind::Regular;
}

// Opening a pipe's client end never waits (a busy pipe fails); what was opened is asked again.
ReadableFile PlatformOpenRead(const char* path, uint64_t maxBytes)
{
    ReadableFile result;
    result.kind = PlatformFileKind(path);
    if (result.kind != FileKind::Regular)
        return result;
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        result.kind = FileKind::Missing;
        return result;
    }
    result.kind = KindOfHandle(h);
    LARGE_INTEGER size;
    if (result.kind == FileKind::Regular && GetFileSizeEx(h, &size)) {
        result.size = uint64_t(size.QuadPart);
        result.tooLarge = result.size > maxBytes;
    } else if (result.kind == FileKind::Regular) {
        result.kind = FileKind::Other;
    }
    if (result.kind != FileKind::Regular || result.tooLarge) {
        CloseHandle(h);
        return result;
    }
    result.file = StreamOf(h, _O_RDONLY | _O_BINARY, "rb");
    if (result.file == nullptr)
        result.kind = FileKind::Missing;
    return result;
}

bool PlatformSeek(FILE* file, uint64_t offset)
{
    return offset <= uint64_t(INT64_MAX) && _fseeki64(file, int64_t(offset), SEEK_SET) == 0;
}

FILE* PlatformCreateNew(const char* path)
{
    if (IsDevicePath(path) || IsDeviceName(path))
        return nullptr;
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    return StreamOf(h, _O_WRONLY | _O_BINARY, "wb");
}

bool PlatformWritable(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

FILE* PlatformOpenAppend(const char* path, FileKind& kind)
{
    kind = PlatformFileKind(path);
    if (kind != FileKind::Regular && kind != FileKind::Missing)
        return nullptr;
    HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    kind = KindOfHandle(h);
    if (kind != FileKind::Regular) {
        CloseHandle(h);
        return nullptr;
    }
    return StreamOf(h, _O_WRONLY | _O_APPEND | _O_BINARY, "ab");
}

int64_t PlatformProcessId() { return int64_t(GetCurrentProcessId()); }

bool PlatformProcessRuns(int64_t id)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(id));
    if (process == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

std::string PlatformMakePrivateFolder(const char* prefix)
{
    char base[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof base, base);
    if (length == 0 || length > MAX_PATH)
        return "";
    for (unsigned attempt = 0; attempt < 100; attempt++) {
        const std::string folder =
            std::string(base) + prefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
        if (CreateDirectoryA(folder.c_str(), nullptr))
            return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return "";
    }
    return "";
}
#endif
