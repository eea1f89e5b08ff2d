#pragma once
// Reading and writing FEN; Position::SetFEN and Position::FEN are defined with these.

class Position;

// Whether the text up to its first blank is a FEN placement: 8 ranks of 8 squares in FEN letters.
bool IsPlacementText(const char* text);

// The FEN of Chess960 start position n (0-959) in the standard numbering; 518 is START_FEN.
char* Chess960StartFen(int n, char* buf);

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Whether a FEN text reads as it is written: a placement (IsPlacementText), then, as far as they are
// given, the side to move (w or b), castling rights (letters of KQkq or of files, or -) and an
// en-passant square on the third or sixth rank (or -). The counters are read as SetFEN reads them.
bool IsFenText(const char* text);

// Sets the position from a FEN that reads as written and gives a playable position; any other text
// leaves the position as it was and gives false.
bool SetPlayableFEN(Position& pos, const char* text, bool chess960);
