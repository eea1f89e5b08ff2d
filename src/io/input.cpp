#include "io/input.h"

#include <cstring>
#include <string>

#include "io/output.h"
#include "platform/platform.h"

namespace {

// Standard input is read through this buffer only, so InputAvailable knows what is already read.
char inputBuffer[1 << 16];
size_t inputStart = 0;
size_t inputEnd = 0;
// The end of input cut the last line short; it is reported by the next read. A terminal gives
// only one end-of-input per Ctrl-D, so it must not be read a second time.
bool inputEnded = false;
// Once the end of input is seen it stays seen: every later read reports it again at once.
bool inputClosed = false;

}  // namespace

ReadResult ReadInputLine(std::string& line)
{
    line.clear();
    if (inputClosed)
        return InputEnded;
    if (inputEnded && inputStart == inputEnd) {
        inputEnded = false;
        inputClosed = true;
        return InputEnded;
    }
    // Kept up to a little past the limit, so that line-end characters do not count against it.
    const size_t keep = MAX_INPUT_LINE + 16;
    bool complete = false, any = false, tooLong = false;
    while (!complete) {
        if (inputStart == inputEnd) {
            // The end was seen while waiting for a whole line: a terminal would not report it twice.
            if (inputEnded)
                break;
            size_t n = PlatformRead(inputBuffer, sizeof inputBuffer);
            if (n == 0) {
                inputEnded = any;
                break;
            }
            inputStart = 0;
            inputEnd = n;
        }
        const char* start = inputBuffer + inputStart;
        size_t take = inputEnd - inputStart;
        if (const void* newline = memchr(start, '\n', take)) {
            take = size_t(static_cast<const char*>(newline) - start) + 1;
            complete = true;
        }
        any = true;
        if (logFile != nullptr)
            fwrite(start, 1, take, logFile);
        if (!tooLong) {
            line.append(start, take);
            if (line.size() > keep) {
                tooLong = true;
                line.clear();
                line.shrink_to_fit();
            }
        }
        inputStart += take;
    }
    if (!any) {
        inputClosed = true;
        return InputEnded;
    }
    if (logFile != nullptr)
        fflush(logFile);

    if (!tooLong) {
        // The line is a C string from here on: a NUL byte ends it.
        line.resize(strlen(line.c_str()));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (line.size() <= MAX_INPUT_LINE)
            return LineRead;
    }
    // Never cut into pieces: a piece could run as a command of its own.
    line.clear();
    InfoF("Line longer than %u characters dropped", unsigned(MAX_INPUT_LINE));
    return LineDropped;
}

bool InputAvailable()
{
    return inputStart != inputEnd || inputEnded || inputClosed || PlatformInputWaiting(pipeInput != 0);
}

bool LineWaiting()
{
    if (inputEnded || inputClosed)
        return true;
    for (;;) {
        if (memchr(inputBuffer + inputStart, '\n', inputEnd - inputStart) != nullptr)
            return true;
        if (!PlatformInputWaiting(pipeInput != 0))
            return false;
        // What has come of a line waits at the front of the buffer for the rest of it.
        if (inputStart > 0) {
            memmove(inputBuffer, inputBuffer + inputStart, inputEnd - inputStart);
            inputEnd -= inputStart;
            inputStart = 0;
        }
        // A line longer than the buffer is read whole by the reader, which waits for its end.
        if (inputEnd == sizeof inputBuffer)
            return true;
        const size_t n = PlatformRead(inputBuffer + inputEnd, sizeof inputBuffer - inputEnd);
        if (n == 0) {
            inputEnded = true;
            return true;
        }
        inputEnd += n;
    }
}

void ResetInput()
{
    inputStart = inputEnd = 0;
    inputEnded = inputClosed = false;
}
