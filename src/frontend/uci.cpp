// The UCI protocol's commands; "go" is xboard's and the console's too, without words.
#include <cstring>
#include <string>

#include "chess/movetext.h"
#include "frontend/game.h"
#include "frontend/handlers.h"
#include "frontend/options.h"
#include "frontend/polling.h"
#include "frontend/startup.h"
#include "io/output.h"
#include "io/text.h"
#include "search/search.h"

namespace {

// The words of "go" that end a list of moves.
bool IsGoWord(const char* w)
{
    for (const char* word : {"wtime", "btime", "winc", "binc", "movestogo", "depth", "nodes", "mate", "movetime",
             "infinite", "ponder", "searchmoves"})
        if (strcmp(w, word) == 0)
            return true;
    return false;
}

// "searchmoves m1 m2 ...": the legal moves of the list, from word first up to the next word of "go";
// each other entry is skipped with a line. The index of the word after the list.
int ReadSearchMoves(const Words& words, int first, MoveList& moves)
{
    int i = first;
    for (; i < words.Count() && !IsGoWord(words[i]); i++) {
        const Move m = engine.gamePlayable ? TextToMove(words[i], engine.game) : 0;
        if (m == 0) {
            OutF("info string searchmoves: %s is not a legal move, skipped\n", words[i]);
            continue;
        }
        bool listed = false;
        for (int j = 0; j < moves.count; j++)
            listed |= moves.Move(j) == m;
        if (!listed)
            moves.Add(m);
    }
    return i;
}

// The list stops at a word that is not a legal move; the position reached is kept.
void PlayMoveList(Words& words, int first)
{
    for (int i = first; i < words.Count(); i++) {
        const Move m = TextToMove(words[i], engine.game);
        if (m == 0) {
            OutF("info string illegal move in position: %s\n", words[i]);
            return;
        }
        MakeGameMove(engine.game, m);
    }
}

}  // namespace

