#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "chess_fixture.h"
#include "scratch.h"
#include "tools/network_model.h"

using namespace trainer;

namespace {

TrainingRecord RecordOf(const char* fen, int score = 0, int result = RESULT_DRAW)
{
    return PackTraining(FreshPosition(fen), score, result);
}

Features FeaturesOf(const char* fen)
{
    Features f;
    RecordFeatures(RecordOf(fen), f);
    return f;
}

std::vector<int> Sorted(const uint16_t* list, int count)
{
    std::vector<int> v(list, list + count);
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A position of each kind: openings, a middle game, an end game, Black to move.
const char* const POSITIONS[] = {
    START_FEN,
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 1",
    "2r3k1/1P3ppp/8/3p4/8/6P1/p4PKP/3R4 w - - 0 30",
    "8/1P3k2/8/3r4/8/5K2/6p1/8 b - - 0 50",
};

// A random net with biases and output weights large enough that the evaluations reach hundreds of
// centipawns and many accumulators lie between 0 and 1; all within the weights' bounds.
FloatNet LivelyNet(int hidden, uint64_t seed)
{
    FloatNet net = RandomNet(hidden, seed);
    TrainRandom random(seed + 1);
    for (size_t i = 0; i < size_t(INPUTS * hidden); i++)
        net.W()[i] = 0.15f * (2.0f * random.Unit() - 1.0f);
    for (int i = 0; i < hidden; i++)
        net.B()[i] = 0.5f * random.Unit() - 0.1f;
    for (int i = 0; i < 2 * hidden; i++)
        net.O()[i] = 1.9f * (2.0f * random.Unit() - 1.0f);
    net.OutBias() = 0.1f;
    return net;
}

// The input of a piece from either side's view: own pieces first, Black's view turned over.
TEST(NetworkModel, FeatureIndexOfPieces)
{
    struct Case {
        int perspective, piece, square, index;
    };
    const Case cases[] = {
        {WHITE, WPAWN, E2, 52},  // own pawn, square as it is
        {BLACK, WPAWN, E2, 384 + 12},  // the other side's pawn, seen from e7
        {WHITE, BKING, E8, 384 + 5 * 64 + 4},
        {BLACK, BKING, E8, 5 * 64 + 60},  // own king, seen from e1
        {WHITE, WQUEEN, D1, 4 * 64 + 59},
        {BLACK, WQUEEN, D1, 384 + 4 * 64 + 3},
        {WHITE, BKNIGHT, G8, 384 + 64 + 6},
        {BLACK, BKNIGHT, G8, 64 + 62},
        {WHITE, WROOK, H1, 3 * 64 + 63},
        {BLACK, BROOK, A8, 3 * 64 + 56},
        {WHITE, BBISHOP, A1, 384 + 2 * 64 + 56},
        {BLACK, WBISHOP, H8, 384 + 2 * 64 + 63},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FeatureIndex(c.perspective, c.piece, c.square), c.index)
            << c.perspective << " " << c.piece << " " << c.square;
}

// A record's inputs come side to move first; a position and its colour-flipped mirror with the other
// side to move have the same inputs.
TEST(NetworkModel, RecordFeaturesSideToMoveFirst)
{
    const std::vector<int> whiteView = {3 * 64 + 56, 5 * 64 + 60, 384 + 5 * 64 + 4};
    const std::vector<int> blackView = {5 * 64 + 60, 384 + 3 * 64 + 0, 384 + 5 * 64 + 4};
    Features w = FeaturesOf("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    ASSERT_EQ(w.count, 3);
    EXPECT_EQ(Sorted(w.own, w.count), whiteView);
    EXPECT_EQ(Sorted(w.other, w.count), blackView);
    Features b = FeaturesOf("4k3/8/8/8/8/8/8/R3K3 b - - 0 1");
    EXPECT_EQ(Sorted(b.own, b.count), blackView);
    EXPECT_EQ(Sorted(b.other, b.count), whiteView);

    const Features a = FeaturesOf("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3");
    const Features m = FeaturesOf("rnbqk2r/pppp1ppp/5n2/2b1p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 3 3");
    EXPECT_EQ(Sorted(a.own, a.count), Sorted(m.own, m.count));
    EXPECT_EQ(Sorted(a.other, a.count), Sorted(m.other, m.count));
    EXPECT_NE(Sorted(a.own, a.count), Sorted(a.other, a.count));
}

// The target mixes the result and the score, both for the side to move.
TEST(NetworkModel, RecordTargetForTheSideToMove)
{
    const char* white = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
    const char* black = "4k3/8/8/8/8/8/8/R3K3 b - - 0 1";
    const float s1 = 1.0f / (1.0f + std::exp(-1.0f));  // sigmoid(400 / 400)
    struct Case {
        const char* fen;
        int score, result;
        float lambda, target;
    };
    const Case cases[] = {
        {white, 0, RESULT_DRAW, 0.3f, 0.5f},
        {white, 400, RESULT_WHITE_WINS, 0.3f, 0.3f + 0.7f * s1},
        {black, 400, RESULT_WHITE_WINS, 0.3f, 0.7f * (1 - s1)},
        {black, -400, RESULT_BLACK_WINS, 0.0f, s1},
        {black, 400, RESULT_BLACK_WINS, 1.0f, 1.0f},
        {white, -32767, RESULT_DRAW, 1.0f, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(RecordTarget(RecordOf(c.fen, c.score, c.result), c.lambda), c.target, 1e-6f)
            << c.fen << " " << c.score << " " << c.result;
}

// Weights are clamped, then rounded to their scales.
TEST(NetworkModel, QuantiseClampsAndRounds)
{
    FloatNet net = ZeroNet(32);
    net.W()[0] = 5.0f;
    net.W()[1] = -5.0f;
    net.W()[2] = 0.5f;  // 63.5 steps: halves round away from zero
    net.W()[3] = -0.5f;
    net.B()[0] = 0.5f;
    net.O()[0] = 3.0f;
    net.O()[33] = -0.5f;
    net.OutBias() = -1000.0f / 8128;
    const QuantNet q = Quantise(net);
    EXPECT_EQ(q.w[0], 251);
    EXPECT_EQ(q.w[1], -251);
    EXPECT_EQ(q.w[2], 64);
    EXPECT_EQ(q.w[3], -64);
    EXPECT_EQ(q.bias[0], 64);
    EXPECT_EQ(q.out[0], 127);
    EXPECT_EQ(q.out[33], -32);
    EXPECT_EQ(q.outBias, -1000);
}

// A net worked by hand: one input of a white rook on a1 feeds unit 0, which the side to move's half
// weighs by 1 and the other half by -0.5; the integer result truncates toward zero.
TEST(NetworkModel, EvaluationsOfANetWorkedByHand)
{
    const int h = 32;
    FloatNet net = ZeroNet(h);
    net.W()[size_t(FeatureIndex(WHITE, WROOK, A1)) * h] = 100.0f / 127;
    net.O()[0] = 1.0f;
    net.O()[h] = -0.5f;
    net.OutBias() = 1000.0f / 8128;
    const QuantNet q = Quantise(net);
    const Features w = FeaturesOf("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    const Features b = FeaturesOf("4k3/8/8/8/8/8/8/R3K3 b - - 0 1");
    // (100^2 * 64 / 127 + 1000) * 400 / 8128 and (100^2 * -32 / 127 + 1000) * 400 / 8128
    EXPECT_EQ(EvaluateQuant(q, w), 297);
    EXPECT_EQ(EvaluateQuant(q, b), -74);
    const float rook = (100.0f / 127) * (100.0f / 127);
    EXPECT_NEAR(EvaluateFloat(net, w), rook + 1000.0f / 8128, 1e-6f);
    EXPECT_NEAR(EvaluateFloat(net, b), -0.5f * rook + 1000.0f / 8128, 1e-6f);
}

// The float model of the integers' own values.
FloatNet Dequantised(const QuantNet& q)
{
    FloatNet net = ZeroNet(q.hidden);
    for (size_t i = 0; i < q.w.size(); i++)
        net.W()[i] = float(q.w[i]) / QA;
    for (int i = 0; i < q.hidden; i++)
        net.B()[i] = float(q.bias[size_t(i)]) / QA;
    for (int i = 0; i < 2 * q.hidden; i++)
        net.O()[i] = float(q.out[size_t(i)]) / QB;
    net.OutBias() = float(q.outBias) / (QA * QB);
    return net;
}

// The integer network computes the float model of its own weights, but for the truncations (less
// than a centipawn). (How close the rounded network stays to a trained one: NetworkTrainer.)
TEST(NetworkModel, IntegerEvaluationFollowsTheFloatModel)
{
    EnsureChessTables();
    for (int h : {32, 256}) {
        const FloatNet net = LivelyNet(h, 7);
        const QuantNet q = Quantise(net);
        const FloatNet same = Dequantised(q);
        double spread = 0;
        for (const char* fen : POSITIONS) {
            const Features f = FeaturesOf(fen);
            const float cp = EvaluateFloat(same, f) * SCALE;
            spread = std::max(spread, std::fabs(double(cp)));
            EXPECT_NEAR(EvaluateQuant(q, f), cp, 1.01) << h << " " << fen;
        }
        EXPECT_GT(spread, 200.0) << h;  // the net is not trivially near zero
    }
}

// A written network reads back to the same integers, laid out as the engine reads them.
TEST(NetworkModel, FileRoundTripAndLayout)
{
    const int h = 64;
    QuantNet q = Quantise(LivelyNet(h, 3));
    q.w[size_t(5 * h + 3)] = -1234;
    q.bias[7] = 4321;
    q.out[size_t(h + 1)] = -77;
    q.outBias = -123456;
    ScratchDir dir;
    const std::string path = dir.File("net.nnue");
    ASSERT_TRUE(WriteNetFile(path, q));
    const std::vector<uint8_t> bytes = FileBytes(path);
    ASSERT_EQ(bytes.size(), size_t(24 + 2 * 768 * h + 2 * h + 4 * h + 4));
    ASSERT_EQ(bytes.size(), NetFileBytes(h));
    auto u32 = [&](size_t at) {
        return uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) | uint32_t(bytes[at + 3]) << 24;
    };
    auto i16 = [&](size_t at) { return int16_t(uint16_t(bytes[at] | bytes[at + 1] << 8)); };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "QNN1");
    EXPECT_EQ(u32(4), uint32_t(h));
    EXPECT_EQ(u32(8), 127u);
    EXPECT_EQ(u32(12), 64u);
    EXPECT_EQ(u32(16), 400u);
    EXPECT_EQ(u32(20), 0u);
    EXPECT_EQ(i16(24 + 2 * (5 * h + 3)), -1234);
    EXPECT_EQ(i16(24 + 2 * 768 * h + 2 * 7), 4321);
    EXPECT_EQ(i16(24 + 2 * 768 * h + 2 * h + 2 * (h + 1)), -77);
    EXPECT_EQ(int32_t(u32(bytes.size() - 4)), -123456);

    QuantNet back;
    std::string error;
    ASSERT_TRUE(ReadNetFile(path, back, error)) << error;
    EXPECT_EQ(back.hidden, h);
    EXPECT_EQ(back.w, q.w);
    EXPECT_EQ(back.bias, q.bias);
    EXPECT_EQ(back.out, q.out);
    EXPECT_EQ(back.outBias, q.outBias);
}

// A file of another size, magic, shape or quantisation is refused with the reason.
TEST(NetworkModel, FilesRefused)
{
    ScratchDir dir;
    const std::string path = dir.File("net.nnue");
    ASSERT_TRUE(WriteNetFile(path, Quantise(ZeroNet(32))));
    const std::vector<uint8_t> good = FileBytes(path);
    struct Case {
        const char* name;
        void (*spoil)(std::vector<uint8_t>&);
        const char* reason;
    };
    const Case cases[] = {
        {"short", [](std::vector<uint8_t>& b) { b.pop_back(); }, "bytes"},
        {"long", [](std::vector<uint8_t>& b) { b.push_back(0); }, "bytes"},
        {"magic", [](std::vector<uint8_t>& b) { b[3] = '2'; }, "not a network file"},
        {"hidden 48", [](std::vector<uint8_t>& b) { b[4] = 48; }, "hidden size 48"},
        {"hidden 64", [](std::vector<uint8_t>& b) { b[4] = 64; }, "hidden size 64"},
        {"hidden 2048",
            [](std::vector<uint8_t>& b) {
                b[4] = 0;
                b[5] = 8;
            },
            "hidden size 2048"},
        {"QA", [](std::vector<uint8_t>& b) { b[8] = 128; }, "quantisation"},
        {"scale", [](std::vector<uint8_t>& b) { b[16] = 0; }, "quantisation"},
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, "not a network file"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.spoil(bytes);
        dir.Write("bad.nnue", std::string(bytes.begin(), bytes.end()));
        QuantNet net;
        std::string error;
        EXPECT_FALSE(ReadNetFile(dir.File("bad.nnue"), net, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    QuantNet net;
    std::string error;
    EXPECT_FALSE(ReadNetFile(dir.File("missing.nnue"), net, error));
}

float LossOf(const FloatNet& net, const Features& f, float target)
{
    const float d = Sigmoid(EvaluateFloat(net, f)) - target;
    return d * d;
}

// The gradient agrees with finite differences of the loss, for each kind of parameter.
TEST(NetworkModel, GradientMatchesFiniteDifferences)
{
    EnsureChessTables();
    const int h = 32;
    FloatNet net = LivelyNet(h, 11);
    for (int i = 0; i < 2 * h; i++)
        net.O()[i] *= 0.1f;  // keeps the output off the sigmoid's flat tails
    const Features f = FeaturesOf(POSITIONS[2]);
    const float target = 0.8f;
    std::vector<float> grad(net.params.size(), 0.0f), work(4 * h);
    Backprop(net, f, target, grad.data(), work.data(), BestKernels());
    Forward(net, f, work.data(), BestKernels());
    // Units whose accumulators lie clear of SCReLU's corners on both sides.
    std::vector<int> units;
    for (int i = 0; i < h; i++) {
        auto clear = [](float a) { return a > 0.02f && a < 0.98f; };
        if (clear(work[size_t(i)]) && clear(work[size_t(h + i)]))
            units.push_back(i);
    }
    ASSERT_GE(units.size(), 3u);
    const size_t own = size_t(f.own[0]) * h, other = size_t(f.other[1]) * h;
    const size_t b = size_t(INPUTS) * h, o = b + h;
    std::vector<size_t> checked = {own + size_t(units[0]), other + size_t(units[1]), b + size_t(units[2]),
        o + size_t(units[0]), o + size_t(h + units[1]), net.params.size() - 1};
    for (size_t k : checked) {
        const float eps = 1e-3f, keep = net.params[k];
        net.params[k] = keep + eps;
        const float up = LossOf(net, f, target);
        net.params[k] = keep - eps;
        const float down = LossOf(net, f, target);
        net.params[k] = keep;
        const float numeric = (up - down) / (2 * eps);
        EXPECT_NE(grad[k], 0.0f) << k;
        EXPECT_NEAR(grad[k], numeric, 0.02f * std::fabs(numeric) + 1e-6f) << "parameter " << k;
    }
}

// The AVX2 kernels give the portable kernels' numbers, bit for bit.
TEST(NetworkModel, Avx2KernelsAgreeWithPortable)
{
    if (!HasAvx2Kernels())
        GTEST_SKIP() << "no AVX2 kernels on this processor or in this build";
    EnsureChessTables();
    const int h = 96;
    const FloatNet net = LivelyNet(h, 5);
    std::vector<float> gradA(net.params.size(), 0.0f), gradB(net.params.size(), 0.0f);
    std::vector<float> workA(4 * h), workB(4 * h);
    for (const char* fen : POSITIONS) {
        const Features f = FeaturesOf(fen);
        const float a = Backprop(net, f, 0.3f, gradA.data(), workA.data(), Kernels::PORTABLE);
        const float b = Backprop(net, f, 0.3f, gradB.data(), workB.data(), Kernels::AVX2);
        EXPECT_EQ(a, b) << fen;
        EXPECT_EQ(Forward(net, f, workA.data(), Kernels::PORTABLE), Forward(net, f, workB.data(), Kernels::AVX2));
    }
    EXPECT_EQ(std::memcmp(gradA.data(), gradB.data(), gradA.size() * sizeof(float)), 0);
}

}  // namespace
