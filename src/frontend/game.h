#pragma once
#include "book/polyglot.h"
#include "chess/position.h"
#include "eval/pawns.h"
#include "search/level.h"
#include "search/search.h"
#include "search/threads.h"

// The one game position; commands and the engine's own moves change it.
extern Position gamePosition;
// 1: moves entered are made but not answered.
extern int forceMode;
// False after a position the engine cannot play on was set up ("setboard", "position fen"): no
// search and no moves until "new" or a playable position.
extern bool gamePlayable;

// What the front end keeps for the whole run and hands to its searches.
struct Engine {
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

// Switches Chess960 on or off; a game position without moves is set up again for the new rules.
void SetChess960(bool on);

// Empties the hash tables, as a freshly started engine has them: UCI's "ucinewgame" and "Clear Hash".
void ClearTables();

// The search object of the front end's searches: the engine's tables, the front end's hooks.
SearchWorker& Worker();

// The front end's searches on this many threads (UCI "Threads", xboard "cores", "-threads"), between
// searches only; a number out of range is refused with a line.
void SetThreads(int32_t count);

// The search of the front end's searches and of its helpers (UCI and xboard "Search", "-search",
// "search"), between searches only. A change empties the hash tables, so that each search style
// starts as a fresh engine of that style would.
void SetSearchStyle(SearchStyle style);

// Answers a request to search or move on an unplayable game position; true when it did. A UCI
// front end gets "bestmove 0000", after "go infinite" once it sends "stop".
bool RefuseUnplayable(const SearchLimits& limits);

// Searches the game position for its side to move within the limits, prints the thinking and plays
// the move; a book move when the book has one.
void Think(SearchWorker& worker, Position& game, const SearchLimits& limits);
// UCI's answer where there is no move to play: "bestmove 0000", after "go infinite" only once the
// front end asks for it.
void AnswerNullMove(SearchWorker& worker, const SearchLimits& limits);
