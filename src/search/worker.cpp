#include <algorithm>
#include <iterator>
#include <new>

#include "chess/bitboards.h"
#include "platform/platform.h"
#include "search/modern.h"
#include "search/search.h"
#include "search/threads.h"

SearchWorker::SearchWorker(TransTable& table, PawnTable& pawns, SearchHooks* searchHooks)
    : transTable(table)
    , pawnTable(pawns)
    , hooks(searchHooks)
{
    ClearHistory();
}

SearchWorker::~SearchWorker() = default;

bool SearchWorker::SetStyle(SearchStyle searchStyle)
{
    if (searchStyle == SearchStyle::Modern && modern == nullptr) {
        modern.reset(new (std::nothrow) ModernSearch(*this));
        if (modern == nullptr)
            return false;
    }
    style = searchStyle;
    return true;
}

void SearchWorker::Begin(SearchMode searchMode, const SearchLimits& searchLimits, const Position& game)
{
    mode = searchMode;
    limits = searchLimits;
    Stop(StopNone);
    nodes = qnodes = 0;
    bestPv.Clear();
    bestScore = bestDepth = 0;
    startTime = PlatformMilliseconds();
    CopyPosition(root, game);
    ClearHistory();
    if (style == SearchStyle::Modern)
        modern->NewSearch();
    PrepareTablebases();
}

void SearchWorker::PrepareTablebases()
{
    tbHits = 0;
    rootTablebase.active = false;
    tbCardinality = tablebases != nullptr ? tablebases->Cardinality() : 0;
    if (tbCardinality == 0 || (root.Castlings() & 15) != 0 || CountBits(root.Occupied()) > tbCardinality)
        return;
    RankRootMoves(root, CountRepetitions(root) >= 2, rootTablebase);
    if (!rootTablebase.active)
        return;
    tbHits += rootTablebase.count;
    // Every move kept converts or holds; below them the search plays by its own lights, where
    // win/draw/loss scores would make all moves equal.
    if (rootTablebase.byDistance)
        tbCardinality = 0;
}

int64_t SearchWorker::Elapsed() const { return PlatformMilliseconds() - startTime; }

int64_t SearchWorker::NodeCount() const { return nodes + qnodes + (helpers != nullptr ? helpers->Nodes() : 0); }

IterationReport SearchWorker::Report(int depth, int score, uint8_t bound) const
{
    IterationReport report;
    report.mode = mode;
    report.depth = depth;
    report.score = score;
    report.bound = bound;
    report.elapsed = Elapsed();
    report.nodes = NodeCount();
    report.pv = bestPv;
    report.root = &root;
    report.lines = rootMoves;
    report.multiPv = multiPv;
    report.tablebases = tablebases != nullptr && tablebases->largest > 0;
    report.tbHits = tbHits;
    report.rootInTables = rootTablebase.active;
    report.tablebaseScore = rootTablebase.score;
    return report;
}

IterationReport SearchWorker::FinishedReport() const
{
    IterationReport report = Report(bestDepth, bestScore, BOUND_EXACT);
    report.lines = finishedRoot;
    return report;
}

bool SearchWorker::ReportIteration(const DeepeningRules& rules, int depth, int score, uint8_t bound)
{
    if (hooks == nullptr && rules.judge == nullptr)
        return false;
    IterationReport report = Report(depth, score, bound);
    bool last = false;
    if (rules.judge != nullptr) {
        const Verdict verdict = rules.judge->Judge(*this, report);
        report.judged = true;
        report.highlight = verdict.highlight;
        last = verdict.last;
    }
    if (hooks != nullptr)
        hooks->IterationDone(report);
    return last;
}

void SearchWorker::CheckInput()
{
    // A helper has no limits and reads no input: the first thread only needs its count.
    if (isHelper) {
        publishedNodes.store(nodes + qnodes, std::memory_order_relaxed);
        return;
    }
    // A search without hooks (unit tests, bench) has no limits and reads no input.
    if (hooks == nullptr)
        return;
    // A first iteration can run for minutes where checks are extended line after line, so the engine's
    // own search listens from the start; the move is then the best root move it has.
    if (bestPv.Empty() && mode != ModeThink)
        return;
    // Once the search is stopping, what follows stays in the input for the command loop.
    if (Stopping())
        return;
    if (mode == ModeThink || mode == ModeEpdTest) {
        if (Elapsed() >= limits.HardStop() || (limits.nodeLimit > 0 && NodeCount() >= limits.nodeLimit)) {
            Stop(StopMove);
            return;
        }
    }
    hooks->Poll(*this);
}

bool SearchWorker::HoldUntilStop()
{
    if (!limits.infinite || hooks == nullptr)
        return true;
    Stop(StopNone);
    hooks->WaitForStop(*this);
    const StopKind kind = StopRequest();
    return kind != StopAbort && kind != StopQuit;
}

