#ifdef _WIN32
#include "platform/platform.h"

#include <cstdio>
#include <ctime>
#include <windows.h>

namespace {

HANDLE inputHandle = nullptr;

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

}  // namespace

bool PlatformInitInput()
{
    DWORD mode;
    return GetConsoleMode(InputHandle(), &mode) != 0;
}

// Windows front ends do not signal their engines: nothing to ignore.
void PlatformIgnoreInterrupt() {}

size_t PlatformRead(char* buf, size_t size)
{
    DWORD n = 0;
    if (!ReadFile(InputHandle(), buf, DWORD(size), &n, nullptr))
        return 0;  // a broken pipe is the front end's end of input
    return size_t(n);
}

bool PlatformInputWaiting(bool isPipe)
{
    HANDLE h = InputHandle();
    if (isPipe) {
        DWORD avail = 0;
        if (!PeekNamedPipe(h, nullptr, 0, nullptr, &avail, nullptr))
            return true;  // a file, or a closed pipe: reading will tell
        return avail != 0;
    }
    DWORD events = 0;
    if (!GetNumberOfConsoleInputEvents(h, &events))
        return true;
    if (events == 0)
        return false;
    // Only a key press counts; mouse and focus events would otherwise report input forever.
    INPUT_RECORD records[128];
    DWORD got = 0;
    if (!PeekConsoleInputA(h, records, events < 128 ? events : 128, &got))
        return true;
    for (DWORD i = 0; i < got; i++)
        if (records[i].EventType == KEY_EVENT && records[i].Event.KeyEvent.bKeyDown)
            return true;
    return false;
}

void PlatformWrite(const char* text, size_t length)
{
    // Through the C stream in text mode, so line ends reach the console and pipes as CR LF.
    fwrite(text, 1, length, stdout);
    fflush(stdout);
}

void PlatformHighlight(bool on)
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    if (!GetConsoleMode(out, &mode))
        return;
    fflush(stdout);
    SetConsoleTextAttribute(out, on ? 15 : 7);
}

int64_t PlatformMilliseconds()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (now.QuadPart - clockBase.start.QuadPart) * 1000 / clockBase.frequency.QuadPart;
}

int64_t PlatformCalendarSeconds() { return int64_t(time(nullptr)); }
#endif
