#include <cstring>
#include <string>

#include "chess/movetext.h"
#include "frontend/commands.h"
#include "frontend/game.h"
#include "io/input.h"
#include "io/output.h"
#include "search/search.h"

void SetUciOutput(bool on)
{
    engine.uciOutput = on;
    SetInfoPrefix(on ? "info string " : "");
    // A front end speaking UCI wants no lines it does not know.
    SetNotesShown(!on);
}

void SetChess960(bool on)
{
    engine.chess960 = on;
    // A game under way keeps the rules it started with.
    if (engine.game.UndoCount() == 0 && engine.game.Chess960() != on) {
        char fen[128];
        engine.game.SetFEN(engine.game.FEN(fen), on);
    }
}

bool RefuseUnplayable(const SearchLimits& limits)
{
    if (engine.gamePlayable)
        return false;
    // A UCI front end waits for a best move whatever happens: it gets the null move.
    if (!engine.uciOutput) {
        Out("tellusererror Illegal position\n");
        return true;
    }
    Out("info string Illegal position\n");
    AnswerNullMove(Worker(), limits);
    return true;
}

Move LineToMove(const char* line)
{
    if (engine.uciOutput || engine.protocol == Protocol::Xboard)
        return TextToMove(line, engine.game);
    // Blanks typed after the move are not seen.
    std::string text(line);
    text.erase(text.find_last_not_of(' ') + 1);
    return ExactTextToMove(text.c_str(), engine.game);
}

namespace {

void IllegalMove(const char* line) { OutF("Illegal move: %.*s\n", int(strcspn(line, " ")), line); }

// A person's line that starts like a move but is none: the whole line is named, as no part of it was
// played.
void IllegalLine(const char* line)
{
    const std::string text(line);
    OutF("Illegal move: %s\n", text.substr(0, text.find_last_not_of(' ') + 1).c_str());
}

}  // namespace

void CommandLoop()
{
    std::string text;
    // A "quit" read during a search ends the loop once the search has returned.
    while (!engine.quitRequested) {
        if (!engine.commandQueue.empty()) {
            text = std::move(engine.commandQueue.front());
            engine.commandQueue.pop_front();
        } else {
            if (!engine.uciOutput && engine.protocol != Protocol::Xboard)
                OutF("%s(%d): ", engine.game.Side() == WHITE ? "White" : "Black", engine.game.Ply() / 2 + 1);
            const ReadResult r = ReadInputLine(text);
            // The front end has closed the pipe: nothing more can come, so stop as for "quit".
            if (r == InputEnded)
                return;
            if (r == LineDropped)
                continue;
        }
        char* line = text.data();

        // Tested before anything else, queued lines included: the program ends without a word.
        if (strstr(line, "moves") != nullptr && strstr(line, "...") != nullptr)
            return;

        // Nothing is generated on a position the engine cannot play on.
        if (!engine.gamePlayable && LooksLikeMove(line)) {
            IllegalMove(line);
            continue;
        }
        if (Move m = engine.gamePlayable ? LineToMove(line) : 0) {
            MakeGameMove(engine.game, m);
            if (!engine.forceMode)
                Think(Worker(), engine.game, engine.clock);
            continue;
        }
        // xboard waits for this answer to a move it sent; in Chess960 it sends castling as O-O.
        if (engine.protocol == Protocol::Xboard && (LooksLikeMove(line) || LooksLikeCastling(line))) {
            IllegalMove(line);
            continue;
        }
        // A person at the console learns that the move was read, and refused: a line shaped like a
        // move, or one that only begins with a move's text (e2e4e5, Nc3 Nf3).
        if (!engine.uciOutput && engine.protocol != Protocol::Xboard && FindCommand(line) == nullptr &&
            (LooksLikeMoveText(line) || (engine.gamePlayable && TextToMove(line, engine.game) != 0))) {
            IllegalLine(line);
            continue;
        }

        if (!RunCommand(line))
            return;
    }
}
