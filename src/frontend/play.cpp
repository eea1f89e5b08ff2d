#include <algorithm>
#include <string>

#include "book/probe.h"
#include "chess/movetext.h"
#include "eval/evaluate.h"
#include "frontend/commands.h"
#include "frontend/game.h"
#include "frontend/polling.h"
#include "frontend/thinking.h"
#include "io/output.h"
#include "search/hash.h"

namespace {

FrontEndHooks hooks;

// A level's random part of its spread, from the engine's generator.
int LevelNoise(int spread) { return int(Rand64() % uint64_t(spread + 1)); }

}  // namespace

Engine engine;

SearchWorker& Worker()
{
    // Made on first use, once the tables exist; it lives as long as the program.
    static SearchWorker* worker = [] {
        SearchWorker* made = new SearchWorker(engine.transTable, engine.pawnTable, &hooks);
        made->tablebases = &engine.tablebases;
        return made;
    }();
    return *worker;
}

void SetThreads(int32_t count)
{
    if (count < 1 || count > MAX_THREADS) {
        OutF("threads: %d is outside 1 to %d, unchanged\n", count, MAX_THREADS);
        return;
    }
    const int had = engine.threads.Resize(count, engine.transTable);
    if (had < count)
        OutF("threads: not enough memory for %d threads, searching on %d\n", count, had);
    Worker().helpers = had > 1 ? &engine.threads : nullptr;
}

void SetSearchStyle(SearchStyle style)
{
    if (Worker().Style() == style)
        return;
    if (!Worker().SetStyle(style)) {
        Out("search: not enough memory for the modern search, unchanged\n");
        return;
    }
    ClearTables();
}

void AnswerNullMove(SearchWorker& worker, const SearchLimits& limits)
{
    // The wait for "stop" reads lines as the engine's own search does.
    const SearchMode mode = worker.mode;
    worker.mode = ModeThink;
    worker.limits = limits;
    // A ponder hit has nothing to wait for.
    engine.pondering.searchDone = true;
    const bool answer = worker.HoldUntilStop();
    worker.mode = mode;
    if (answer)
        Out("bestmove 0000\n");
}

namespace {

// The result of a position without a legal move.
const char* NoMoveClaim(const Position& game)
{
    if (!game.InCheck())
        return "1/2-1/2 {Draw: stalemate}";
    return game.Side() == BLACK ? "1-0 {White mates}" : "0-1 {Black mates}";
}

// After the engine's own move: the claim a move of the opponent's into the same position gets, when
// the move ended the game (a material draw that stood before was claimed then).
void ClaimGameEnd(const Position& game, bool drawnBefore)
{
    MoveList legal;
    GenAllMoves(game, legal);
    if (legal.count == 0)
        OutF("%s\n", NoMoveClaim(game));
    else if (IsInsufficientMaterial(game) && !drawnBefore)
        Out("1/2-1/2 {Draw: material}\n");
}

}  // namespace

