#pragma once
#include "chess/position.h"

// The one game position; commands and the engine's own moves change it.
extern Position gamePosition;
// 1: moves entered are made but not answered.
extern int forceMode;
