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

// The words of a "go" line for the side to move. A limit word takes the next word as its value
// (a value below its least is clamped to it later); nothing after "infinite" counts, and the other
// side's words are passed over, their values read as words of their own (as is "movestogo"'s).
GoRequest ReadGo(const Words& words)
{
    GoRequest go;
    const bool white = engine.game.Side() == WHITE;
    const char* clockWord = white ? "wtime" : "btime";
    const char* incWord = white ? "winc" : "binc";
    for (int i = 1; i < words.Count(); i++) {
        const char* w = words[i];
        const char* value = words[i + 1];
        if (strcmp(w, "infinite") == 0) {
            go.infinite = true;
            break;
        }
        if (strcmp(w, "ponder") == 0) {
            go.ponder = true;
            continue;
        }
        if (strcmp(w, "searchmoves") == 0) {
            i = ReadSearchMoves(words, i + 1, go.searchMoves) - 1;
            continue;
        }
        if (value == nullptr)
            continue;
        if (strcmp(w, clockWord) == 0) {
            go.time = WordToInt64(value);
            go.hasTime = true;
            go.incrementBeforeTime = go.increment;
            go.hasIncrementBeforeTime = go.hasIncrement;
            i++;
        } else if (strcmp(w, incWord) == 0) {
            go.increment = WordToInt64(value);
            go.hasIncrement = true;
            i++;
        } else if (strcmp(w, "movestogo") == 0) {
            go.movesToGo = WordToInt64(value);
            go.hasMovesToGo = true;
        } else if (strcmp(w, "movetime") == 0) {
            go.moveTime = WordToInt64(value);
            go.hasMoveTime = true;
            i++;
        } else if (strcmp(w, "depth") == 0) {
            go.depth = WordToInt64(value);
            go.hasDepth = true;
            i++;
        } else if (strcmp(w, "nodes") == 0) {
            go.nodes = WordToInt64(value);
            go.hasNodes = true;
            i++;
        }
    }
    return go;
}

}  // namespace

namespace uci {

// UCI "go": clock words for the side to move, increments, and the fixed limits movetime, depth and
// nodes; xboard's "go" has no words and keeps the limits set by its time commands.
void Go(char* line)
{
    const GoRequest go = ReadGo(Words(line));
    const GoPlan plan = PlanGo(engine.clock, go);
    engine.forceMode = false;
    if (plan.ponder)
        engine.pondering = PonderState {true, 0, false, plan.hitLimits};
    if (!RefuseUnplayable(plan.limits))
        Think(Worker(), engine.game, plan.limits);
    engine.pondering.active = false;
}

void IsReady(char*) { Out("readyok\n"); }

void PositionCommand(char* line)
{
    // Only a UCI front end sends "position" through a pipe: from here on it keeps the game, and the
    // engine's moves are answers, not played on its board. A person at the console keeps playing.
    if (engine.protocol == Protocol::Console && engine.uciOutput)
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
