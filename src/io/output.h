#pragma once
#include <cstdio>

// The one print routine: standard output, and the log when it is open.
void Out(const char* text);
void OutF(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Highlight(bool on);

// Tells a console from a pipe on standard input (a pipe selects UCI output) and unbuffers stdout.
void InitIO();

extern FILE* logFile;
extern int uciMode;
extern int xboardMode;
extern int pipeInput;