void SearchWorker::Deepen(const DeepeningRules& rules)
{
    if (helpers == nullptr || rules.alone) {
        Iterate(rules);
        return;
    }
    helpers->Start(*this);
    Iterate(rules);
    helpers->StopAndWait();
}

namespace {

// Helper n skips the depths of every other run of size[k] depths, the runs shifted by phase[k].
constexpr int SKIP_SIZE[] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr int SKIP_PHASE[] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};

bool SkipsDepth(int number, int depth)
{
    const int k = (number - 1) % int(std::size(SKIP_SIZE));
    return (depth + SKIP_PHASE[k]) / SKIP_SIZE[k] % 2 != 0;
}

}  // namespace

void SearchWorker::DeepenAsHelper(int number)
{
    if (style == SearchStyle::Modern) {
        modern->DeepenAsHelper(number);
        publishedNodes.store(nodes + qnodes, std::memory_order_relaxed);
        return;
    }
    int alpha = -INFINITE_SCORE, beta = INFINITE_SCORE;
    for (int d = 1; d < MAX_PLY && !Stopping(); d++) {
        if (SkipsDepth(number, d))
            continue;
        const int s = SearchRoot(root, alpha, beta, d);
        if (Stopping())
            break;
        if (alpha < s && s < beta) {
            alpha = s - ASPIRATION;
            beta = s + ASPIRATION;
        } else {
            alpha = -INFINITE_SCORE;
            beta = INFINITE_SCORE;
            d--;
        }
    }
    publishedNodes.store(nodes + qnodes, std::memory_order_relaxed);
}

namespace {

// Whether the side to move has a legal move; list is room for them.
bool HasLegalMove(const Position& position, MoveList& list)
{
    GenAllMoves(position, list);
    return list.count != 0;
}

}  // namespace

void SearchWorker::ChooseUnfinished()
{
    // The root's moves as its search left them: the list it took them from, the line of the best one
    // searched to the end.
    const MoveList& list = moveLists[0];
    CopyPosition(pos, root);
    Move playable = 0;
    for (int i = 0; i < list.count; i++) {
        const Move m = list.Move(i);
        pos.MakeMove(m);
        const bool stuck = !HasLegalMove(pos, moveLists[1]);
        const bool check = pos.InCheck();
        pos.UnmakeMove();
        // Nothing is better than a mate in one, searched or not.
        if (stuck && check) {
            bestPv.Set(m, PvLine());
            bestScore = MateIn(1);
            return;
        }
        if (!stuck && playable == 0)
            playable = m;
    }
    if (!pvTable[0].Empty()) {
        bestPv = pvTable[0];
        for (const RootMove& r : rootMoves)
            if (!r.pv.Empty() && r.pv.moves[0] == bestPv.moves[0])
                bestScore = r.score;
        return;
    }
    // Nothing is proven: the first move in the search's order that does not stalemate.
    if (playable == 0 && list.count > 0)
        playable = list.Move(0);
    if (playable != 0)
        bestPv.Set(playable, PvLine());
}

void SearchWorker::Iterate(const DeepeningRules& rules)
{
    if (style == SearchStyle::Modern) {
        modern->Iterate(rules);
        return;
    }
    int alpha = -INFINITE_SCORE, beta = INFINITE_SCORE;
    iterDepth = 1;
    if (rules.keepRootMoves)
        for (RootMove& r : finishedRoot)
            r.pv.Clear();
    for (;;) {
        const int d = iterDepth;
        const int s = SearchRoot(root, alpha, beta, d);
        if (Stopping()) {
            if (bestPv.Empty())
                ChooseUnfinished();
            return;
        }
        if (s > alpha) {
            bestPv = pvTable[0];
            bestScore = s;
            bestDepth = d;
        }
        bool end = false;
        uint8_t bound;
        if (alpha < s && s < beta) {
            bound = BOUND_EXACT;
            alpha = s - ASPIRATION;
            beta = s + ASPIRATION;
            if (rules.playing && (limits.SoftLimitReached(Elapsed()) || rules.firstIterationOnly))
                end = true;
            if (rules.keepRootMoves)
                std::copy(rootMoves, rootMoves + ROOT_MOVES, finishedRoot);
        } else {
            // The same depth again with the full window.
            bound = s >= beta ? BOUND_LOWER : BOUND_UPPER;
            alpha = -INFINITE_SCORE;
            beta = INFINITE_SCORE;
            iterDepth--;
        }
        if (ReportIteration(rules, d, s, bound))
            end = true;
        if (rules.playing && iterDepth > 5 && s > MATE_SCORE_LIMIT)
            end = true;
        iterDepth++;
        if (end || iterDepth >= MAX_PLY || (rules.playing && iterDepth > limits.maxDepth))
            return;
    }
}
