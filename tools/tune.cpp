// quelm_tune: Texel tuning of the modern evaluation's weights on the data generator's files.
//
//   quelm_tune [--epochs N] [--rate R] [--threads N] [--validation F] [--lambda L] [--l2 R]
//              [--note TEXT] --out FILE DATA...
//   quelm_tune --initial --out FILE
//
// Each position's features are counted once (TraceModern); the evaluation is linear in its weights,
// so the tuner minimises the mean squared error between sigmoid(K * eval) and the game's result by
// gradient descent (Adam) over those counts. K is fitted first, on the starting weights, and then
// held. The last part of every file (whole games, mostly) is kept out of the fit for validation, and
// the weights written are those with the lowest validation error seen.
// With --lambda L the fit aims at L * sigmoid(K * search score) + (1 - L) * result instead; the
// errors shown are always against the result. --l2 R adds R times the squared distance of each
// weight from its starting value to the error (rare features then stay near it). --initial writes
// the hand-set weights the tuning started from.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "chess/bitboards.h"
#include "chess/position.h"
#include "eval/modern.h"
#include "platform/platform.h"
#include "tools/trainingdata.h"

namespace {

// The validation error is looked at every this many epochs.
constexpr int CHECK_EPOCHS = 25;

struct Options {
    int epochs = 1500;
    double rate = 1.0;
    int threads = 4;
    double validation = 0.1;
    double lambda = 0.0;
    double l2 = 0.0;
    bool initial = false;
    std::string out;
    std::string note;
    std::vector<std::string> files;
    std::string command;
};

// One position as the tuner sees it: its nonzero feature counts, phase and result.
struct Sample {
    uint32_t first;  // into the shared list of counts
    uint16_t size;
    uint8_t phase;
    uint8_t flags;  // bit 0: White cannot win, bit 1: Black cannot win
    float result;  // 1 White won, 0.5 drawn, 0 Black won
    int16_t score;  // the search's, White's view
};

struct Count {
    uint16_t feature;
    int16_t count;
};

struct DataSet {
    std::vector<Sample> samples;
    std::vector<Count> counts;
    int64_t drawnSkipped = 0;
};

// Weights as the tuner holds them: middle game and end game side by side.
using Weights = std::vector<double>;  // 2 * MODERN_WEIGHT_COUNT

// ---- Starting weights, set by hand ----

int Cen(int i) { return i < 4 ? i : 7 - i; }
// 0 in the corners, 6 in the centre.
int Centrality(int s) { return Cen(s & 7) + Cen(s >> 3); }

std::vector<Score> HandWeights()
{
    std::vector<Score> w(MODERN_WEIGHT_COUNT, Score {0, 0});
    auto at = [&](int group, int i = 0) -> Score& { return w[size_t(ModernGroupOffset(group) + i)]; };
    const Score material[5] = {{85, 110}, {330, 320}, {345, 340}, {480, 550}, {1000, 1050}};
    for (int i = 0; i < 5; i++)
        at(G_MATERIAL, i) = material[i];
    for (int s = 0; s < 64; s++) {
        const int rank = 7 - (s >> 3);  // 0 = rank 1
        const int file = s & 7;
        const int c = Centrality(s) - 3;
        const bool centreFile = file == 3 || file == 4;
        if (rank >= 1 && rank <= 6)
            at(G_PAWN_PST, s) = {centreFile && rank >= 3 ? 10 + 5 * (rank - 3) : 2 * (rank - 1), 6 * (rank - 1)};
        at(G_KNIGHT_PST, s) = {6 * c, 5 * c};
        at(G_BISHOP_PST, s) = {3 * c, 3 * c};
        at(G_ROOK_PST, s) = {rank == 6 ? 15 : 0, 0};
        at(G_QUEEN_PST, s) = {c, 3 * c};
        const int kingMid = rank == 0 ? (file <= 2 || file >= 6 ? 20 : -10) : -15 * rank;
        at(G_KING_PST, s) = {kingMid, 8 * c};
    }
    for (int n = 0; n < 9; n++)
        at(G_KNIGHT_MOBILITY, n) = {4 * (n - 4), 4 * (n - 4)};
    for (int n = 0; n < 14; n++)
        at(G_BISHOP_MOBILITY, n) = {4 * (n - 6), 5 * (n - 6)};
    for (int n = 0; n < 15; n++)
        at(G_ROOK_MOBILITY, n) = {2 * (n - 7), 4 * (n - 7)};
    for (int n = 0; n < 28; n++)
        at(G_QUEEN_MOBILITY, n) = {n - 14, 2 * (n - 14)};
    const int passedMid[8] = {0, 5, 10, 15, 25, 45, 70, 0};
    const int passedEnd[8] = {0, 10, 15, 25, 45, 75, 110, 0};
    for (int r = 1; r < 7; r++) {
        at(G_PASSED, r) = {passedMid[r], passedEnd[r]};
        at(G_PASSED_BLOCKED, r) = {-2 * r, -4 * r};
        at(G_PASSED_FREE, r) = {r * r, 2 * r * r};
        at(G_PASSED_OWN_KING, r) = {0, -r};
        at(G_PASSED_ENEMY_KING, r) = {0, 2 * r};
        at(G_SUPPORTED, r) = {3 * r, 2 * r};
        at(G_PHALANX, r) = {4 * r, 3 * r};
    }
    at(G_ISOLATED) = {-10, -12};
    at(G_DOUBLED) = {-10, -20};
    at(G_BACKWARD) = {-8, -10};
    at(G_THREAT_BY_PAWN) = {50, 40};
    at(G_THREAT_MINOR_ON_MAJOR) = {40, 30};
    at(G_THREAT_ROOK_ON_QUEEN) = {40, 30};
    at(G_HANGING) = {30, 20};
    const Score kingAttack[4] = {{8, 0}, {6, 0}, {8, 0}, {12, 0}};
    const Score safeCheck[4] = {{30, 5}, {20, 5}, {30, 5}, {25, 5}};
    for (int t = 0; t < 4; t++) {
        at(G_KING_ATTACK, t) = kingAttack[t];
        at(G_SAFE_CHECK, t) = safeCheck[t];
    }
    const int attackers[8] = {0, 0, 10, 30, 60, 90, 120, 150};
    for (int n = 0; n < 8; n++)
        at(G_KING_ATTACKERS, n) = {attackers[n], 0};
    // By the rank of the nearest pawn (0 = none): own pawns close in front are cover, enemy
    // pawns close in front are an attack coming.
    const int shield[8] = {-25, 5, 0, -10, -15, -15, -15, -15};
    const int storm[8] = {0, 0, -20, -10, -5, 0, 0, 0};
    for (int r = 0; r < 8; r++) {
        at(G_SHIELD, r) = {shield[r], 0};
        at(G_STORM, r) = {storm[r], 0};
    }
    at(G_BISHOP_PAIR) = {30, 50};
    at(G_OUTPOST, 0) = {25, 15};
    at(G_OUTPOST, 1) = {15, 10};
    at(G_MINOR_BEHIND_PAWN) = {8, 2};
    at(G_BISHOP_PAWNS) = {-2, -5};
    at(G_ROOK_OPEN_FILE) = {25, 10};
    at(G_ROOK_SEMI_OPEN_FILE) = {12, 5};
    at(G_TEMPO) = {15, 5};
    return w;
}

// ---- The weights file ----

// Room for a header line after its "// ".
constexpr size_t HEADER_WIDTH = 100;

bool WriteWeights(const std::string& path, const std::vector<Score>& w, const std::vector<std::string>& header)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::fprintf(f, "// The modern evaluation's weights, written by quelm_tune: do not edit by hand.\n");
    // Lines wrapped at blanks, as the formatter would wrap them.
    for (const std::string& line : header) {
        std::string rest = line;
        std::string indent;
        while (rest.size() + indent.size() > HEADER_WIDTH) {
            size_t cut = rest.rfind(' ', HEADER_WIDTH - indent.size());
            if (cut == std::string::npos || cut == 0)
                cut = rest.find(' ');
            if (cut == std::string::npos)
                break;
            std::fprintf(f, "// %s%s\n", indent.c_str(), rest.substr(0, cut).c_str());
            rest = rest.substr(cut + 1);
            indent = "    ";
        }
        std::fprintf(f, "// %s%s\n", indent.c_str(), rest.c_str());
    }
    std::fprintf(f, "#include \"eval/modern.h\"\n\n// clang-format off\n");
    std::fprintf(f, "const Score ModernWeights[MODERN_WEIGHT_COUNT] = {\n");
    int i = 0;
    for (int g = 0; g < MODERN_GROUP_COUNT; g++) {
        std::fprintf(f, "    // %s\n", MODERN_GROUPS[g].name);
        const int perLine = MODERN_GROUPS[g].size == 64 ? 8 : 6;
        for (int k = 0; k < MODERN_GROUPS[g].size; k++, i++) {
            if (k % perLine == 0)
                std::fprintf(f, "   ");
            std::fprintf(f, " {%d, %d},", w[size_t(i)].mg, w[size_t(i)].eg);
            if (k % perLine == perLine - 1 || k == MODERN_GROUPS[g].size - 1)
                std::fprintf(f, "\n");
        }
    }
    std::fprintf(f, "};\n// clang-format on\n");
    return std::fclose(f) == 0;
}

