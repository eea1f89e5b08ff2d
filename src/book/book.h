#pragma once

// Loads the opening book at start-up.
void BookInit();
