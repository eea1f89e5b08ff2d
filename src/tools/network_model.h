#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "chess/random.h"
#include "tools/trainingdata.h"

// The evaluation network as its trainer holds it: 768 piece-square inputs seen from each side, one
// hidden layer of H neurons whose weights both sides share, SCReLU, one output. The trainer fits a
// float model and writes it rounded to the integers the engine evaluates with; both are here, with
// the network file, so that the trainer measures the network it writes.
//
//   float:   out = sum_i screlu(a_own[i]) o[i] + sum_i screlu(a_other[i]) o[H + i] + ob,
//            screlu(x) = clamp(x, 0, 1)^2, a = b + sum of the active inputs' rows, eval = out * SCALE
//   integer: acc = bias + rows (int16), v = clamp(acc, 0, QA),
//            eval = (sum v^2 * O / QA + outBias) * SCALE / (QA * QB)
namespace trainer {

constexpr int INPUTS = 768;
constexpr int QA = 127;
constexpr int QB = 64;
constexpr int SCALE = 400;
constexpr int HIDDEN_STEP = 32;
constexpr int MAX_HIDDEN = 1024;
// Float weights are held within this, so that rounded they fit the integer arithmetic.
constexpr float WEIGHT_LIMIT = 1.98f;
constexpr int MAX_PIECES = 32;

// The input of a piece (a piece code) on a square, seen from White's (0) or Black's (1) side: the
// viewer's own pieces first, and the board turned for Black so that each side plays up the board.
inline int FeatureIndex(int perspective, int piece, int square)
{
    const int colour = piece & 1;
    const int type = (piece >> 1) - 1;
    return (colour == perspective ? 0 : 384) + 64 * type + (perspective == 0 ? square : square ^ 56);
}

// A position's active inputs, from the side to move's view and from the other side's.
struct Features {
    int count = 0;
    uint16_t own[MAX_PIECES];
    uint16_t other[MAX_PIECES];
};

// False for a record that holds a code of no piece or a side to move or result out of range.
bool RecordIsValid(const TrainingRecord& record);
void RecordFeatures(const TrainingRecord& record, Features& features);
// What the network is fitted to, for the side to move: lambda * result + (1 - lambda) *
// sigmoid(score / SCALE), the result 1, 0.5 or 0.
float RecordTarget(const TrainingRecord& record, float lambda);

inline float Sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

// The float model, its parameters in one array (so that the optimiser sees one vector):
// the inputs' rows [768][H], the hidden biases [H], the output weights [2H] (the side to move's half
// first), the output bias.
struct FloatNet {
    int hidden = 0;
    std::vector<float> params;

    float* W() { return params.data(); }
    float* B() { return params.data() + size_t(INPUTS) * size_t(hidden); }
    float* O() { return B() + hidden; }
    float& OutBias() { return O()[2 * hidden]; }
    const float* W() const { return params.data(); }
    const float* B() const { return params.data() + size_t(INPUTS) * size_t(hidden); }
    const float* O() const { return B() + hidden; }
    float OutBias() const { return O()[2 * hidden]; }
};

inline size_t ParamCount(int hidden) { return size_t(INPUTS + 3) * size_t(hidden) + 1; }

// A net of the hidden size with every parameter 0.
FloatNet ZeroNet(int hidden);
// Rows uniform in +-1/sqrt(768), output weights in +-1/sqrt(2H), biases 0, drawn from the seed.
FloatNet RandomNet(int hidden, uint64_t seed);

// How the float model's loops are compiled: for any processor, or for one with AVX2. Both give the
// same numbers.
enum class Kernels { PORTABLE, AVX2 };
// Whether this processor has AVX2 and this build carries the kernels for it.
bool HasAvx2Kernels();
inline Kernels BestKernels() { return HasAvx2Kernels() ? Kernels::AVX2 : Kernels::PORTABLE; }

// The network's output for the position, eval / SCALE, leaving in acc (2H) the accumulators, the
// side to move's first, before the activation.
float Forward(const FloatNet& net, const Features& features, float* acc, Kernels kernels);
float EvaluateFloat(const FloatNet& net, const Features& features);
// Adds the gradient of the position's loss, (sigmoid(out) - target)^2, to grad (laid out as the
// parameters) and returns the loss; work holds 4H floats.
float Backprop(const FloatNet& net, const Features& features, float target, float* grad, float* work, Kernels kernels);

// The network as the engine holds it.
struct QuantNet {
    int hidden = 0;
    std::vector<int16_t> w;  // [768][H]
    std::vector<int16_t> bias;  // [H]
    std::vector<int16_t> out;  // [2H]
    int32_t outBias = 0;
};

QuantNet Quantise(const FloatNet& net);
// The evaluation in centipawns for the side to move, as the engine computes it.
int EvaluateQuant(const QuantNet& net, const Features& features);

// The network file, little-endian without padding: "QNN1", then H, QA, QB, SCALE and 0 as 32-bit
// words, the rows W[768][H], the biases [H] and the output weights [2H] as 16-bit numbers, and the
// output bias as a 32-bit one.
inline size_t NetFileBytes(int hidden) { return 24 + size_t(2 * INPUTS + 2 + 4) * size_t(hidden) + 4; }
bool WriteNetFile(const std::string& path, const QuantNet& net);
// False with the reason in error for a file that is no network of this shape.
bool ReadNetFile(const std::string& path, QuantNet& net, std::string& error);

// The generator of the trainer's random numbers: the same seed, the same numbers.
struct TrainRandom {
    SplitMix64 bits;
    explicit TrainRandom(uint64_t seed)
        : bits {seed}
    {
    }
    uint64_t Next() { return bits.Next(); }
    // Uniform in [0, 1).
    float Unit() { return float(Next() >> 40) * (1.0f / 16777216.0f); }
};

}  // namespace trainer
