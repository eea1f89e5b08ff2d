#pragma once

constexpr int MAX_MULTIPV = 128;

// Number of best lines the root search reports (UCI option "MultiPV").
extern int multiPv;