// ---- Data ----

// The features of records [begin, end), appended to set.
void TraceRange(const std::vector<TrainingRecord>& records, size_t begin, size_t end, DataSet& set)
{
    auto pos = std::make_unique<Position>();
    ModernTrace trace;
    for (size_t i = begin; i < end; i++) {
        if (!TrainingToPosition(records[i], *pos))
            continue;
        TraceModern(*pos, trace);
        if (trace.drawn) {
            set.drawnSkipped++;
            continue;
        }
        Sample s;
        s.first = uint32_t(set.counts.size());
        s.phase = uint8_t(trace.phase);
        s.flags = uint8_t((trace.whiteCannotWin ? 1 : 0) | (trace.blackCannotWin ? 2 : 0));
        const TrainingPosition t = UnpackTraining(records[i]);
        const int result = t.result;
        s.score = int16_t(t.score);
        s.result = result == RESULT_WHITE_WINS ? 1.0f : result == RESULT_DRAW ? 0.5f : 0.0f;
        for (int k = 0; k < MODERN_WEIGHT_COUNT; k++)
            if (trace.count[k])
                set.counts.push_back(Count {uint16_t(k), trace.count[k]});
        s.size = uint16_t(set.counts.size() - s.first);
        set.samples.push_back(s);
    }
}

