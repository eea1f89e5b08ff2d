#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chess/random.h"
#include "eval/nnue.h"
#include "eval_fixture.h"
#include "scratch.h"
#include "tools/diagnostics.h"

namespace {

// A number from -bound to bound, the same in every build.
int Within(SplitMix64& random, int bound) { return int(random.Next() % uint64_t(2 * bound + 1)) - bound; }

void PutU32(std::string& bytes, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        bytes += char(v >> (8 * i));
}

// A network file with weights from the seed within the bounds: the trainer's ranges (feature weights
// and biases within 251, output weights within 127) keep every sum within its integers; wider ones
// make them wrap.
std::string NetworkBytes(int hidden, int weightBound, int outputBound, uint64_t seed, int32_t outputBias = 0)
{
    SplitMix64 random {seed};
    std::string bytes = "QNN1";
    for (uint32_t v : {uint32_t(hidden), uint32_t(NNUE_QA), uint32_t(NNUE_QB), uint32_t(NNUE_SCALE), 0u})
        PutU32(bytes, v);
    const size_t values = size_t(NNUE_INPUTS + 1) * size_t(hidden) + 2 * size_t(hidden);
    for (size_t i = 0; i < values; i++) {
        const int v = Within(random, i < size_t(NNUE_INPUTS + 1) * size_t(hidden) ? weightBound : outputBound);
        bytes += char(v & 0xFF);
        bytes += char((v >> 8) & 0xFF);
    }
    PutU32(bytes, uint32_t(outputBias));
    return bytes;
}

std::unique_ptr<Network> MakeNetwork(const std::string& bytes)
{
    auto net = std::make_unique<Network>();
    std::string why;
    EXPECT_TRUE(ReadNetwork(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), *net, why)) << why;
    return net;
}

// The value as the format defines it, spelled out on its own, in 64-bit integers.
int ReferenceValue(const Network& net, const Position& pos)
{
    const int h = net.hidden;
    std::vector<int64_t> acc[2];
    for (int p = 0; p < 2; p++) {
        acc[p].assign(net.bias, net.bias + h);
        for (int s = 0; s < 64; s++) {
            const int code = pos.Board(s);
            if (code == NOPIECE)
                continue;
            const int c = code & 1, t = code / 2 - 1;
            const int feature = (c == p ? 0 : 384) + 64 * t + (p == 0 ? s : s ^ 56);
            for (int i = 0; i < h; i++)
                acc[p][i] += net.weights[feature * h + i];
        }
    }
    int64_t sum = 0;
    const int us = pos.Side();
    for (int i = 0; i < h; i++) {
        const int64_t a = std::clamp<int64_t>(acc[us][i], 0, NNUE_QA),
                      b = std::clamp<int64_t>(acc[us ^ 1][i], 0, NNUE_QA);
        sum += a * a * net.output[i] + b * b * net.output[h + i];
    }
    return int((sum / NNUE_QA + net.outputBias) * NNUE_SCALE / (NNUE_QA * NNUE_QB));
}

bool SameValues(const Network& net, const Accumulator& a, const Accumulator& b)
{
    const size_t bytes = size_t(net.hidden) * sizeof(int16_t);
    return std::memcmp(a.values[0], b.values[0], bytes) == 0 && std::memcmp(a.values[1], b.values[1], bytes) == 0;
}

// Puts the processor's best instruction set back when a test ends.
struct SimdGuard {
    ~SimdGuard() { UseNnueSimd(BestNnueSimd()); }
};

