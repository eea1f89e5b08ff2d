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
    char line[LINE_SIZE];
    for (;;) {
        if (!commandQueue.empty()) {
            const std::string& front = commandQueue.front();
            size_t length = front.size() < LINE_SIZE - 1 ? front.size() : LINE_SIZE - 1;
            memcpy(line, front.data(), length);
            line[length] = '\0';
            commandQueue.pop_front();
        } else {
            if (!uciMode && !xboardMode)
                OutF("%s(%d): ", gamePosition.Side() == WHITE ? "White" : "Black", gamePosition.Ply() / 2 + 1);
            // The front end has closed the pipe: nothing more can come, so stop as for "quit".
            if (ReadInputLine(line) == nullptr)
                return;
        }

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
