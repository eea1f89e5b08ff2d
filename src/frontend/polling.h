#pragma once

// The look at standard input that a search makes every 1024 nodes: the hard time limit, lines
// answered at once, lines that stop the search and lines kept for the command loop.
void CheckInput();
