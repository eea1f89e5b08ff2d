#pragma once
#include <deque>
#include <string>

#include "book/polyglot.h"
#include "chess/position.h"
#include "eval/pawns.h"
#include "search/level.h"
#include "search/search.h"
#include "search/threads.h"

// The legal move of the game position a line of input names, or 0: at the console the line must be
// exactly a move's text (blanks after it aside); the protocols' lines need only begin with one.
Move LineToMove(const char* line);

// The language the front end speaks: the console's until "uci" or "xboard" (or a "position"
// command, which only UCI sends).
enum class Protocol { Console, Xboard, Uci };

// Lines set aside during a search, executed by the command loop before it reads input again.
using CommandQueue = std::deque<std::string>;

// Thinking on the opponent's time.
struct PonderState {
    // A ponder search runs: the moves are the opponent's to make.
    bool active = false;
    // xboard: the reply the engine expects and searches after; 0 for UCI's "go ponder", where the
    // front end has made it.
    Move guess = 0;
    // The search has ended by itself and waits for the hit or "stop".
    bool searchDone = false;
    // UCI: the limits of the "go ponder" line, in force from "ponderhit".
    SearchLimits hitLimits;
};

// What the front end keeps for the whole run: the game, the protocol's state, and what it hands to
// its searches.
struct Engine {
    // The one game position; commands and the engine's own moves change it.
    Position game;
    // Moves entered are made but not answered.
    bool forceMode = false;
    // False after UCI's "position fen" with a FEN the engine refused (the front end's position is not
    // the game position) and after a mirror test that left an unplayable image: no search and no moves
    // until "new" or a position the engine takes.
    bool gamePlayable = true;
    Protocol protocol = Protocol::Console;
    // Lines in UCI's form ("bestmove", "info string ..."): from the start when standard input is a
    // pipe, and from "uci" on; "xboard" ends it. The protocol itself is chosen by "uci" and "xboard".
    bool uciOutput = false;
    // xboard's "post" and "nopost": the thinking lines of the engine's own searches outside UCI. On at
    // the console; "xboard" turns it off until "post" or a "protover" of 2 or more.
    bool postThinking = true;
    // The "protover" an xboard front end sent: 1 after "xboard" alone, 0 at the console. From 2 on,
    // the thinking line gives mates as 100000 + N moves, and being mated as -100000 - N.
    int protocolVersion = 0;
    // Lines kept back during a search, carried out in their order after it.
    CommandQueue commandQueue;
    // Set by "quit", at rest or during a search: the command loop ends and the program with it.
    bool quitRequested = false;
    // The ponder search under way, if any.
    PonderState pondering;

    TransTable transTable;
    PawnTable pawnTable;
    // The settings of the time commands ("time", "level", "st", "sd" and the clock words of "go"):
    // every search starts from a copy of them.
    SearchLimits clock;
    // "st" is in force: clock readings do not change the limits.
    bool fixedTimeMode = false;
    // "BookFile": asked before the own book while it is usable.
    PolyglotBook polyglot;
    // "OwnBook": the book of book.bin or book.txt is asked.
    bool ownBook = true;
    // "UCI_LimitStrength" and "UCI_Elo": the engine's own moves are played at that level.
    bool limitStrength = false;
    int elo = LEVEL_ELO_DEFAULT;
    // Thinking on the opponent's time: UCI "Ponder", xboard "hard" and "easy".
    bool ponder = false;
    // The Syzygy tables, for every search.
    Tablebases tablebases;
    // Chess960: UCI "UCI_Chess960", xboard "variant fischerandom". Positions are set up for it, and
    // UCI writes castling as the king taking its rook.
    bool chess960 = false;
    // The helpers of the front end's searches; declared last, so they are ended first at exit.
    SearchThreads threads;
};
extern Engine engine;

// Switches the output between UCI's form and the console's and xboard's; the lines of the layers
// below the front end follow it (their prefix, and whether notes for a person are printed).
void SetUciOutput(bool on);

// Switches Chess960 on or off; a game position without moves is set up again for the new rules.
void SetChess960(bool on);

// Empties the hash tables, as a freshly started engine has them: UCI's "ucinewgame" and "Clear Hash".
void ClearTables();

// The search object of the front end's searches: the engine's tables, the front end's hooks.
SearchWorker& Worker();

// The front end's searches on this many threads (UCI "Threads", xboard "cores", "-threads"), between
// searches only; a number out of range is refused with a line.
void SetThreads(int32_t count);

// Answers a request to search or move on an unplayable game position; true when it did. A UCI
// front end gets "bestmove 0000", after "go infinite" once it sends "stop".
bool RefuseUnplayable(const SearchLimits& limits);

// Searches the game position for its side to move within the limits, prints the thinking and plays
// the move; a book move when the book has one.
void Think(SearchWorker& worker, Position& game, const SearchLimits& limits);
// UCI's answer where there is no move to play: "bestmove 0000", after "go infinite" only once the
// front end asks for it.
void AnswerNullMove(SearchWorker& worker, const SearchLimits& limits);
