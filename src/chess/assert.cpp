/*
 * Prints a failed condition with its place to stderr, then aborts.
 */
#include <cstdio>
#include <cstdlib>

#include "chess/types.h"

void AssertFailed(const char* condition, const char* file, int line)
{
    fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, file, line);
    abort();
}
