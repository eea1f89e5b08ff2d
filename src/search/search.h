#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "chess/movegen.h"
#include "chess/score.h"
#include "eval/pawns.h"
#include "search/hash.h"
#include "search/tablebase.h"
#include "search/timeman.h"

constexpr int MAX_MULTIPV = 128;
constexpr int MAX_PLY = 64;
constexpr int INFINITE_SCORE = 50000;
constexpr int ASPIRATION = 50;
constexpr int ROOT_MOVES = 128;
static_assert(MAX_SEARCH_DEPTH == MAX_PLY - 1);

// Which search the workers run: the engine's own, or the one with the pruning of current engines
// (option "Search").
enum class SearchStyle { Classic, Modern };

enum SearchMode { ModeNone = 0, ModeAnalyze = 1, ModeThink = 2, ModeEpdTest = 3 };
// StopQuit ends the search as StopAbort does, and then the program: nothing more is printed.
enum StopKind { StopNone = 0, StopAbort = 1, StopMove = 2, StopQuit = 3 };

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
    // What the window the move was searched with lets the score say: BOUND_EXACT, or BOUND_UPPER
    // (at most) and BOUND_LOWER (at least) when the search failed outside it.
    uint8_t bound;
};

class SearchWorker;
class SearchThreads;
class ModernSearch;

// An iteration as the search reports it: its facts as values, the root's records as a view that
// holds while the report is read.
struct IterationReport {
    SearchMode mode = ModeNone;
    int depth = 0;
    // The iteration's score, and what its window proved of it: BOUND_EXACT inside the window,
    // BOUND_LOWER (at least the score) when it failed high, BOUND_UPPER (at most) when it failed low.
    int score = 0;
    uint8_t bound = BOUND_EXACT;
    // Milliseconds since the search began, and the nodes of every thread.
    int64_t elapsed = 0;
    int64_t nodes = 0;
    // The best line: the last one an iteration of this search raised alpha with.
    PvLine pv;
    // The position searched, and the root's records of the iteration in the order they were searched.
    const Position* root = nullptr;
    std::span<const RootMove> lines;
    // The number of best lines asked for.
    int multiPv = 1;
    // Whether endgame tables are loaded, and the probes of this search that found a position.
    bool tablebases = false;
    int64_t tbHits = 0;
    // The tables ranked the root's moves: their verdict is the score shown, unless the search found a mate.
    bool rootInTables = false;
    int tablebaseScore = 0;
    // A test suite judged the iteration: its line ends in the normal colour, and is in the highlight
    // colour when the judge asks for it.
    bool judged = false;
    bool highlight = false;

    // The score the thinking shows for a search score.
    int ShownScore(int s) const { return rootInTables && !IsMateScore(s) ? tablebaseScore : s; }
};

// The root move about to be searched.
struct CurrentMoveReport {
    Move move;
    // 1 for the first root move searched.
    int number;
    // Milliseconds since the search began.
    int64_t elapsed;
};

// How a search speaks to the outside: the front end implements these.
class SearchHooks {
public:
    virtual ~SearchHooks() = default;
    // Every 1024 nodes, once the search has a best move and is within its limits: a look at the input.
    virtual void Poll(SearchWorker& worker) = 0;
    // After every iteration, and after every search of one that failed outside its window.
    virtual void IterationDone(const IterationReport& report) = 0;
    // For each root move, before its search.
    virtual void CurrentMove(const CurrentMoveReport& report) = 0;
    // Blocks until a line stops the search: "go infinite" holds its move until "stop".
    virtual void WaitForStop(SearchWorker& worker) = 0;
};

// The EPD runner's judgement of an iteration, made before it is reported.
struct Verdict {
    // The iteration's line is printed in the highlight colour.
    bool highlight;
    // The search ends after this iteration.
    bool last;
};
class IterationJudge {
public:
    virtual ~IterationJudge() = default;
    virtual Verdict Judge(const SearchWorker& worker, const IterationReport& report) = 0;
};

// What differs between iterative deepening for a game move, for analysis and for a test suite.
struct DeepeningRules {
    // A game move: the iteration that ends past the soft limit is the last, so is one that finds a
    // mate after depth 5, and the depth limit applies.
    bool playing = false;
    // A game move with a single legal reply under a clock: the first iteration settles it.
    bool firstIterationOnly = false;
    IterationJudge* judge = nullptr;
    // The root moves of every iteration that ends inside its window are copied to finishedRoot:
    // what a playing level chooses from when a limit cuts the next iteration short.
    bool keepRootMoves = false;
    // The first thread searches alone, whatever the threads: a playing level's strength is its
    // count of nodes.
    bool alone = false;
};

// Check, a single legal reply and a pawn reaching its seventh rank keep the depth; after is the
// position with m made.
bool ExtendsMove(const Position& after, Move m, int moveCount);
// The plies from the root within which a move may keep the depth in an iteration of the depth: lines
// of check after check and single replies would otherwise never reach the horizon. Twice the depth
// and three plies more leave the extensions of ordinary positions as they are; it is lines of many
// checks against a bare king that they end.
constexpr int ExtensionPlies(int iterationDepth) { return 2 * iterationDepth + 3; }

// Everything one searching thread owns. The tables it is handed are shared.
class SearchWorker {
public:
    SearchWorker(TransTable& table, PawnTable& pawns, SearchHooks* hooks = nullptr);
    ~SearchWorker();
    SearchWorker(const SearchWorker&) = delete;
    SearchWorker& operator=(const SearchWorker&) = delete;

