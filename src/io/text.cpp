/*
 * Splits a command line into words and converts words to numbers. Words cuts up its own copy of
 * the line and keeps pointers into it. The WordTo functions take whatever number starts the word,
 * while the Read functions check the whole word and, on false, leave value untouched.
 */
#include "io/text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "io/output.h"

Words::Words(const char* line)
    : text(line)
{
    char* p = text.data();
    for (;;) {
        while (*p == ' ')
            *p++ = '\0';
        // Tested after the blanks are zeroed, so trailing blanks end the last word without adding
        // an empty one.
        if (*p == '\0')
            break;
        word.push_back(p);
        while (*p != ' ' && *p != '\0')
            p++;
    }
    count = int(word.size());
}

int64_t WordToInt64(const char* word)
{
    long long v = strtoll(word, nullptr, 10);
    return int64_t(v);
}

int64_t SecondsToMilliseconds(const char* word)
{
    const double seconds = strtod(word, nullptr);
    // Only NaN differs from itself; it would fail both range tests below and reach the cast, which
    // is undefined for it.
    if (!(seconds == seconds))
        return 0;
    const double ms = seconds * 1000.0;
    if (ms >= 9.2e18)
        return INT64_MAX;
    if (ms <= -9.2e18)
        return INT64_MIN;
    return int64_t(ms);
}

int32_t WordToInt(const char* word)
{
    long v = strtol(word, nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return int32_t(v);
}

bool ReadWhole(const char* word, int64_t& value)
{
    // An empty word needs its own test, as both lengths would be 0 and match.
    if (*word == '\0' || strspn(word, "0123456789") != strlen(word))
        return false;
    errno = 0;
    const unsigned long long v = strtoull(word, nullptr, 10);
    value = errno == ERANGE || v > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(v);
    return true;
}

bool ReadOptionValue(const char* name, const char* word, int32_t low, int32_t high, int32_t& value)
{
    int64_t v = 0;
    if (!ReadWhole(word, v) || v < low || v > high) {
        OutF("info string %s must be a whole number from %d to %d, not %s: unchanged\n", name, low, high, word);
        return false;
    }
    value = int32_t(v);
    return true;
}

bool MatchCommand(const char* line, const char* name, int minLength)
{
    size_t length = strcspn(line, " ");
    return length >= size_t(minLength) && length <= strlen(name) && strncmp(line, name, length) == 0;
}

bool ReadInteger(const char* word, int32_t& value)
{
    const char* p = word;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        p++;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!digit(*p))
        return false;
    int64_t v = 0;
    // Digits past the limit are still consumed for the end test but no longer added, so v stays at
    // most 21474836479.
    for (; digit(*p); p++)
        if (v <= INT32_MAX)
            v = v * 10 + (*p - '0');
    if (*p != '\0')
        return false;
    if (negative)
        v = -v;
    value = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
    return true;
}