// Traces records with several threads into one set.
void TraceAll(const std::vector<TrainingRecord>& records, int threads, DataSet& set)
{
    std::vector<DataSet> parts(static_cast<size_t>(threads) + 0);
    std::vector<std::thread> pool;
    const size_t n = records.size();
    for (int t = 0; t < threads; t++)
        pool.emplace_back([&, t] {
            TraceRange(records, n * size_t(t) / size_t(threads), n * size_t(t + 1) / size_t(threads), parts[size_t(t)]);
        });
    for (std::thread& th : pool)
        th.join();
    for (DataSet& p : parts) {
        const uint32_t base = uint32_t(set.counts.size());
        for (Sample s : p.samples) {
            s.first += base;
            set.samples.push_back(s);
        }
        set.counts.insert(set.counts.end(), p.counts.begin(), p.counts.end());
        set.drawnSkipped += p.drawnSkipped;
    }
}

bool ReadFile(const std::string& name, std::vector<TrainingRecord>& records)
{
    FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "cannot read %s\n", name.c_str());
        return false;
    }
    TrainingRecord buffer[4096];
    size_t n;
    while ((n = ReadTrainingRecords(f, buffer, 4096)) > 0)
        records.insert(records.end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

// ---- The fit ----

double Sigmoid(double k, double eval) { return 1.0 / (1.0 + std::pow(10.0, -k * eval / 400.0)); }

// The linear evaluation with real-valued weights, White's view, before the cannot-win rule.
inline double LinearEval(const DataSet& set, const Sample& s, const double* w, double& mg, double& eg)
{
    mg = 0;
    eg = 0;
    const Count* c = &set.counts[s.first];
    for (int i = 0; i < s.size; i++) {
        mg += c[i].count * w[2 * c[i].feature];
        eg += c[i].count * w[2 * c[i].feature + 1];
    }
    return (mg * s.phase + eg * (MODERN_PHASE_MAX - s.phase)) / MODERN_PHASE_MAX;
}

// The evaluation exactly as the engine computes it with these weights rounded.
int IntegerEval(const DataSet& set, const Sample& s, const std::vector<Score>& w)
{
    int32_t mg = 0, eg = 0;
    const Count* c = &set.counts[s.first];
    for (int i = 0; i < s.size; i++) {
        mg += c[i].count * w[c[i].feature].mg;
        eg += c[i].count * w[c[i].feature].eg;
    }
    int score = (mg * s.phase + eg * (MODERN_PHASE_MAX - s.phase)) / MODERN_PHASE_MAX;
    if ((s.flags & 1) && score > 0)
        score = 0;
    if ((s.flags & 2) && score < 0)
        score = 0;
    return score;
}

template <typename Work> void Parallel(int threads, size_t n, Work&& work)
{
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++)
        pool.emplace_back([&, t] { work(t, n * size_t(t) / size_t(threads), n * size_t(t + 1) / size_t(threads)); });
    for (std::thread& th : pool)
        th.join();
}

