#pragma once
#include <cstdint>

#include "chess/position.h"

// The modern configuration's evaluation: every term a middle-game and an end-game weight, blended
// by the phase of the pieces left. It is linear in its weights: each term counts a feature of the
// position (White's count minus Black's) and adds count times weight. The weights are tuned on the
// engine's own games and live in modern_weights.cpp, which the tuner writes.

// A middle-game and an end-game value.
struct Score {
    int32_t mg;
    int32_t eg;
};

// The features, by group: each group is a run of weights in the weight vector.
enum ModernGroup : int {
    G_MATERIAL,  // pawn, knight, bishop, rook, queen
    G_PAWN_PST,  // by square, White's view (a8 first)
    G_KNIGHT_PST,
    G_BISHOP_PST,
    G_ROOK_PST,
    G_QUEEN_PST,
    G_KING_PST,
    G_KNIGHT_MOBILITY,  // by safe squares reached
    G_BISHOP_MOBILITY,
    G_ROOK_MOBILITY,
    G_QUEEN_MOBILITY,
    G_PASSED,  // by relative rank (0 = first)
    G_PASSED_BLOCKED,  // the square in front is occupied
    G_PASSED_FREE,  // the square in front is empty and no enemy piece attacks it
    G_PASSED_OWN_KING,  // per step from the own king to the square in front, by rank
    G_PASSED_ENEMY_KING,  // the same for the enemy king
    G_ISOLATED,
    G_DOUBLED,
    G_BACKWARD,
    G_SUPPORTED,  // defended by a pawn, by rank
    G_PHALANX,  // a pawn beside it, by rank
    G_THREAT_BY_PAWN,  // enemy pieces a pawn attacks
    G_THREAT_MINOR_ON_MAJOR,  // enemy rooks and queens a knight or bishop attacks
    G_THREAT_ROOK_ON_QUEEN,
    G_HANGING,  // enemy pieces attacked and not defended
    G_KING_ATTACK,  // squares of the enemy king's zone attacked, by piece (N, B, R, Q), two attackers or more
    G_KING_ATTACKERS,  // by the number of pieces attacking the enemy king's zone (7 for 7 or more)
    G_SAFE_CHECK,  // squares a piece (N, B, R, Q) could check from unopposed
    G_SHIELD,  // per file around the king: the rank of the nearest own pawn in front (0 = none)
    G_STORM,  // the same for the nearest enemy pawn
    G_BISHOP_PAIR,
    G_OUTPOST,  // a knight or bishop defended by a pawn where no enemy pawn can attack it
    G_MINOR_BEHIND_PAWN,  // a knight or bishop with a pawn right in front
    G_BISHOP_PAWNS,  // own pawns on the bishop's colour, per bishop
    G_ROOK_OPEN_FILE,
    G_ROOK_SEMI_OPEN_FILE,
    G_TEMPO,
    MODERN_GROUP_COUNT
};

struct ModernGroupInfo {
    const char* name;
    int size;
};

constexpr ModernGroupInfo MODERN_GROUPS[MODERN_GROUP_COUNT] = {
    {"material", 5},
    {"pawn square", 64},
    {"knight square", 64},
    {"bishop square", 64},
    {"rook square", 64},
    {"queen square", 64},
    {"king square", 64},
    {"knight mobility", 9},
    {"bishop mobility", 14},
    {"rook mobility", 15},
    {"queen mobility", 28},
    {"passed pawn", 8},
    {"passed pawn blocked", 8},
    {"passed pawn free", 8},
    {"passed pawn own king distance", 8},
    {"passed pawn enemy king distance", 8},
    {"isolated pawn", 1},
    {"doubled pawn", 1},
    {"backward pawn", 1},
    {"supported pawn", 8},
    {"phalanx pawn", 8},
    {"threat by pawn", 1},
    {"threat by minor on major", 1},
    {"threat by rook on queen", 1},
    {"hanging piece", 1},
    {"king attack", 4},
    {"king attackers", 8},
    {"safe check", 4},
    {"king shield", 8},
    {"king storm", 8},
    {"bishop pair", 1},
    {"outpost", 2},
    {"minor behind pawn", 1},
    {"bishop pawns", 1},
    {"rook on open file", 1},
    {"rook on semi-open file", 1},
    {"tempo", 1},
};

constexpr int ModernGroupOffset(int group)
{
    int offset = 0;
    for (int g = 0; g < group; g++)
        offset += MODERN_GROUPS[g].size;
    return offset;
}

constexpr int MODERN_WEIGHT_COUNT = ModernGroupOffset(MODERN_GROUP_COUNT);

// The phase runs from 24 (every piece on the board) down to 0 (kings and pawns).
constexpr int MODERN_PHASE_MAX = 24;

// The weights the engine plays with (modern_weights.cpp).
extern const Score ModernWeights[MODERN_WEIGHT_COUNT];

// The pawns' own terms (structure and passed pawns by rank) by pawn key, and the passed pawns.
struct ModernPawnEntry {
    uint32_t key;
    int32_t mg;
    int32_t eg;
    Bitboard passed;
};

// A search thread's own table of pawn entries; about 384 kB, so the owner puts it on the heap. Two
// pawn structures with the same 32-bit key share an entry.
struct ModernPawnTable {
    static constexpr uint32_t SIZE = 1 << 14;
    ModernPawnEntry entries[SIZE];

    ModernPawnTable();
    // Empties every slot, as a fresh table is.
    void Clear();
};

// Static value in centipawns from the side to move's point of view. Both give the same value; the
// second keeps the pawns' own terms in the table.
int EvaluateModern(const Position& pos);
int EvaluateModern(const Position& pos, ModernPawnTable& table);

// The evaluation as its linear form: each feature's count (White's minus Black's) and the phase.
// A drawn position (bare kings, a lone minor against a bare king) is 0 whatever the weights; a side
// with a lone minor and no pawns cannot be ahead.
struct ModernTrace {
    int16_t count[MODERN_WEIGHT_COUNT];
    int phase;
    bool drawn;
    bool whiteCannotWin;
    bool blackCannotWin;
};
void TraceModern(const Position& pos, ModernTrace& trace);
// What EvaluateModern gives for the traced position with these weights, from White's view.
int EvaluateTrace(const ModernTrace& trace, const Score* weights);