// Every field of a file read, little-endian and signed; every kind of file that is no network
// refused with its own reason, the network it was to replace untouched.
TEST(Network, ReadsItsFormatAndRefusesOthers)
{
    const std::string good = NetworkBytes(32, 251, 127, 1, -123456);
    const auto net = MakeNetwork(good);
    EXPECT_EQ(net->hidden, 32);
    auto i16 = [&good](size_t index) {
        const size_t at = NNUE_HEADER_BYTES + 2 * index;
        return int16_t(uint16_t(uint8_t(good[at]) | uint8_t(good[at + 1]) << 8));
    };
    EXPECT_EQ(net->weights[0], i16(0));
    EXPECT_EQ(net->weights[767 * 32 + 31], i16(767 * 32 + 31));
    EXPECT_EQ(net->bias[5], i16(768 * 32 + 5));
    EXPECT_EQ(net->output[63], i16(769 * 32 + 63));
    EXPECT_EQ(net->outputBias, -123456);

    auto with = [&good](size_t at, uint32_t v) {
        std::string b = good;
        for (int i = 0; i < 4; i++)
            b[at + size_t(i)] = char(v >> (8 * i));
        return b;
    };
    struct Case {
        std::string bytes;
        std::string why;
    };
    const Case cases[] = {
        {good.substr(0, 10), "is 10 bytes, too short for a network"},
        {"QNN2" + good.substr(4), "is not a Quelm network (it does not begin with QNN1)"},
        {with(4, 100), "has hidden size 100, not a multiple of 32 from 32 to 512"},
        {with(4, 0), "has hidden size 0, not a multiple of 32 from 32 to 512"},
        {with(4, 544), "has hidden size 544, not a multiple of 32 from 32 to 512"},
        {with(8, 255), "is quantised with QA 255, QB 64, SCALE 400, not QA 127, QB 64, SCALE 400"},
        {with(12, 32), "is quantised with QA 127, QB 32, SCALE 400, not QA 127, QB 64, SCALE 400"},
        {with(16, 600), "is quantised with QA 127, QB 64, SCALE 600, not QA 127, QB 64, SCALE 400"},
        {good.substr(0, good.size() - 1), "is 49371 bytes, and a network of hidden size 32 is 49372"},
        {good + "x", "is 49373 bytes, and a network of hidden size 32 is 49372"},
        {with(4, 64), "is 49372 bytes, and a network of hidden size 64 is 98716"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(ReadNetwork(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), *net, why));
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(net->hidden, 32);
        EXPECT_EQ(net->outputBias, -123456);
    }
}

// EvalFile's loading: the file's network is the one in use, a refused file leaves the one before it,
// and an empty path or "<default>" goes back to the built-in one.
TEST(Network, FileReplacesTheBuiltInOneUntilRefusedOrReset)
{
    ScratchDir dir;
    const std::string small = dir.Write("small.nnue", NetworkBytes(64, 251, 127, 2));
    const std::string bad = dir.Write("bad.nnue", NetworkBytes(64, 251, 127, 2).substr(0, 1000));
    std::string why;
    ASSERT_GT(EmbeddedNetwork().hidden, 0) << EmbeddedNetworkName();
    EXPECT_EQ(&ActiveNetwork(), &EmbeddedNetwork());
    ASSERT_TRUE(UseNetworkFile(small, why)) << why;
    EXPECT_EQ(ActiveNetwork().hidden, 64);
    const Network* loaded = &ActiveNetwork();
    struct Refused {
        std::string path;
        std::string why;
    };
    const Refused refused[] = {
        {bad, "is 1000 bytes, and a network of hidden size 64 is 98716"},
        {dir.File("none.nnue"), "cannot be opened"},
        {dir.path, "is a folder"},
    };
    for (const Refused& r : refused) {
        EXPECT_FALSE(UseNetworkFile(r.path, why)) << r.path;
        EXPECT_EQ(why, r.why);
        EXPECT_EQ(&ActiveNetwork(), loaded);
    }
    for (const char* builtIn : {"", "<default>"}) {
        ASSERT_TRUE(UseNetworkFile(small, why));
        EXPECT_TRUE(UseNetworkFile(builtIn, why));
        EXPECT_EQ(&ActiveNetwork(), &EmbeddedNetwork());
    }
}

