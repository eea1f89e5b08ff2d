#pragma once
#include <cstddef>

#include "chess/movegen.h"

char* MoveToText(Move m, char* buf);
char* MoveToSAN(Move m, const MoveList& legal, char* buf);
char* SquareText(int s, char* buf);
// The legal move whose text begins the input, in coordinate notation or SAN, or 0: what follows the
// move's text is not read (the protocols' reading).
Move TextToMove(const char* text, const Position& pos);
// The legal move whose text the whole input is, in coordinate notation or SAN, optionally followed by
// a check or mate sign and an annotation (!, ?, !!, !?, ?!, ??); 0 for anything else.
Move ExactTextToMove(const char* text, const Position& pos);
// A PGN move: coordinate text or SAN (castling also with zeros), optionally followed by !, ?, + or #;
// 0 when the text is anything else or no legal move of pos.
Move PgnTextToMove(const char* text, size_t length, const Position& pos);
// Whether the first word of a line has the shape of a coordinate move (e2e4, e7e8q).
bool LooksLikeMove(const char* line);
// Whether the first word of a line is castling (O-O, O-O-O, also with zeros), with or without a check
// or mate sign.
bool LooksLikeCastling(const char* line);
// Whether the first word has the shape of a move, legal or not: coordinates (e2e4, e7e8q) or SAN
// (e4, exd5, e8=Q, Nbd7, Qh4xe1, O-O and 0-0-0), with or without a check or mate sign.
bool LooksLikeMoveText(const char* text);
// Whether a move text from a test suite can mean move m: SAN with or without check, mate and
// annotation signs, with any disambiguation (or too little), "0-0" for "O-O", "e8Q" or "e8=Q" for a
// promotion; or coordinate notation. A promotion without a piece letter means a queen.
bool TextMatchesMove(const char* text, Move m);
