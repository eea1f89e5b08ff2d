#pragma once
#include "chess/position.h"

// The one game position; commands and the engine's own moves change it.
extern Position gamePosition;
// 1: moves entered are made but not answered.
extern int forceMode;
// False after a position the engine cannot play on was set up ("setboard", "position fen"): no
// search and no moves until "new" or a playable position.
extern bool gamePlayable;
// Whether the first word of a line has the shape of a coordinate move (e2e4, e7e8q).
bool LooksLikeMove(const char* line);
// Answers a request to search or move on an unplayable game position; true when it did.
bool RefuseUnplayable();
