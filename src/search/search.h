#pragma once
#include <cstdint>

#include "chess/movegen.h"
#include "search/hash.h"

constexpr int MAX_MULTIPV = 128;
constexpr int MAX_PLY = 64;
constexpr int MATE = 32767;
constexpr int INFINITE_SCORE = 50000;
constexpr int ASPIRATION = 50;
constexpr int ROOT_MOVES = 128;

enum SearchMode { ModeNone = 0, ModeAnalyze = 1, ModeThink = 2, ModeEpdTest = 3 };
enum StopKind { StopNone = 0, StopAbort = 1, StopMove = 2 };

// All times in milliseconds.
struct TimeControl {
    int32_t softLimit;
    int32_t hardLimit;
    int32_t increment;
};
extern TimeControl timeControl;

// A principal variation; no line can be longer than the ply limit.
struct PvLine {
    int32_t count = 0;
    Move moves[MAX_PLY + 1];

    void Clear() { count = 0; }
    bool Empty() const { return count == 0; }
    // This line becomes m followed by rest.
    void Set(Move m, const PvLine& rest);
};

struct RootMove {
    PvLine pv;
    int32_t score;
    bool printed;
};

extern int searchMode;
extern volatile int stopFlag;
extern int64_t startTime;
extern int64_t nodes;
extern int64_t qnodes;
extern int iterDepth;
extern PvLine bestPv;
extern PvLine pvTable[MAX_PLY + 1];
extern RootMove rootMoves[ROOT_MOVES];
// Number of best lines the root search reports (UCI option "MultiPV").
extern int multiPv;
// Deepest iteration of the running search, and the persistent limit it falls back to.
extern int maxDepth;
extern int depthLimit;
// The search stops at the first input check past this many nodes; 0 for no limit.
extern int64_t nodeLimit;
// A fixed time per move is in force ("st"): clock readings do not change the limits.
extern bool fixedTimeMode;
// Kept back from a fixed time per move so that the move is out before the allowance ends.
extern int32_t fixedMargin;
// 24 hours: "go infinite".
constexpr int32_t INFINITE_TIME = 86400000;
// "go infinite": no time limit and no book, and the move waits for "stop" even when the search
// has ended by itself.
extern bool infiniteSearch;
// Called every 1024 nodes once a best move is known; none in unit tests.
extern void (*inputCheck)();
// Blocks until a line stops the search (sets stopFlag); none in unit tests.
extern void (*stopWait)();

// The search's own position; every node makes and unmakes its moves on it.
extern Position searchPosition;

bool IsMaterialDraw(const Position& pos);
void SetTimeBudget(int64_t remaining);
void SetIncrement(int64_t milliseconds);
// Both limits to a fixed time per move.
void SetFixedTime(int64_t milliseconds);
void SetInfinite();
// The hard limit as the input check applies it.
inline int64_t HardStop() { return infiniteSearch ? INT64_MAX : int64_t(timeControl.hardLimit) - fixedMargin; }
int SearchRoot(const Position& pos, int alpha, int beta, int depth);
int AlphaBeta(int alpha, int beta, int depth, int ply, int nullChild);
int Quiescence(int alpha, int beta, int ply, int qply);
// Check, a single legal reply and a pawn reaching its seventh rank keep the depth; after is the
// position with m made.
bool ExtendsMove(const Position& after, Move m, int moveCount);
// Searches the game position for its side to move, prints the thinking and plays the move.
void Think(Position& game);
// UCI's answer where there is no move to play: "bestmove 0000", after "go infinite" only once the
// front end asks for it.
void AnswerNullMove();
// Copies a position with the used part of its undo stack.
void CopyPosition(Position& to, const Position& from);
// Starts a search of the mode on a copy of the game's position: counters to zero, clock from now.
void BeginSearch(SearchMode mode, Position& root, const Position& game);

inline int64_t NodeCount() { return nodes + qnodes; }