double Error(const DataSet& set, const std::vector<Score>& w, double k, int threads)
{
    std::vector<double> sums(size_t(threads), 0.0);
    Parallel(threads, set.samples.size(), [&](int t, size_t begin, size_t end) {
        double e = 0;
        for (size_t i = begin; i < end; i++) {
            const Sample& s = set.samples[i];
            const double d = Sigmoid(k, IntegerEval(set, s, w)) - s.result;
            e += d * d;
        }
        sums[size_t(t)] = e;
    });
    double e = 0;
    for (double v : sums)
        e += v;
    return set.samples.empty() ? 0 : e / double(set.samples.size());
}

// K by golden-section search on the error of the starting weights.
double FitK(const DataSet& set, const std::vector<Score>& w, int threads)
{
    double lo = 0.1, hi = 3.0;
    const double g = (std::sqrt(5.0) - 1) / 2;
    double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    double fa = Error(set, w, a, threads), fb = Error(set, w, b, threads);
    for (int i = 0; i < 40; i++) {
        if (fa < fb) {
            hi = b;
            b = a;
            fb = fa;
            a = hi - g * (hi - lo);
            fa = Error(set, w, a, threads);
        } else {
            lo = a;
            a = b;
            fa = fb;
            b = lo + g * (hi - lo);
            fb = Error(set, w, b, threads);
        }
    }
    return (lo + hi) / 2;
}

