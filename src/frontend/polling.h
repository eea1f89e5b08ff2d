#pragma once

// The look at standard input that a search makes every 1024 nodes: the hard time limit, lines
// answered at once, lines that stop the search and lines kept for the command loop.
void CheckInput();
// The analysis has nothing left to search: waits for each line and takes it by the analysis rules
// until one ends the analysis, so that the front end never sees the engine leave analysis mode.
void AwaitAnalysisInput();
// Reads lines as during thinking until one stops the search: the wait of "go infinite" for "stop".
void WaitForStop();
