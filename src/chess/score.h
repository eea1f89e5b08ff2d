#pragma once

// Scores in centipawns from the side to move's view. A mate is MATE less the plies to it, being
// mated the negative; the scores past MATE_SCORE_LIMIT (fifty plies from MATE) are mates.
constexpr int MATE = 32767;
constexpr int MATE_SCORE_LIMIT = 32717;

// The score of mating, or of being mated, this many plies from the root.
constexpr int MateIn(int ply) { return MATE - ply; }
constexpr int MatedIn(int ply) { return ply - MATE; }
constexpr bool IsMateScore(int score) { return score > MATE_SCORE_LIMIT || score < -MATE_SCORE_LIMIT; }
// The moves to the mate of a mate score, counted for the side to move (mating or mated).
constexpr int MovesToMate(int score) { return score > 0 ? (MATE - score) / 2 + 1 : (score + MATE) / 2; }
