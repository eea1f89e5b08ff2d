#include "io/output.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "platform/platform.h"

FILE* logFile = nullptr;
int pipeInput = 0;

namespace {

const char* infoPrefix = "";
bool notesShown = true;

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
    char buf[4096];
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

void SetInfoPrefix(const char* prefix) { infoPrefix = prefix; }

void Info(const char* text) { OutF("%s%s\n", infoPrefix, text); }

void InfoF(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    char buf[4096];
    const int n = vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n >= 0 && size_t(n) >= sizeof buf) {
        std::string big(size_t(n) + 1, '\0');
        vsnprintf(big.data(), big.size(), format, copy);
        Info(big.c_str());
    } else if (n >= 0) {
        Info(buf);
    }
    va_end(copy);
}

void SetNotesShown(bool shown) { notesShown = shown; }

bool NotesShown() { return notesShown; }

void InitIO()
{
    if (!PlatformInitInput()) {
        pipeInput = 1;
        // A front end's interrupt must not end the game; at a console Ctrl-C still does.
        PlatformIgnoreInterrupt();
    }
    // Out writes straight to the descriptor; this covers anything printed through stdio.
    setvbuf(stdout, nullptr, _IONBF, 0);
}