// The value follows the format's definition (the inputs of each side's view, the side to move's half
// first, the integer divisions), is the same for the position with colours exchanged, and for the
// built-in network a queen up is ahead whoever is to move.
TEST(Network, ValueFollowsTheFormulaAndTheColours)
{
    EnsureChessTables();
    const auto net = MakeNetwork(NetworkBytes(64, 251, 127, 3, 5000));
    static Position mirror;
    SetRandomSeed(11);
    int checked = 0;
    ForEachPlayedPosition(3000, [&](const Position& pos) {
        const int value = EvaluateNetwork(*net, pos);
        EXPECT_EQ(value, ReferenceValue(*net, pos)) << FenOf(pos);
        mirror.CopyBoardFrom(pos);
        mirror.Mirror();
        EXPECT_EQ(value, EvaluateNetwork(*net, mirror)) << FenOf(pos);
        EXPECT_EQ(EvaluateNetwork(EmbeddedNetwork(), pos), EvaluateNetwork(EmbeddedNetwork(), mirror)) << FenOf(pos);
        checked++;
        return !HasFailure();
    });
    EXPECT_EQ(checked, 3000);
    for (const char* fen :
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/3QK3 w - - 0 1", "4k3/pppppppp/8/8/8/8/PPPPPPPP/3QK3 b - - 0 1"}) {
        const Position& pos = FreshPosition(fen);
        EXPECT_GT(
            pos.Side() == WHITE ? EvaluateNetwork(EmbeddedNetwork(), pos) : -EvaluateNetwork(EmbeddedNetwork(), pos),
            300)
            << fen;
    }
}

// Every instruction set this processor has gives the portable path's accumulators, refreshed and
// updated move by move, and its outputs: for the built-in network, and for one whose sums wrap
// around (weights over the whole 16-bit range). Without vector paths, the update is still checked
// against the refresh.
TEST(Network, EveryInstructionSetGivesTheSameNumbers)
{
    EnsureChessTables();
    SimdGuard guard;
    const auto wild = MakeNetwork(NetworkBytes(96, 32767, 32767, 4, -7));
    static Accumulator refreshed[3], updated[3], before[3];
    std::vector<NnueSimd> paths = {NnueSimd::Portable};
    for (NnueSimd simd : {NnueSimd::Sse41, NnueSimd::Avx2})
        if (int(simd) <= int(BestNnueSimd()))
            paths.push_back(simd);
    static Position pos;
    for (const Network* net : {&EmbeddedNetwork(), static_cast<const Network*>(wild.get())}) {
        SetRandomSeed(5);
        int positions = 0;
        for (int game = 0; game < 12; game++) {
            pos.SetFEN(mirrorSeeds[game % std::size(mirrorSeeds)]);
            for (size_t k = 0; k < paths.size(); k++) {
                UseNnueSimd(paths[k]);
                RefreshAccumulator(*net, pos, before[k]);
            }
            for (int ply = 0; ply < 120; ply++) {
                MoveList list;
                GenAllMoves(pos, list);
                if (list.Size() == 0)
                    break;
                const Move m = PickMove(list);
                const BoardChange change = ChangeOf(pos, m);
                pos.MakeMove(m);
                positions++;
                int outputs[3];
                for (size_t k = 0; k < paths.size(); k++) {
                    UseNnueSimd(paths[k]);
                    RefreshAccumulator(*net, pos, refreshed[k]);
                    UpdateAccumulator(*net, before[k], change, updated[k]);
                    outputs[k] = NetworkOutput(*net, refreshed[k], pos.Side());
                    ASSERT_TRUE(SameValues(*net, refreshed[k], updated[k]))
                        << NnueSimdName(paths[k]) << " " << FenOf(pos);
                    ASSERT_TRUE(SameValues(*net, refreshed[0], refreshed[k]))
                        << NnueSimdName(paths[k]) << " " << FenOf(pos);
                    ASSERT_EQ(outputs[0], outputs[k]) << NnueSimdName(paths[k]) << " " << FenOf(pos);
                    before[k] = updated[k];
                }
            }
        }
        EXPECT_GT(positions, 1000);
    }
}