namespace {

// Whether m is a legal move of the position.
bool IsLegal(const Position& position, Move m)
{
    MoveList legal;
    GenAllMoves(position, legal);
    for (int i = 0; i < legal.count; i++)
        if (legal.Move(i) == m)
            return true;
    return false;
}

// The reply a look one ply ahead finds best for the side to move of the position: a mate, else the
// best evaluation after it; 0 when it has no move.
Move BestStaticReply(const Position& position, PawnTable& pawns)
{
    static Position copy;
    CopyPosition(copy, position);
    MoveList replies, answers;
    GenAllMoves(copy, replies);
    Move best = 0;
    int bestScore = -INFINITE_SCORE;
    for (int i = 0; i < replies.count; i++) {
        const Move m = replies.Move(i);
        copy.MakeMove(m);
        GenAllMoves(copy, answers);
        int score;
        if (answers.count == 0)
            score = copy.InCheck() ? MATE : 0;
        else
            score = -Evaluate(copy, pawns, -INFINITE_SCORE, INFINITE_SCORE);
        copy.UnmakeMove();
        if (score > bestScore) {
            best = m;
            bestScore = score;
        }
    }
    return best;
}

// The reply to ponder on in the position after the move played: the second move of the variation
// that chose it; where the variation ends with the move, the table's move for the position it
// reached, or else the reply a look one ply ahead finds.
Move ExpectedReply(SearchWorker& worker, Move played, const Position& after)
{
    const PvLine& pv = worker.bestPv;
    if (pv.count >= 2 && pv.moves[0] == played)
        return pv.moves[1];
    const Move stored = ProbeHashMove(worker.transTable, after).move;
    if (stored != 0 && IsLegal(after, stored))
        return stored;
    return BestStaticReply(after, worker.pawnTable);
}

// Prints the move the search chose and, outside UCI, plays it on the game and claims the end of the
// game it made; the move chosen.
Move PlayMove(SearchWorker& worker, Position& game, Move move, bool drawnBefore)
{
    char text[16];
    MoveToText(move, text);
    if (engine.uciOutput) {
        PrintPlayedLine(worker.FinishedReport(), move);
        OutF("\nbestmove %s", text);
        // The reply the engine expects, for the front end to ponder on.
        if (engine.ponder) {
            static Position after;
            CopyPosition(after, game);
            after.MakeMove(move);
            const Move reply = ExpectedReply(worker, move, after);
            if (reply != 0)
                OutF(" ponder %s", MoveToText(reply, text));
        }
        Out("\n");
    } else {
        Highlight(true);
        OutF("\nmove %s\n\n", text);
        Highlight(false);
    }
    // Under UCI the position is the front end's, the last "position" command's: the move is an
    // answer, not played here, and the front end judges the game itself. Console moves through a
    // pipe are still played (the output is UCI's, the protocol is not).
    if (engine.protocol != Protocol::Uci) {
        MakeGameMove(game, move);
        ClaimGameEnd(game, drawnBefore);
    }
    return move;
}

// The search of one move, from the book or by deepening; false when it ended without a move.
bool SearchMove(SearchWorker& worker, const SearchLimits& limits, int legalCount, Move& move)
{
    std::string bookText;
    const char* bookName = "";
    move = 0;
    // An infinite search is an analysis: the book has nothing to say to it, unless it is pondering,
    // which becomes a game move at the hit. Nor has it to a search of chosen moves.
    // The Polyglot book comes first.
    const bool gameMove = (!limits.infinite || engine.pondering.active) && limits.searchMoves == nullptr;
    if (gameMove && engine.polyglot.Usable()) {
        move = PolyglotProbe(engine.polyglot, worker.root, bookText);
        bookName = engine.polyglot.Path().c_str();
    }
    if (gameMove && move == 0 && engine.ownBook) {
        move = BookProbe(worker.root, bookText);
        bookName = "OwnBook";
    }
    if (move != 0) {
        // The book line stands for the thinking: none without "post", nor for the guessed move.
        if (!engine.pondering.active && engine.uciOutput)
            PrintUciBookMove(move, bookName, bookText);
        else if (!engine.pondering.active && engine.postThinking)
            PrintBookMoveLine(bookText);
    } else {
        DeepeningRules rules;
        rules.playing = true;
        // A forced reply under a clock needs no more than a legal answer; fixed limits keep theirs.
        rules.firstIterationOnly =
            legalCount == 1 && limits.clockBudget && limits.maxDepth == MAX_SEARCH_DEPTH && limits.nodeLimit == 0;
        // A playing level searches its nodes with the best few moves scored, and chooses among them.
        const bool level = engine.limitStrength && (!limits.infinite || engine.pondering.active);
        const Level strength = LevelFor(engine.elo);
        const int multiPv = worker.multiPv;
        // A level plays with the search its scale was measured with, whatever the search in use: the
        // classic one up to its reach, the modern one above it.
        const SearchStyle style = worker.Style();
        const SearchStyle levelStyle = strength.modern ? SearchStyle::Modern : SearchStyle::Classic;
        const bool restyled = level && levelStyle != style && worker.SetStyle(levelStyle);
        // A level without a spread plays its best move: it needs no other move's score.
        const int levelPv = strength.spread > 0 ? std::max(multiPv, LEVEL_CANDIDATES) : multiPv;
        if (level) {
            if (worker.limits.nodeLimit == 0 || worker.limits.nodeLimit > strength.nodes)
                worker.limits.nodeLimit = strength.nodes;
            worker.multiPv = levelPv;
            rules.keepRootMoves = true;
            rules.alone = true;
            if (engine.uciOutput && !engine.pondering.active) {
                const int shownElo = std::clamp(engine.elo, LEVEL_ELO_MIN, LEVEL_ELO_MAX);
                const long long shownNodes = worker.limits.nodeLimit;
                const char* searchName = worker.Style() == SearchStyle::Modern ? ", modern search" : "";
                if (strength.spread > 0)
                    OutF("info string UCI_Elo %d: %lld nodes, a choice of the best %d moves within %d cp%s\n", shownElo,
                        shownNodes, LEVEL_CANDIDATES, strength.spread, searchName);
                else
                    OutF("info string UCI_Elo %d: %lld nodes, the best move%s\n", shownElo, shownNodes, searchName);
            }
        }
        worker.Deepen(rules);
        if (restyled)
            worker.SetStyle(style);
        // A MultiPV set meanwhile stays.
        if (level && worker.multiPv == levelPv)
            worker.multiPv = multiPv;
        const StopKind stop = worker.StopRequest();
        if (stop == StopAbort || stop == StopQuit) {
            worker.mode = ModeNone;
            return false;
        }
        if (!worker.bestPv.Empty())
            move = worker.bestPv.moves[0];
        if (level && strength.spread > 0) {
            const Move chosen = ChooseLevelMove(worker.finishedRoot, ROOT_MOVES, strength.spread, LevelNoise);
            if (chosen != 0)
                move = chosen;
        }
    }
    engine.pondering.searchDone = true;
    if (!worker.Stopping() && !worker.HoldUntilStop()) {
        worker.mode = ModeNone;
        return false;
    }
    worker.mode = ModeNone;
    return true;
}

// xboard pondering: after the engine's move, the reply its variation expects is searched while the
// opponent thinks. The opponent's playing it makes that search the engine's own; anything else ends
// it. True when the pondering became a move that was played (played is then that move).
bool Ponder(SearchWorker& worker, Position& game, Move guess, Move& played)
{
    MoveList legal;
    GenAllMoves(game, legal);
    bool found = false;
    for (int i = 0; i < legal.count; i++)
        found |= legal.Move(i) == guess;
    if (!found || IsInsufficientMaterial(game))
        return false;
    Position after;
    CopyPosition(after, game);
    after.MakeMove(guess);
    MoveList replies;
    GenAllMoves(after, replies);
    if (replies.count == 0 || IsInsufficientMaterial(after))
        return false;

    SearchLimits limits = engine.clock;
    limits.SetInfinite();
    limits.infinite = true;
    engine.pondering = PonderState {true, guess, false, limits};
    worker.Begin(ModeThink, limits, after);
    Move move = 0;
    const bool searched = SearchMove(worker, limits, replies.count, move);
    const bool hit = !engine.pondering.active;
    engine.pondering.active = false;
    if (!searched || !hit)
        return false;
    played = PlayMove(worker, game, move, false);
    return true;
}

}  // namespace

