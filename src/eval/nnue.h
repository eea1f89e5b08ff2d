#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "chess/position.h"

// The modern configuration's evaluation network. Each side sees the board as 768 inputs, one for a
// piece of a colour and type on a square, from its own side (Black's view is the board flipped, its
// own pieces first). One layer of H neurons over them, the accumulator, is kept for both views with
// the same weights; the two accumulators, the side to move's first, go through SCReLU (clamped to
// 0..QA and squared) into one output in centipawns. All of it is integer arithmetic, and every path
// through it (portable, SSE4.1, AVX2) gives the same numbers.

constexpr int NNUE_INPUTS = 768;
// At most 512: the output's sum of 2H terms of at most 127 * 127 * 127 each then fits 32 bits.
constexpr int NNUE_MAX_HIDDEN = 512;
// The hidden size is a multiple of this: a row of weights is whole 64-byte lines.
constexpr int NNUE_HIDDEN_STEP = 32;
constexpr int NNUE_QA = 127;
constexpr int NNUE_QB = 64;
constexpr int NNUE_SCALE = 400;

// The file: "QNN1", five little-endian u32 (H, QA, QB, SCALE, 0), then little-endian int16 feature
// weights W[768][H], biases[H], output weights O[2H] (the side to move's half first), and the
// int32 output bias.
constexpr size_t NNUE_HEADER_BYTES = 24;
constexpr size_t NetworkFileSize(int hidden)
{
    return NNUE_HEADER_BYTES + 2 * size_t(NNUE_INPUTS) * size_t(hidden) + 6 * size_t(hidden) + 4;
}

// About 1.5 MB whatever its hidden size: whoever holds one keeps it on the heap or in static storage.
struct Network {
    int hidden = 0;
    // A row of H a feature.
    alignas(64) int16_t weights[NNUE_INPUTS * NNUE_MAX_HIDDEN];
    alignas(64) int16_t bias[NNUE_MAX_HIDDEN];
    alignas(64) int16_t output[2 * NNUE_MAX_HIDDEN];
    int32_t outputBias = 0;
};

// Checks the header of a network file of the given length, and gives its hidden size; false, with
// why ("has hidden size 100, not a multiple of 32 from 32 to 512"), when it is no network this
// engine reads.
bool CheckNetworkHeader(const unsigned char* header, size_t fileSize, int& hidden, std::string& why);
// Reads a whole file's bytes into net; false, with why and net unchanged, when they are no network.
bool ReadNetwork(const unsigned char* data, size_t size, Network& net, std::string& why);

// The network compiled into the program, and the name of the file it was made from.
const Network& EmbeddedNetwork();
const char* EmbeddedNetworkName();

// The network the modern evaluation plays with: the embedded one unless a file replaced it.
const Network& ActiveNetwork();
// Plays with the network of the file at path from the next search on; an empty path or
// "<default>" is the embedded network. False, with why and the network unchanged, when the file
// cannot be read or is no network.
bool UseNetworkFile(const std::string& path, std::string& why);

// The input of a piece (its code) on a square, seen from one side.
inline int NnueFeature(int perspective, int piece, int square)
{
    return (Colour(piece) == perspective ? 0 : 384) + 64 * (Type(piece) / 2 - 1) + (square ^ (56 * perspective));
}

// The hidden layer of one position for both sides: White's view, then Black's.
struct alignas(64) Accumulator {
    int16_t values[2][NNUE_MAX_HIDDEN];
};

// What a move does to the board: the pieces lifted and the pieces put down, each a code and a square.
struct BoardChange {
    int lifted = 0;
    int placed = 0;
    uint8_t liftedPiece[2];
    uint8_t liftedSquare[2];
    uint8_t placedPiece[2];
    uint8_t placedSquare[2];
};
// The change of m on pos, before m is made.
BoardChange ChangeOf(const Position& pos, Move m);

void RefreshAccumulator(const Network& net, const Position& pos, Accumulator& acc);
// to = from with the change made.
void UpdateAccumulator(const Network& net, const Accumulator& from, const BoardChange& change, Accumulator& to);
// The network's value of the position the accumulator holds, in centipawns from side's point of view.
int NetworkOutput(const Network& net, const Accumulator& acc, int side);
// The value of one position from scratch, side to move's point of view.
int EvaluateNetwork(const Network& net, const Position& pos);

// The accumulators along a line of play, one a ply: each is its parent's with the change of the move
// between them, worked out only when its position is evaluated; a position a long way above the
// last one worked out is refreshed from the board instead, where that costs less.
class AccumulatorStack {
public:
    static constexpr int SIZE = 128;

    // The line starts at a position (the one the next Current is asked for, unless moves follow).
    void Reset(const Network& network);
    // Before pos.MakeMove(m) and pos.MakeNullMove(); Pop after the move is taken back.
    void Push(const Position& pos, Move m);
    void PushNull();
    void Pop() { top--; }
    // The accumulator of pos, the position the line has reached.
    const Accumulator& Current(const Position& pos);
    // Its value, side to move's point of view.
    int Evaluate(const Position& pos) { return NetworkOutput(*net, Current(pos), pos.Side()); }
    const Network& Net() const { return *net; }

private:
    struct Entry {
        Accumulator acc;
        BoardChange change;
        bool computed;
    };

    const Network* net = nullptr;
    int top = 0;
    Entry entries[SIZE];
};

// The arithmetic's instruction sets. The processor's best is chosen at start-up; the others stay
// for the tests and benchmarks that compare them.
enum class NnueSimd { Portable, Sse41, Avx2 };
NnueSimd BestNnueSimd();
NnueSimd NnueSimdInUse();
// One the processor lacks is not chosen: its best is.
void UseNnueSimd(NnueSimd simd);
const char* NnueSimdName(NnueSimd simd);