// The gradient of the mean squared error over the weights.
// The target is the result, or with lambda > 0 a blend of it and the search's score.
void Gradient(const DataSet& set, const Weights& w, double k, double lambda, int threads, std::vector<double>& grad)
{
    std::vector<std::vector<double>> parts(size_t(threads), std::vector<double>(w.size(), 0.0));
    Parallel(threads, set.samples.size(), [&](int t, size_t begin, size_t end) {
        std::vector<double>& g = parts[size_t(t)];
        for (size_t i = begin; i < end; i++) {
            const Sample& s = set.samples[i];
            double mg, eg;
            const double e = LinearEval(set, s, w.data(), mg, eg);
            // The cannot-win rule holds the score at 0: no gradient there.
            if (((s.flags & 1) && e > 0) || ((s.flags & 2) && e < 0))
                continue;
            const double sig = Sigmoid(k, e);
            const double target = lambda * Sigmoid(k, s.score) + (1 - lambda) * s.result;
            const double d = 2 * (sig - target) * sig * (1 - sig) * k * std::log(10.0) / 400.0;
            const double dm = d * s.phase / MODERN_PHASE_MAX;
            const double de = d * (MODERN_PHASE_MAX - s.phase) / MODERN_PHASE_MAX;
            const Count* c = &set.counts[s.first];
            for (int j = 0; j < s.size; j++) {
                g[2 * c[j].feature] += dm * c[j].count;
                g[2 * c[j].feature + 1] += de * c[j].count;
            }
        }
    });
    std::fill(grad.begin(), grad.end(), 0.0);
    for (const std::vector<double>& g : parts)
        for (size_t i = 0; i < grad.size(); i++)
            grad[i] += g[i];
    for (double& v : grad)
        v /= double(set.samples.size());
}

std::vector<Score> Rounded(const Weights& w)
{
    std::vector<Score> r(MODERN_WEIGHT_COUNT);
    for (int i = 0; i < MODERN_WEIGHT_COUNT; i++)
        r[size_t(i)] = Score {int32_t(std::lround(w[size_t(2 * i)])), int32_t(std::lround(w[size_t(2 * i + 1)]))};
    return r;
}