void Think(SearchWorker& worker, Position& game, const SearchLimits& limits)
{
    MoveList legal;
    GenAllMoves(game, legal);
    if (legal.count == 0) {
        const char* claim = NoMoveClaim(game);
        // A UCI front end waits for a best move whatever the position: it gets the null move.
        if (!engine.uciOutput) {
            OutF("%s\n", claim);
            return;
        }
        OutF("info string %s\n", claim);
        AnswerNullMove(worker, limits);
        return;
    }
    const bool drawn = IsInsufficientMaterial(game);
    if (drawn)
        Out(engine.uciOutput ? "info string 1/2-1/2 {Draw: material}\n" : "1/2-1/2 {Draw: material}");

    worker.Begin(ModeThink, limits, game);
    ForgetShownLines();
    PrintSearchedPosition(worker.root);
    Move move = 0;
    const bool searched = SearchMove(worker, limits, legal.count, move);
    engine.pondering.active = false;
    if (!searched)
        return;
    Move played = PlayMove(worker, game, move, drawn);

    // Thinking on the opponent's time, move after move while the opponent plays the expected reply;
    // lines kept back during the search go first, in their order, and are not pondered past.
    while (engine.protocol == Protocol::Xboard && engine.ponder && !engine.forceMode && !engine.quitRequested &&
        engine.commandQueue.empty()) {
        const Move guess = ExpectedReply(worker, played, game);
        if (guess == 0 || !Ponder(worker, game, guess, played))
            return;
    }
}
