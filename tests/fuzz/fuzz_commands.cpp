// Arbitrary lines through the word splitter and the command table's matching.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "frontend/commands.h"
#include "io/input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string line(reinterpret_cast<const char*>(data), size < LINE_SIZE - 1 ? size : LINE_SIZE - 1);
    const char* text = line.c_str();

    Words words(text);
    for (int i = 0; i < words.Count(); i++) {
        const char* w = words[i];
        if (*w == '\0' || strchr(w, ' ') != nullptr)
            __builtin_trap();
        WordToInt(w);
    }
    if (words[words.Count()] != nullptr)
        __builtin_trap();

    // A found entry's name starts with the line's first word, which is never empty.
    if (const char* name = FindCommand(text)) {
        size_t first = strcspn(text, " ");
        if (first == 0 || first > strlen(name) || strncmp(text, name, first) != 0)
            __builtin_trap();
        if (!MatchCommand(text, name, 1))
            __builtin_trap();
    }
    return 0;
}
