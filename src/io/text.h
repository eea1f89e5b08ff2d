#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The words of a line, separated by runs of blanks (a tab is part of a word).
struct Words {
    explicit Words(const char* line);
    Words(const Words&) = delete;
    Words& operator=(const Words&) = delete;
    int Count() const { return count; }
    // The i-th word, or nullptr past the last one.
    const char* operator[](int i) const { return i < count ? word[i] : nullptr; }

private:
    std::string text;
    std::vector<const char*> word;
    int count = 0;
};

// The decimal integer at the start of a word (blanks and a sign allowed), 0 when there is none,
// saturated to the 32-bit range.
int32_t WordToInt(const char* word);
// The same in 64 bits (saturated by the conversion).
int64_t WordToInt64(const char* word);
// An option's value: a whole number from low to high, or refused with an "info string" line.
bool ReadOptionValue(const char* name, const char* word, int32_t low, int32_t high, int32_t& value);
// A real number of seconds as whole milliseconds, truncated toward zero; 0 when it is not a number.
int64_t SecondsToMilliseconds(const char* word);
// A whole number written in digits only, clamped to 64 bits; false for anything else.
bool ReadWhole(const char* word, int64_t& value);
// Whether the line's first word abbreviates name: at least minLength characters, all of them its start.
bool MatchCommand(const char* line, const char* name, int minLength);
// A whole number with an optional sign and nothing else ("+5", "-3", "20"; not "5x" or ""),
// saturated to 32 bits; false for anything else.
bool ReadInteger(const char* word, int32_t& value);