// The search's accumulator stack after random games, from the standard start and from Chess960
// starts, taking moves back now and then and evaluating only some positions (so that updates run
// over several plies, and long runs give way to refreshes): at every position asked for, the
// accumulator is the one a refresh gives. The games reach every kind of move the stack follows.
TEST(AccumulatorStack, IncrementalEqualsRefreshAfterRandomGames)
{
    EnsureChessTables();
    const auto net = MakeNetwork(NetworkBytes(64, 32767, 127, 6));
    static AccumulatorStack stack;
    static Accumulator fresh;
    static Position pos;
    SplitMix64 random {9};
    // Standard games also from positions where castling and en passant come at once.
    const char* const starts[] = {
        START_FEN,
        "r3k2r/pp1ppp1p/8/2P3P1/1p3p2/8/P1PPP1PP/R3K2R w KQkq - 0 1",
        "r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 1",
    };
    int castles = 0, castles960 = 0, enPassant = 0, promotions = 0, nullMoves = 0, compared = 0;
    for (int game = 0; game < 150; game++) {
        const bool chess960 = game % 2 == 1;
        char fen[128];
        pos.SetFEN(chess960 ? Chess960StartFen(int(random.Next() % 960), fen) : starts[game / 2 % 3], chess960);
        stack.Reset(*net);
        std::vector<bool> nulls;  // the line's moves: a null move or not
        for (int step = 0; step < 400; step++) {
            MoveList list;
            GenAllMoves(pos, list);
            const bool backUp = int(nulls.size()) + 1 >= AccumulatorStack::SIZE || random.Next() % 8 == 0;
            if ((list.Size() == 0 || backUp) && !nulls.empty()) {
                if (nulls.back())
                    pos.UnmakeNullMove();
                else
                    pos.UnmakeMove();
                stack.Pop();
                nulls.pop_back();
            } else if (list.Size() == 0) {
                break;
            } else if (!pos.InCheck() && (nulls.empty() || !nulls.back()) && random.Next() % 10 == 0) {
                stack.PushNull();
                pos.MakeNullMove();
                nulls.push_back(true);
                nullMoves++;
            } else {
                // Castling, en passant and promotions, whenever there are some, half the time.
                Move special[256];
                int specials = 0;
                for (int i = 0; i < list.Size(); i++) {
                    const Move s = list.Move(i);
                    if (IsCastle960(s) || IsShortCastle(s) || IsLongCastle(s) || MovePromotion(s) != NOPIECE ||
                        (Type(MovePiece(s)) == PAWN && MoveTo(s) == pos.Ep()))
                        special[specials++] = s;
                }
                const Move m = specials > 0 && random.Next() % 2 == 0
                    ? special[random.Next() % uint64_t(specials)]
                    : list.Move(int(random.Next() % uint64_t(list.Size())));
                castles += !IsCastle960(m) && (IsShortCastle(m) || IsLongCastle(m));
                castles960 += IsCastle960(m);
                enPassant += Type(MovePiece(m)) == PAWN && MoveTo(m) == pos.Ep();
                promotions += MovePromotion(m) != NOPIECE;
                stack.Push(pos, m);
                pos.MakeMove(m);
                nulls.push_back(false);
            }
            if (random.Next() % 3 == 0) {
                RefreshAccumulator(*net, pos, fresh);
                ASSERT_TRUE(SameValues(*net, stack.Current(pos), fresh)) << FenOf(pos);
                ASSERT_EQ(stack.Evaluate(pos), NetworkOutput(*net, fresh, pos.Side())) << FenOf(pos);
                compared++;
            }
        }
    }
    EXPECT_GT(compared, 10000);
    EXPECT_GT(castles, 20);
    EXPECT_GT(castles960, 20);
    EXPECT_GT(enPassant, 20);
    EXPECT_GT(promotions, 20);
    EXPECT_GT(nullMoves, 1000);
}

}  // namespace
