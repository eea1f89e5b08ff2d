#include <cstdlib>
#include <cstring>

#include "chess/movetext.h"
#include "frontend/commands.h"
#include "frontend/game.h"
#include "search/search.h"

Position gamePosition;
int forceMode = 0;
CommandQueue commandQueue;

void CommandLoop()
{
    std::string text;
    for (;;) {
        if (!commandQueue.empty()) {
            text = std::move(commandQueue.front());
            commandQueue.pop_front();
        } else {
            if (!uciMode && !xboardMode)
                OutF("%s(%d): ", gamePosition.Side() == WHITE ? "White" : "Black", gamePosition.Ply() / 2 + 1);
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
            exit(0);

        if (Move m = TextToMove(line, gamePosition)) {
            MakeGameMove(gamePosition, m);
            if (forceMode == 0)
                Think(gamePosition);
            continue;
        }

        if (!RunCommand(line))
            return;
    }
}
