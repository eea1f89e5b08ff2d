#pragma once
#include <cstdio>

// The one print routine: standard output, and the log when it is open.
void Out(const char* text);
void OutF(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Highlight(bool on);

constexpr int LINE_SIZE = 4096;
// Reads one line (at most 4095 characters), copies it to the log as read, strips trailing CR/LF.
// Returns nullptr at end of input.
char* ReadInputLine(char* buf);
bool InputAvailable();
// Forgets buffered input and a seen end of input, for a standard input that was replaced.
void ResetInput();
bool MatchCommand(const char* line, const char* name, int minLength);

extern FILE* logFile;
extern int uciMode;
extern int xboardMode;
extern int pipeInput;