bool ParseOptions(int argc, char** argv, Options& o)
{
    o.command = "quelm_tune";
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--initial") {
            o.initial = true;
        } else if (a == "--epochs" && (v = value())) {
            o.epochs = std::atoi(v);
        } else if (a == "--rate" && (v = value())) {
            o.rate = std::atof(v);
        } else if (a == "--threads" && (v = value())) {
            o.threads = std::max(1, std::atoi(v));
        } else if (a == "--validation" && (v = value())) {
            o.validation = std::atof(v);
        } else if (a == "--lambda" && (v = value())) {
            o.lambda = std::atof(v);
        } else if (a == "--l2" && (v = value())) {
            o.l2 = std::atof(v);
        } else if (a == "--out" && (v = value())) {
            o.out = v;
        } else if (a == "--note" && (v = value())) {
            o.note = v;
            continue;  // kept out of the command shown: it is shown on its own
        } else if (!a.empty() && a[0] != '-') {
            o.files.push_back(a);
        } else {
            return false;
        }
        o.command += " " + a + (v ? " " + std::string(v) : "");
    }
    return !o.out.empty() && (o.initial || !o.files.empty());
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr,
            "usage: quelm_tune [--epochs N] [--rate R] [--threads N] [--validation F] "
            "[--lambda L] [--l2 R] [--note TEXT] --out FILE DATA...\n       quelm_tune --initial --out FILE\n");
        return 2;
    }
    if (o.initial)
        return WriteWeights(o.out, HandWeights(), {"Set by hand, the starting point of the tuning:", "  " + o.command})
            ? 0
            : 1;

    InitTables();
    InitHashKeys();
    const int64_t start = PlatformMilliseconds();
    std::vector<TrainingRecord> train, valid;
    for (const std::string& name : o.files) {
        std::vector<TrainingRecord> records;
        if (!ReadFile(name, records))
            return 1;
        const size_t cut = records.size() - size_t(double(records.size()) * o.validation);
        train.insert(train.end(), records.begin(), records.begin() + long(cut));
        valid.insert(valid.end(), records.begin() + long(cut), records.end());
    }
    DataSet trainSet, validSet;
    TraceAll(train, o.threads, trainSet);
    TraceAll(valid, o.threads, validSet);
    std::printf("%zu training and %zu validation positions (%lld drawn by material left out), traced in %.1f s\n",
        trainSet.samples.size(), validSet.samples.size(), (long long)(trainSet.drawnSkipped + validSet.drawnSkipped),
        double(PlatformMilliseconds() - start) / 1000.0);
    if (trainSet.samples.empty())
        return 1;

    const std::vector<Score> initial(ModernWeights, ModernWeights + MODERN_WEIGHT_COUNT);
    const double k = FitK(trainSet, initial, o.threads);
    const double trainBefore = Error(trainSet, initial, k, o.threads);
    const double validBefore = Error(validSet, initial, k, o.threads);
    std::printf("K = %.4f; error before: training %.6f, validation %.6f\n", k, trainBefore, validBefore);
    std::fflush(stdout);

    Weights w(2 * MODERN_WEIGHT_COUNT);
    for (int i = 0; i < MODERN_WEIGHT_COUNT; i++) {
        w[size_t(2 * i)] = initial[size_t(i)].mg;
        w[size_t(2 * i + 1)] = initial[size_t(i)].eg;
    }
    const Weights start0 = w;
    // Adam, full batch. The weights kept are those of the check with the lowest validation error.
    std::vector<Score> best = initial;
    double bestValid = validBefore;
    int bestEpoch = 0;
    const double beta1 = 0.9, beta2 = 0.999, epsilon = 1e-8;
    std::vector<double> grad(w.size()), m(w.size(), 0.0), v(w.size(), 0.0);
    for (int epoch = 1; epoch <= o.epochs; epoch++) {
        Gradient(trainSet, w, k, o.lambda, o.threads, grad);
        for (size_t i = 0; i < w.size(); i++)
            grad[i] += 2 * o.l2 * (w[i] - start0[i]);
        const double c1 = 1 - std::pow(beta1, epoch), c2 = 1 - std::pow(beta2, epoch);
        for (size_t i = 0; i < w.size(); i++) {
            m[i] = beta1 * m[i] + (1 - beta1) * grad[i];
            v[i] = beta2 * v[i] + (1 - beta2) * grad[i] * grad[i];
            w[i] -= o.rate * (m[i] / c1) / (std::sqrt(v[i] / c2) + epsilon);
        }
        if (epoch % CHECK_EPOCHS == 0 || epoch == o.epochs) {
            const std::vector<Score> r = Rounded(w);
            const double validError = validSet.samples.empty() ? 0 : Error(validSet, r, k, o.threads);
            if (validSet.samples.empty() || validError < bestValid) {
                best = r;
                bestValid = validError;
                bestEpoch = epoch;
            }
            if (epoch % (4 * CHECK_EPOCHS) == 0 || epoch == o.epochs) {
                std::printf("epoch %d: training %.6f, validation %.6f (%.0f s)\n", epoch,
                    Error(trainSet, r, k, o.threads), validError, double(PlatformMilliseconds() - start) / 1000.0);
                std::fflush(stdout);
            }
        }
    }
    const std::vector<Score>& tuned = best;
    const double trainAfter = Error(trainSet, tuned, k, o.threads);
    const double validAfter = Error(validSet, tuned, k, o.threads);
    std::printf("error after (epoch %d): training %.6f, validation %.6f\n", bestEpoch, trainAfter, validAfter);

    char line[256];
    std::vector<std::string> header = {"Made by:", "  " + o.command};
    if (!o.note.empty())
        header.push_back("Data: " + o.note);
    std::snprintf(line, sizeof line, "%zu training and %zu validation positions (the last %.0f %% of each file).",
        trainSet.samples.size(), validSet.samples.size(), 100 * o.validation);
    header.push_back(line);
    std::snprintf(line, sizeof line,
        "K = %.4f. Weights of epoch %d. Mean squared error before -> after: training %.6f -> %.6f, "
        "validation %.6f -> %.6f.",
        k, bestEpoch, trainBefore, trainAfter, validBefore, validAfter);
    header.push_back(line);
    return WriteWeights(o.out, tuned, header) ? 0 : 1;
}
