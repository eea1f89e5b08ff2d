#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "frontend/output.h"

// Lines set aside during analysis, executed by the command loop before it reads input again.
using CommandQueue = std::deque<std::string>;
extern CommandQueue commandQueue;

// Reads and executes lines until "quit" or the end of input.
void CommandLoop();

// Runs the first table entry whose name the line's first word abbreviates; false when it ends the loop.
bool RunCommand(char* line);

// Name of the table entry the line selects, or nullptr when none does.
const char* FindCommand(const char* line);

// The words of a line, separated by runs of blanks (a tab is part of a word).
struct Words {
    explicit Words(const char* line);
    int Count() const { return count; }
    // The i-th word, or nullptr past the last one.
    const char* operator[](int i) const { return i < count ? word[i] : nullptr; }

private:
    char text[LINE_SIZE];
    const char* word[LINE_SIZE / 2];
    int count = 0;
};

// The decimal integer at the start of a word (blanks and a sign allowed), 0 when there is none,
// saturated to the 32-bit range.
int32_t WordToInt(const char* word);
// The same in 64 bits (saturated by the conversion).
int64_t WordToInt64(const char* word);
// A real number of seconds as whole milliseconds, truncated toward zero; 0 when it is not a number.
int64_t SecondsToMilliseconds(const char* word);
