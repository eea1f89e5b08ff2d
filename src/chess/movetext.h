#pragma once
#include "chess/movegen.h"

char* MoveToText(Move m, char* buf);
char* MoveToSAN(Move m, const MoveList& legal, char* buf);
char* SquareText(int s, char* buf);
// The legal move the text denotes, in coordinate notation or SAN, or 0.
Move TextToMove(const char* text, const Position& pos);
