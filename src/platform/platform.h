#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The operating-system services the engine needs: console or pipe, waiting input, colour, clocks.
// Standard input is read only through PlatformRead so that the frontend owns the one input buffer.

// Takes the standard-input handle; true when it is a console (a terminal), false for a pipe or file.
bool PlatformInitInput();

// Ignores the interrupt signal, which xboard sends to engines by default; a console keeps Ctrl-C.
void PlatformIgnoreInterrupt();

// Reads up to size bytes of standard input, blocking until at least one arrives.
// Returns the count, 0 at end of input; a read error also counts as end of input.
size_t PlatformRead(char* buf, size_t size);

// True when standard input has something waiting (data, end of input or an error), without consuming it.
// isPipe selects the pipe peek or the console test, which counts only a whole line typed (Enter pressed).
// Input that cannot be looked at without a read that might wait is reported as not waiting.
bool PlatformInputWaiting(bool isPipe);

// Writes all bytes to standard output at once.
void PlatformWrite(const char* text, size_t length);

// Bright white (on) or normal text on standard output; nothing when it is not a terminal.
void PlatformHighlight(bool on);

// Milliseconds since the program started, from a monotonic clock.
int64_t PlatformMilliseconds();

// Calendar time in whole seconds since 1970.
int64_t PlatformCalendarSeconds();

// A seed for a random generator that differs between processes, also between processes started in
// the same second: the calendar time, the process id and a high-resolution clock, mixed.
uint64_t PlatformProcessSeed();

// The parts of a seed mixed into one number (SplitMix64's steps), every bit of each part moving all.
inline uint64_t PlatformMixSeed(const uint64_t* parts, size_t count)
{
    uint64_t x = 0;
    for (size_t i = 0; i < count; i++) {
        x ^= parts[i];
        x += 0x9e3779b97f4a7c15ULL;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
        x ^= x >> 31;
    }
    return x;
}

// Zeroed memory for a large table, on large pages where the system gives them (Linux: transparent
// huge pages; Windows: large pages when the process may lock memory); nullptr when memory is short.
// Freed with PlatformFreeLarge and the same size.
void* PlatformAllocateLarge(size_t bytes);
void PlatformFreeLarge(void* memory, size_t bytes);

// What a path names, seen without opening it; a link counts as what it leads to.
enum class FileKind { Missing, Regular, Folder, Pipe, Device, Socket, Other };
FileKind PlatformFileKind(const char* path);

// A file opened for reading, or why it was not.
struct ReadableFile {
    FILE* file = nullptr;  // binary reading; nullptr when not opened
    FileKind kind = FileKind::Missing;  // Missing too for a file that exists but cannot be opened
    bool tooLarge = false;  // a regular file longer than the reader takes
    uint64_t size = 0;  // the length when it was opened
};

// Opens a regular file of at most maxBytes for reading, without waiting: anything else (a named pipe,
// a device, a folder, a socket, also behind a link) is looked at, never read, and refused. A file that
// turns into something else between the look and the opening is refused as well.
ReadableFile PlatformOpenRead(const char* path, uint64_t maxBytes);
// Moves a file opened for reading to the byte at offset; false when it cannot.
bool PlatformSeek(FILE* file, uint64_t offset);

// Creates a file that does not exist yet, for writing in binary; nullptr when the name is taken (by
// anything, a link too) or cannot be made.
FILE* PlatformCreateNew(const char* path);
// Whether this user may write the file that is there (a file that is kept read-only is not replaced).
bool PlatformWritable(const char* path);
// Opens a regular file to add to its end, creating it when there is none; nullptr, with kind, when the
// name holds anything else. Never waits.
FILE* PlatformOpenAppend(const char* path, FileKind& kind);

// This process's number, and whether a process of that number is running.
int64_t PlatformProcessId();
bool PlatformProcessRuns(int64_t id);

// A new folder, readable only by this user, in the system's folder for temporary files; its path, or
// "" when none can be made.
std::string PlatformMakePrivateFolder(const char* prefix);

// Asks the memory for the cache line at address ahead of its use; only a hint.
inline void PlatformPrefetch(const void* address)
{
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}
