#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// Buffer for a line of a file (at most 4095 characters).
constexpr int LINE_SIZE = 4096;
// The longest line read from standard input, line end not counted; a front end's whole game fits.
constexpr size_t MAX_INPUT_LINE = size_t(1) << 20;

enum ReadResult { LineRead, LineDropped, InputEnded };
// Reads one whole line from standard input, copies it to the log as read and strips trailing CR/LF.
// A line longer than MAX_INPUT_LINE is consumed and dropped with one error line (LineDropped);
// InputEnded at the end of input, and at every read after it.
ReadResult ReadInputLine(std::string& line);
bool InputAvailable();
// True when a whole line (or the end of input) is there to be read, so that reading it cannot wait
// for the rest of a line; takes in what standard input has without waiting for more.
bool LineWaiting();
// Forgets buffered input and a seen end of input, for a standard input that was replaced.
void ResetInput();