    // Starts a search of the mode on a copy of the game's position: counters to zero, no best line,
    // clock from now, killers and history cleared.
    void Begin(SearchMode searchMode, const SearchLimits& searchLimits, const Position& game);
    // Iterative deepening with aspiration windows on the root position until a rule, a limit or a
    // stop request ends it; bestPv holds the best line of the last finished iteration, or the move
    // chosen from an unfinished first one.
    void Deepen(const DeepeningRules& rules);
    // A helper's search of the root it was started on, until it is stopped: the first thread's
    // iterations without reports or limits, skipping depths by its number so that the threads do
    // not all search one tree.
    void DeepenAsHelper(int number);
    // "go infinite": the move is held until the front end asks for it; false when the search was
    // aborted meanwhile.
    bool HoldUntilStop();

    int SearchRoot(const Position& root, int alpha, int beta, int depth);
    int AlphaBeta(int alpha, int beta, int depth, int ply, int nullChild);
    int Quiescence(int alpha, int beta, int ply, int qply);

    void ScoreMoves(MoveList& list, const Position& position, Move hashMove, Move killer) const;
    // A move that raised alpha at remaining depth d.
    void UpdateHistory(Move m, int d);
    // A move that reached beta at this ply.
    void UpdateKiller(Move m, int ply);
    void ClearHistory();

    // The search this worker runs from its next search on; false, with the style unchanged, when
    // memory for the modern search's tables is short.
    bool SetStyle(SearchStyle searchStyle);
    SearchStyle Style() const { return style; }

    // This thread's nodes and, on the first thread, every helper's.
    int64_t NodeCount() const;
    int64_t Elapsed() const;
    bool Stopping() const { return stopFlag.load(std::memory_order_relaxed) != StopNone; }
    void Stop(StopKind kind) { stopFlag.store(kind, std::memory_order_relaxed); }
    StopKind StopRequest() const { return StopKind(stopFlag.load(std::memory_order_relaxed)); }

    // Shared with the other searches.
    TransTable& transTable;
    PawnTable& pawnTable;
    SearchHooks* hooks;
    // The endgame tables; nullptr, or none loaded, searches without them.
    const Tablebases* tablebases = nullptr;
    // The threads that search beside this one, started and stopped with its Deepen; none with one
    // thread.
    SearchThreads* helpers = nullptr;
    // A helper: no hooks, and the table's age is the first thread's.
    bool isHelper = false;
    // A helper's node count, brought up to date every 1024 nodes and at its end.
    std::atomic<int64_t> publishedNodes {0};

    // This search.
    SearchMode mode = ModeNone;
    SearchLimits limits;
    // Number of best lines the root search reports (UCI option "MultiPV"); kept from search to search.
    int multiPv = 1;
    int64_t startTime = 0;
    int64_t nodes = 0;
    int64_t qnodes = 0;
    int iterDepth = 1;
    // The depth of the root search in progress, which bounds the extensions below it.
    int rootDepth = 1;
    PvLine bestPv;
    // What the iteration that gave bestPv proved of it, and its depth; depth 0 when a stop cut the
    // first iteration short.
    int bestScore = 0;
    int bestDepth = 0;
    // The position searched; root is the copy it was started on.
    Position root;
    Position pos;
    PvLine pvTable[MAX_PLY + 1];
    RootMove rootMoves[ROOT_MOVES];
    // The root moves of the last finished iteration, when the rules keep them.
    RootMove finishedRoot[ROOT_MOVES];
    MoveList moveLists[MAX_PLY];
    Move killers[MAX_PLY];
    int32_t history[15][64];
    // The most pieces this search probes the tables for, 0 for none, and its successful probes.
    int tbCardinality = 0;
    int64_t tbHits = 0;
    // The root moves the tables allow, when the root is in them.
    RootTablebase rootTablebase;

    // The report of an iteration of the depth that ended with the score and bound: bestPv as its
    // line, the root records as its lines, the clock and counters as they are now.
    IterationReport Report(int depth, int score, uint8_t bound) const;
    // The last finished iteration as a report: bestPv with bestScore and bestDepth, and the root
    // records kept of it (finishedRoot).
    IterationReport FinishedReport() const;

private:
    friend class ModernSearch;

    // An iteration to the judge, when there is one, and to the hooks; true when the judge ends the
    // search.
    bool ReportIteration(const DeepeningRules& rules, int depth, int score, uint8_t bound);
    // The root move about to be searched, to the hooks.
    void ReportCurrentMove(Move m, int number)
    {
        if (hooks != nullptr)
            hooks->CurrentMove({m, number, Elapsed()});
    }

    // Every 1024 nodes: the limits, then the hooks' look at the input.
    void CheckInput();
    // This search's probe limit, and the root's moves ranked when the root is in the tables.
    void PrepareTablebases();
    // Deepen on this thread alone.
    void Iterate(const DeepeningRules& rules);
    // The line to play when a stop came before the first iteration ended.
    void ChooseUnfinished();

    std::atomic<int> stopFlag {StopNone};
    SearchStyle style = SearchStyle::Classic;
    // The modern search's own tables, made when that style is first chosen.
    std::unique_ptr<ModernSearch> modern;
};
