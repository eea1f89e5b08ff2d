#include "frontend/output.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "frontend/startup.h"
#include "platform/platform.h"

FILE* logFile = nullptr;
int uciMode = 0;
int xboardMode = 0;
int pipeInput = 0;

namespace {

// Standard input is read through this buffer only, so InputAvailable knows what is already read.
char inputBuffer[LINE_SIZE];
size_t inputStart = 0;
size_t inputEnd = 0;
// The end of input cut the last line short; it is reported by the next read. A terminal gives
// only one end-of-input per Ctrl-D, so it must not be read a second time.
bool inputEnded = false;
// Once the end of input is seen it stays seen: every later read reports it again at once.
bool inputClosed = false;

}  // namespace

void Out(const char* text)
{
    size_t length = strlen(text);
    PlatformWrite(text, length);
    if (logFile != nullptr) {
        fwrite(text, 1, length, logFile);
        fflush(logFile);
    }
}

void OutF(const char* format, ...)
{
    char buf[2 * LINE_SIZE];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n < 0)
        return;
    if (size_t(n) < sizeof buf) {
        Out(buf);
        return;
    }
    // Rare: a text longer than the buffer is formatted again at its full length.
    std::string big(size_t(n) + 1, '\0');
    va_start(args, format);
    vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    Out(big.c_str());
}

void Highlight(bool on) { PlatformHighlight(on); }

void InitIO()
{
    if (!PlatformInitInput()) {
        pipeInput = 1;
        uciMode = 1;
    }
    // Out writes straight to the descriptor; this covers anything printed through stdio.
    setvbuf(stdout, nullptr, _IONBF, 0);
}

char* ReadInputLine(char* buf)
{
    if (inputClosed)
        return nullptr;
    if (inputEnded && inputStart == inputEnd) {
        inputEnded = false;
        inputClosed = true;
        return nullptr;
    }
    size_t length = 0;
    bool complete = false;
    while (!complete && length < LINE_SIZE - 1) {
        if (inputStart == inputEnd) {
            size_t n = PlatformRead(inputBuffer, sizeof inputBuffer);
            if (n == 0) {
                inputEnded = length > 0;
                break;
            }
            inputStart = 0;
            inputEnd = n;
        }
        size_t take = inputEnd - inputStart;
        if (take > LINE_SIZE - 1 - length)
            take = LINE_SIZE - 1 - length;
        const char* start = inputBuffer + inputStart;
        if (const void* newline = memchr(start, '\n', take)) {
            take = size_t(static_cast<const char*>(newline) - start) + 1;
            complete = true;
        }
        memcpy(buf + length, start, take);
        length += take;
        inputStart += take;
    }
    if (length == 0) {
        inputClosed = true;
        return nullptr;
    }
    buf[length] = '\0';

    if (logFile != nullptr) {
        fwrite(buf, 1, length, logFile);
        fflush(logFile);
    }

    // The line is a C string from here on: a NUL byte ends it.
    size_t end = strlen(buf);
    while (end > 0 && (buf[end - 1] == '\n' || buf[end - 1] == '\r'))
        buf[--end] = '\0';
    return buf;
}

bool InputAvailable() { return inputStart != inputEnd || inputEnded || inputClosed || PlatformInputWaiting(pipeInput != 0); }

void ResetInput()
{
    inputStart = inputEnd = 0;
    inputEnded = inputClosed = false;
}
