/*
 * Takes training records through a small two-sided network and turns the trained floats into the
 * integers of a network file. RecordFeatures and RecordTarget give the input and the wanted output
 * of a record; Forward computes the prediction and Backprop adds the gradient of its squared error
 * to the caller's sums. Quantise rounds the weights, EvaluateQuant runs them in integer
 * arithmetic, and WriteNetFile and ReadNetFile store and restore them. The kernels step over the
 * hidden layer in whole blocks without a remainder loop, so its size must be a multiple of the
 * block.
 */
#include "tools/network_model.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

// AVX2 kernels on x86-64 only: the 32-bit build computes its floats on the x87 unit, whose numbers
// are not SSE's, and the Windows programs' compiler cannot keep the stack aligned for AVX spills.
#if defined(__x86_64__) && !defined(_WIN32)
#define QUELM_TRAINER_AVX2 1
#else
#define QUELM_TRAINER_AVX2 0
#endif

namespace trainer {

namespace {

// The first eight bytes are a 64-bit board, low byte first, whatever the byte order of the
// machine: bit 0 of byte 1 is square 8.
uint64_t Occupied(const TrainingRecord& r)
{
    uint64_t occupied = 0;
    for (int i = 0; i < 8; i++)
        occupied |= uint64_t(r.bytes[i]) << (8 * i);
    return occupied;
}

// Pieces are packed two to a byte from byte 8 on, the even one in the low half. Piece 5 is in byte
// 8 + 5 / 2 = 10, shifted down by 4.
int PieceAt(const TrainingRecord& r, int n) { return r.bytes[8 + n / 2] >> (4 * (n & 1)) & 15; }

// Clamped before it is scaled, so the result is never larger in size than WEIGHT_LIMIT * scale
// rounded. Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int16_t Rounded(float x, int scale)
{
    return int16_t(std::lround(std::clamp(x, -WEIGHT_LIMIT, WEIGHT_LIMIT) * float(scale)));
}

// Writes the low byte first and moves the caller's pointer on, so successive calls lay out the
// file in order.
void Put16(uint8_t*& p, uint16_t v)
{
    *p++ = uint8_t(v);
    *p++ = uint8_t(v >> 8);
}

void Put32(uint8_t*& p, uint32_t v)
{
    Put16(p, uint16_t(v));
    Put16(p, uint16_t(v >> 16));
}

uint16_t Get16(const uint8_t*& p)
{
    const uint16_t v = uint16_t(p[0] | p[1] << 8);
    p += 2;
    return v;
}

uint32_t Get32(const uint8_t*& p)
{
    // The low half is read in a statement of its own: two Get16 calls in one expression have no
    // fixed order, and each moves the pointer.
    const uint32_t low = Get16(p);
    return low | uint32_t(Get16(p)) << 16;
}

constexpr char MAGIC[4] = {'Q', 'N', 'N', '1'};

}  // namespace

bool RecordIsValid(const TrainingRecord& record)
{
    const uint64_t occupied = Occupied(record);
    const int pieces = std::popcount(occupied);
    // Byte 24 is the side to move and byte 28 the result. The piece count is bounded first,
    // because it decides how many half bytes the loop below reads.
    if (pieces > MAX_PIECES || record.bytes[24] > 1 || record.bytes[28] > RESULT_WHITE_WINS)
        return false;
    for (int n = 0; n < pieces; n++)
        if (PieceAt(record, n) < WPAWN || PieceAt(record, n) > BKING)
            return false;
    return true;
}

// Lists the active inputs twice, as each side sees the board, with the side to move in "own". It
// checks nothing itself, so a doubtful record belongs in RecordIsValid first.
void RecordFeatures(const TrainingRecord& record, Features& features)
{
    const int side = record.bytes[24];
    uint64_t occupied = Occupied(record);
    int n = 0;
    while (occupied) {
        const int square = std::countr_zero(occupied);
        // Clears the lowest set bit. Squares therefore come in ascending order, the order in which
        // the piece codes are packed, which keeps n in step with the square.
        occupied &= occupied - 1;
        const int piece = PieceAt(record, n);
        const uint16_t white = uint16_t(FeatureIndex(WHITE, piece, square));
        const uint16_t black = uint16_t(FeatureIndex(BLACK, piece, square));
        features.own[n] = side == WHITE ? white : black;
        features.other[n] = side == WHITE ? black : white;
        n++;
    }
    features.count = n;
}

// Blends the game's result with the squashed search score; lambda 1 takes the result alone, 0 the
// score alone. Both are stored from White's view and are turned round for Black to move. With
// White's win (2), Black to move, score 0 and lambda 0.5, the result becomes 1 - 1 = 0 and the
// target 0.5 * 0 + 0.5 * 0.5 = 0.25.
float RecordTarget(const TrainingRecord& record, float lambda)
{
    int score = int16_t(uint16_t(record.bytes[26] | record.bytes[27] << 8));
    float result = float(record.bytes[28]) * 0.5f;
    if (record.bytes[24] == BLACK) {
        score = -score;
        result = 1.0f - result;
    }
    return lambda * result + (1.0f - lambda) * Sigmoid(float(score) / float(SCALE));
}

FloatNet ZeroNet(int hidden)
{
    FloatNet net;
    net.hidden = hidden;
    net.params.assign(ParamCount(hidden), 0.0f);
    return net;
}

// The same seed gives the same net. Only the input rows and output weights are drawn; the hidden
// biases and the output bias stay at zero from ZeroNet.
FloatNet RandomNet(int hidden, uint64_t seed)
{
    FloatNet net = ZeroNet(hidden);
    TrainRandom random(seed);
    const float rowRange = 1.0f / std::sqrt(float(INPUTS));
    for (size_t i = 0; i < size_t(INPUTS) * size_t(hidden); i++)
        net.W()[i] = rowRange * (2.0f * random.Unit() - 1.0f);
    // The range shrinks with the number of terms summed, so that the output's spread does not grow
    // with the hidden size: 128 hidden units have 256 output weights, each within 1/16 of zero.
    const float outRange = 1.0f / std::sqrt(float(2 * hidden));
    for (int i = 0; i < 2 * hidden; i++)
        net.O()[i] = outRange * (2.0f * random.Unit() - 1.0f);
    return net;
}

namespace {

// Eight floats: one AVX register, or two SSE ones. The loops are written once on these and compiled
// for both, each element summed in the same order, so that both give the same numbers.
typedef float Vec __attribute__((vector_size(32)));
constexpr int LANES = 8;

// Forced inlining compiles the kernel body with the instruction set of the function that calls it.
// As a separate function it would be built for the baseline, even under the AVX2 wrappers.
#define KERNEL inline __attribute__((always_inline))

// Copying with memcpy puts no alignment demand on the float arrays. Vectors are passed by
// reference because the calling convention for 32-byte values depends on whether AVX is enabled.
KERNEL void Load(Vec& v, const float* p) { std::memcpy(&v, p, sizeof v); }
KERNEL void Store(float* p, const Vec& v) { std::memcpy(p, &v, sizeof v); }
KERNEL void Clamp01(Vec& c, const Vec& x)
{
    const Vec zero = {}, one = zero + 1.0f;
    const Vec low = x < zero ? zero : x;
    c = low > one ? one : low;
}

// The accumulators, bias plus rows in the rows' order, a block of BLOCK floats of both sides held
// in registers over the rows (as many as the registers hold), then the output.
template <int BLOCK> KERNEL float ForwardKernel(const FloatNet& net, const Features& features, float* acc)
{
    // The number of vectors per side in a block. The layout of acc is h floats for the side to
    // move, then h for the other side, and the output weights are in the same order.
    constexpr int N = BLOCK / LANES;
    const int h = net.hidden;
    const float* w = net.W();
    for (int i = 0; i < h; i += BLOCK) {
        Vec own[N], other[N];
        for (int k = 0; k < N; k++) {
            Load(own[k], net.B() + i + k * LANES);
            // Both sides start from the same biases, and both use the same weight rows; only the
            // row numbers differ.
            other[k] = own[k];
        }
        for (int j = 0; j < features.count; j++) {
            const float* a = w + size_t(features.own[j]) * size_t(h) + i;
            const float* b = w + size_t(features.other[j]) * size_t(h) + i;
            for (int k = 0; k < N; k++) {
                Vec x, y;
                Load(x, a + k * LANES);
                Load(y, b + k * LANES);
                own[k] += x;
                other[k] += y;
            }
        }
        for (int k = 0; k < N; k++) {
            Store(acc + i + k * LANES, own[k]);
            Store(acc + h + i + k * LANES, other[k]);
        }
    }
    Vec sum = {};
    for (int i = 0; i < 2 * h; i += LANES) {
        Vec a, o;
        Load(a, acc + i);
        Load(o, net.O() + i);
        Vec c;
        Clamp01(c, a);
        // The activation is the clamped value squared: an accumulator of 0.5 contributes 0.25
        // times its weight, and one of 3 counts as 1.
        sum += c * c * o;
    }
    // The eight partial sums are added in a fixed pairing. Float addition depends on order, so
    // changing the pairing changes the last bits of the result.
    return ((sum[0] + sum[1]) + (sum[2] + sum[3])) + ((sum[4] + sum[5]) + (sum[6] + sum[7])) + net.OutBias();
}

// Adds one record's gradient to grad and returns its squared error. The sums are never cleared
// here, so a batch needs a zeroed grad at its start. The work array holds 4 * h floats: the
// accumulators of both sides, then the deltas passed back to them.
template <int BLOCK>
KERNEL float BackpropKernel(const FloatNet& net, const Features& features, float target, float* grad, float* work)
{
    const int h = net.hidden;
    float* acc = work;
    float* delta = work + 2 * h;
    const float out = ForwardKernel<BLOCK>(net, features, acc);
    const float predicted = Sigmoid(out);
    const float diff = predicted - target;
    // The chain rule for (predicted - target) squared through the sigmoid, whose slope is
    // predicted * (1 - predicted). With predicted 0.75 and target 0.25 it is 2 * 0.5 * 0.75 * 0.25
    // = 0.1875.
    const float g = 2.0f * diff * predicted * (1.0f - predicted);
    const Vec zero = {}, one = zero + 1.0f, two = zero + 2.0f, gv = zero + g;
    // The gradient has the order of the parameters: input rows, hidden biases, 2 * h output
    // weights, then the output bias at gradO[2 * h].
    float* gradB = grad + size_t(INPUTS) * size_t(h);
    float* gradO = gradB + h;
    for (int i = 0; i < 2 * h; i += LANES) {
        Vec a, o, go;
        Load(a, acc + i);
        Load(o, net.O() + i);
        Load(go, gradO + i);
        Vec c;
        Clamp01(c, a);
        go += gv * (c * c);
        Store(gradO + i, go);
        // The slope of the squared clamp is 2c inside the range and 0 outside it. One comparison
        // is enough: below 0 the clamped c is already 0, and only at 1 and above must the slope be
        // forced to 0.
        const Vec d = (a < one ? two * c : zero) * gv * o;
        Store(delta + i, d);
    }
    gradO[2 * h] += g;
    for (int i = 0; i < h; i += LANES) {
        Vec b, d0, d1;
        Load(b, gradB + i);
        Load(d0, delta + i);
        Load(d1, delta + h + i);
        // One bias feeds the accumulators of both sides, so it receives both deltas.
        b += d0 + d1;
        Store(gradB + i, b);
    }
    for (int p = 0; p < 2; p++) {
        const uint16_t* f = p == 0 ? features.own : features.other;
        const float* d = delta + p * h;
        for (int j = 0; j < features.count; j++) {
            // Only the rows of pieces on the board are touched, which keeps the cost in step with
            // the piece count. The same row can occur for both sides, so each pass adds to what is
            // there.
            float* row = grad + size_t(f[j]) * size_t(h);
            for (int i = 0; i < h; i += LANES) {
                Vec r, x;
                Load(r, row + i);
                Load(x, d + i);
                r += x;
                Store(row + i, r);
            }
        }
    }
    return diff * diff;
}

// Two blocks of SSE registers, four of AVX ones, leave room for the rows loaded.
float ForwardPortable(const FloatNet& net, const Features& features, float* acc)
{
    return ForwardKernel<2 * LANES>(net, features, acc);
}

float BackpropPortable(const FloatNet& net, const Features& features, float target, float* grad, float* work)
{
    return BackpropKernel<2 * LANES>(net, features, target, grad, work);
}

#if QUELM_TRAINER_AVX2
__attribute__((target("avx2"))) float ForwardAvx2(const FloatNet& net, const Features& features, float* acc)
{
    return ForwardKernel<4 * LANES>(net, features, acc);
}

__attribute__((target("avx2"))) float BackpropAvx2(
    const FloatNet& net, const Features& features, float target, float* grad, float* work)
{
    return BackpropKernel<4 * LANES>(net, features, target, grad, work);
}
#endif

}  // namespace

bool HasAvx2Kernels()
{
#if QUELM_TRAINER_AVX2
    // The processor is asked once, at the first call, and the answer is kept.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

float Forward(const FloatNet& net, const Features& features, float* acc, Kernels kernels)
{
#if QUELM_TRAINER_AVX2
    // The request is taken as given, without asking the processor: a caller passes AVX2 only where
    // HasAvx2Kernels is true. In a build without these kernels the argument has no effect.
    if (kernels == Kernels::AVX2)
        return ForwardAvx2(net, features, acc);
#endif
    (void)kernels;
    return ForwardPortable(net, features, acc);
}

float Backprop(const FloatNet& net, const Features& features, float target, float* grad, float* work, Kernels kernels)
{
#if QUELM_TRAINER_AVX2
    if (kernels == Kernels::AVX2)
        return BackpropAvx2(net, features, target, grad, work);
#endif
    (void)kernels;
    return BackpropPortable(net, features, target, grad, work);
}

float EvaluateFloat(const FloatNet& net, const Features& features)
{
    // Room for both sides at the largest size, so net.hidden must not exceed MAX_HIDDEN.
    float acc[2 * MAX_HIDDEN];
    return Forward(net, features, acc, BestKernels());
}

// Input rows and biases are scaled by QA, output weights by QB. EvaluateQuant divides the same
// factors out again, so the two must change together.
QuantNet Quantise(const FloatNet& net)
{
    const int h = net.hidden;
    QuantNet q;
    q.hidden = h;
    q.w.resize(size_t(INPUTS) * size_t(h));
    for (size_t i = 0; i < q.w.size(); i++)
        q.w[i] = Rounded(net.W()[i], QA);
    q.bias.resize(size_t(h));
    for (int i = 0; i < h; i++)
        q.bias[size_t(i)] = Rounded(net.B()[i], QA);
    q.out.resize(size_t(2 * h));
    for (int i = 0; i < 2 * h; i++)
        q.out[size_t(i)] = Rounded(net.O()[i], QB);
    // The output bias is added to products of both scales and so carries QA * QB. The limit keeps
    // the scaled value within 32 bits, and doubles are used because a float cannot hold INT32_MAX
    // exactly.
    const double limit = double(INT32_MAX) / (QA * QB);
    q.outBias = int32_t(std::lround(std::clamp(double(net.OutBias()), -limit, limit) * QA * QB));
    return q;
}

int EvaluateQuant(const QuantNet& net, const Features& features)
{
    // Sixteen 16-bit accumulators a vector, added as unsigned numbers: the same bits as the engine's
    // 16-bit sums, wrapping where they would.
    typedef uint16_t Sums __attribute__((vector_size(32)));
    constexpr int N = 2;
    // Two vectors of sixteen numbers, 32 in all; k * BLOCK / N below is the offset of vector k, 0
    // or 16. The hidden size must be a multiple of 32 for the last block to end at the array's
    // end.
    constexpr int BLOCK = N * int(sizeof(Sums) / 2);
    const int h = net.hidden;
    int16_t acc[2][MAX_HIDDEN];
    for (int i = 0; i < h; i += BLOCK) {
        Sums own[N], other[N];
        for (int k = 0; k < N; k++) {
            std::memcpy(&own[k], &net.bias[size_t(i + k * BLOCK / N)], sizeof(Sums));
            other[k] = own[k];
        }
        for (int j = 0; j < features.count; j++) {
            const int16_t* a = &net.w[size_t(features.own[j]) * size_t(h) + size_t(i)];
            const int16_t* b = &net.w[size_t(features.other[j]) * size_t(h) + size_t(i)];
            for (int k = 0; k < N; k++) {
                Sums x, y;
                std::memcpy(&x, a + k * BLOCK / N, sizeof x);
                std::memcpy(&y, b + k * BLOCK / N, sizeof y);
                own[k] += x;
                other[k] += y;
            }
        }
        for (int k = 0; k < N; k++) {
            std::memcpy(&acc[0][i + k * BLOCK / N], &own[k], sizeof(Sums));
            std::memcpy(&acc[1][i + k * BLOCK / N], &other[k], sizeof(Sums));
        }
    }
    // Each term fits 32 bits; the sum does too for any H up to 512 (and for a trained net at 1024),
    // as the engine's 32-bit sum needs. Summed in 64 bits here, so that a net beyond that bound is
    // measured rather than undefined.
    int64_t sum = 0;
    for (int p = 0; p < 2; p++)
        for (int i = 0; i < h; i++) {
            // QA stands for 1.0 here, so this is the float kernel's clamp to 0..1. The clamp comes
            // before the squaring, which keeps v * v at QA * QA or less.
            const int32_t v = std::clamp<int32_t>(acc[p][i], 0, QA);
            sum += v * v * net.out[size_t(p * h + i)];
        }
    // The sum has the scale QA * QA * QB. Dividing by QA once brings it to the scale of the bias,
    // and only then can the two be added; the last division leaves score units. Both divisions cut
    // towards zero, so -7 / 2 would give -3.
    return int((sum / QA + net.outBias) * SCALE / (QA * QB));
}

bool WriteNetFile(const std::string& path, const QuantNet& net)
{
    // NetFileBytes must agree exactly with what is put below, since the Put functions do not check
    // the end of the buffer.
    std::vector<uint8_t> bytes(NetFileBytes(net.hidden));
    uint8_t* p = bytes.data();
    std::memcpy(p, MAGIC, 4);
    p += 4;
    for (uint32_t v : {uint32_t(net.hidden), uint32_t(QA), uint32_t(QB), uint32_t(SCALE), 0u})
        Put32(p, v);
    for (int16_t v : net.w)
        Put16(p, uint16_t(v));
    for (int16_t v : net.bias)
        Put16(p, uint16_t(v));
    for (int16_t v : net.out)
        Put16(p, uint16_t(v));
    Put32(p, uint32_t(net.outBias));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed first, so a short write closes it too. The result of the close counts
    // because buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && written;
}

// Fills net only after every check has passed: on failure it keeps its old contents and error
// holds the reason.
bool ReadNetFile(const std::string& path, QuantNet& net, std::string& error)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = "cannot read " + path;
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    // Reading stops soon after the size of the largest network is passed, so a huge file does not
    // fill the memory. What was read by then is still too long and fails the size check.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() <= NetFileBytes(MAX_HIDDEN))
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    char line[200];
    // The header is 24 bytes: four of the mark and five 32-bit numbers. This check must come
    // before the Get32 calls.
    if (bytes.size() < 24 || std::memcmp(bytes.data(), MAGIC, 4) != 0) {
        error = path + ": not a network file";
        return false;
    }
    const uint8_t* p = bytes.data() + 4;
    const uint32_t hidden = Get32(p), qa = Get32(p), qb = Get32(p), scale = Get32(p);
    // The fifth number, written as 0, is stepped over without a check so that p stands at the
    // weights.
    Get32(p);
    // Checked while still unsigned and before any size is worked out from it; a damaged header
    // could otherwise ask for an enormous network.
    if (hidden % HIDDEN_STEP != 0 || hidden == 0 || hidden > MAX_HIDDEN) {
        std::snprintf(line, sizeof line, "%s: hidden size %u, not a multiple of %d up to %d", path.c_str(), hidden,
            HIDDEN_STEP, MAX_HIDDEN);
        error = line;
        return false;
    }
    if (qa != QA || qb != QB || scale != SCALE) {
        std::snprintf(
            line, sizeof line, "%s: quantisation %u/%u/%u, not %d/%d/%d", path.c_str(), qa, qb, scale, QA, QB, SCALE);
        error = line;
        return false;
    }
    const int h = int(hidden);
    // The length must match to the byte. The reads below have no end check of their own and depend
    // on this one.
    if (bytes.size() != NetFileBytes(h)) {
        std::snprintf(line, sizeof line, "%s: %zu bytes, where a network of hidden size %d has %zu", path.c_str(),
            bytes.size(), h, NetFileBytes(h));
        error = line;
        return false;
    }
    net.hidden = h;
    net.w.resize(size_t(INPUTS) * size_t(h));
    net.bias.resize(size_t(h));
    net.out.resize(size_t(2 * h));
    // The arrays are read in the order WriteNetFile puts them. The cast brings back the sign:
    // 65535 becomes -1.
    for (int16_t& v : net.w)
        v = int16_t(Get16(p));
    for (int16_t& v : net.bias)
        v = int16_t(Get16(p));
    for (int16_t& v : net.out)
        v = int16_t(Get16(p));
    net.outBias = int32_t(Get32(p));
    return true;
}

}  // namespace trainer