namespace uci {

// UCI "go": clock words for the side to move, increments, and the fixed limits movetime, depth and
// nodes; xboard's "go" has no words and keeps the limits set by its time commands.
void Go(char* line)
{
    Words words(line);
    const bool white = engine.game.Side() == WHITE;
    const char* clockWord = white ? "wtime" : "btime";
    const char* incWord = white ? "winc" : "binc";
    // The words that count, as the reading below takes them: each with its value, none after
    // "infinite".
    bool hasClock = false, hasInc = false;
    for (int i = 1; i < words.Count() && strcmp(words[i], "infinite") != 0; i++) {
        if (words[i + 1] == nullptr)
            break;
        const bool clock = strcmp(words[i], clockWord) == 0, inc = strcmp(words[i], incWord) == 0;
        hasClock |= clock;
        hasInc |= inc;
        if (clock || inc || strcmp(words[i], "movetime") == 0 || strcmp(words[i], "depth") == 0 ||
            strcmp(words[i], "nodes") == 0)
            i++;
    }
    // No increment carried over from an earlier game.
    SearchLimits& clock = engine.clock;
    if (hasClock && !hasInc)
        clock.time.increment = 0;

    // A limit word with its value sets that limit for this search, a value below its least clamped to it.
    MoveList searchMoves;
    int64_t moveTime = 0, depth = 0, nodeCount = 0, clockLeft = 0;
    bool infinite = false, hasMoveTime = false, hasDepth = false, hasNodes = false, ponderWord = false;
    for (int i = 1; i < words.Count(); i++) {
        const char* w = words[i];
        const char* value = words[i + 1];
        if (strcmp(w, "infinite") == 0) {
            infinite = true;
            break;
        }
        if (strcmp(w, "ponder") == 0) {
            ponderWord = true;
            continue;
        }
        if (strcmp(w, "searchmoves") == 0) {
            i = ReadSearchMoves(words, i + 1, searchMoves) - 1;
            continue;
        }
        if (value == nullptr)
            continue;
        if (strcmp(w, clockWord) == 0) {
            clockLeft = WordToInt64(value);
            clock.SetTimeBudget(clockLeft);
            i++;
        } else if (strcmp(w, incWord) == 0) {
            clock.SetIncrement(WordToInt64(value));
            i++;
        } else if (strcmp(w, "movetime") == 0) {
            moveTime = WordToInt64(value);
            hasMoveTime = true;
            i++;
        } else if (strcmp(w, "depth") == 0) {
            depth = WordToInt64(value);
            hasDepth = true;
            i++;
        } else if (strcmp(w, "nodes") == 0) {
            nodeCount = WordToInt64(value);
            hasNodes = true;
            i++;
        }
    }
    // An empty clock has only the increment to spend: the one this line gives, also when it comes
    // after the clock word.
    if (hasClock && clockLeft <= 0)
        clock.SetIncrementBudget();
    // Limits for this search only: the settings of the time commands stay for the next one.
    SearchLimits limits = clock;
    if (infinite)
        limits.SetInfinite();
    else if (hasMoveTime)
        limits.SetFixedTime(moveTime < 0 ? 0 : moveTime);
    else if ((hasDepth || hasNodes) && !hasClock)
        limits.SetFixedTime(INT32_MAX);  // a depth or node count alone is the only limit
    if (hasDepth)
        limits.maxDepth = ClampDepth(depth);
    if (hasNodes)
        limits.nodeLimit = nodeCount < 1 ? 1 : nodeCount;
    if (searchMoves.count > 0)
        limits.searchMoves = &searchMoves;
    limits.infinite = infinite;
    engine.forceMode = false;
    // Pondering searches without a limit until "ponderhit" puts these limits in force, or "stop".
    if (ponderWord && !infinite) {
        engine.pondering = PonderState {true, 0, false, limits};
        limits.SetInfinite();
        limits.infinite = true;
    }
    if (!RefuseUnplayable(limits))
        Think(Worker(), engine.game, limits);
    engine.pondering.active = false;
}

void IsReady(char*) { Out("readyok\n"); }

void PositionCommand(char* line)
{
    // Only UCI sends "position": from here on the front end keeps the game, and the engine's moves
    // are answers, not played on its board.
    if (engine.protocol == Protocol::Console)
        engine.protocol = Protocol::Uci;
    Words words(line);
    if (words[1] == nullptr)
        return;
    if (strcmp(words[1], "startpos") == 0) {
        engine.game.SetFEN(START_FEN, engine.chess960);
        engine.gamePlayable = true;
        PlayMoveList(words, 3);
    } else if (strcmp(words[1], "fen") == 0) {
        // The FEN is the text between "fen" and "moves".
        const char* fen = strstr(line, "fen") + 3;
        const char* moves = strstr(fen, "moves");
        std::string text(fen, moves != nullptr ? size_t(moves - fen) : strlen(fen));
        if (text.find_first_not_of(' ') == std::string::npos)
            return;
        // A refused FEN leaves the game position, but the front end's next "go" is for its own
        // position: that search gets the null move.
        engine.gamePlayable = SetPlayableFEN(engine.game, text.c_str(), engine.chess960);
        if (!engine.gamePlayable) {
            Out("info string Illegal position\n");
            return;
        }
        if (moves == nullptr)
            return;
        int first = 2;
        while (first < words.Count() && strcmp(words[first], "moves") != 0)
            first++;
        PlayMoveList(words, first + 1);
    }
}

// The third word names the option, the fifth is its value; a line without a value changes nothing.
void SetOption(char* line) { UciSetOption(line); }

void Uci(char*)
{
    engine.protocol = Protocol::Uci;
    SetUciOutput(true);
    Out("id name ");
    Out(ENGINE_NAME);
    Out("\n");
    OutF("id author %s\n", ENGINE_AUTHOR);
    PrintUciOptions();
    Out("uciok\n");
}

void UciNewGame(char*) { ClearTables(); }

}  // namespace uci
