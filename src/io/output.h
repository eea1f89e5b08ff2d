#pragma once
#include <cstdio>

// The one print routine: standard output, and the log when it is open.
void Out(const char* text);
void OutF(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Highlight(bool on);

// Lines of information from the layers below the front end (the book, the tables, the input): each
// is printed with the prefix the front end sets ("info string " under UCI), and ends with a newline.
void SetInfoPrefix(const char* prefix);
void Info(const char* text);
void InfoF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Notes are lines only a person wants (the sizes of the hash tables); the front end says whether
// they are printed.
void SetNotesShown(bool shown);
bool NotesShown();

// Tells a console from a pipe on standard input and unbuffers stdout.
void InitIO();

extern FILE* logFile;
// Standard input is a pipe (a front end, or lines fed to the program), not a console.
extern int pipeInput;
