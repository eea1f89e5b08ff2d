// quelm_train: fits the evaluation network to the data generator's files and writes the network file.
//
//   quelm_train [--hidden H] [--lambda L] [--epochs N] [--batch N] [--lr R] [--threads N] [--seed S]
//               [--validation F] [--max-score CP] [--max-positions N] --out FILE DATA...
//   quelm_train --evaluate NETWORK [--lambda L] [--validation F] ... DATA...
//
// The target mixes the game's result and the search's score: lambda * result + (1 - lambda) *
// sigmoid(score / 400), for the side to move. Adam on shuffled mini-batches; the learning rate drops
// to 0.3 of itself 70 % of the way through the steps and again at 90 %. The last part of each file is kept
// out of the fit for validation; the losses shown are mean squared errors against the target, of
// the float model and of the integer network written. The network file is written after every
// epoch, so that a run cut short leaves the last one. The same data, options and seed give the
// same file, with any number of threads. --evaluate measures a network file on the data instead.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/network_model.h"
#include "tools/network_trainer.h"

namespace {

struct Options {
    trainer::TrainSettings train;
    trainer::DataSettings data;
    std::string out;
    std::string evaluate;
    std::vector<std::string> files;
    std::string command;
};

bool ParseOptions(int argc, char** argv, Options& o)
{
    o.train.threads = 4;
    o.command = "quelm_train";
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--hidden" && (v = value())) {
            o.train.hidden = std::atoi(v);
        } else if (a == "--lambda" && (v = value())) {
            o.train.lambda = float(std::atof(v));
        } else if (a == "--epochs" && (v = value())) {
            o.train.epochs = std::atoi(v);
        } else if (a == "--batch" && (v = value())) {
            o.train.batch = std::atoi(v);
        } else if (a == "--lr" && (v = value())) {
            o.train.rate = float(std::atof(v));
        } else if (a == "--threads" && (v = value())) {
            o.train.threads = std::atoi(v);
        } else if (a == "--seed" && (v = value())) {
            o.train.seed = std::strtoull(v, nullptr, 10);
        } else if (a == "--validation" && (v = value())) {
            o.data.validation = std::atof(v);
        } else if (a == "--max-score" && (v = value())) {
            o.data.maxScore = std::atoi(v);
        } else if (a == "--max-positions" && (v = value())) {
            o.data.maxPositions = std::strtoll(v, nullptr, 10);
        } else if (a == "--out" && (v = value())) {
            o.out = v;
        } else if (a == "--evaluate" && (v = value())) {
            o.evaluate = v;
        } else if (!a.empty() && a[0] != '-') {
            o.files.push_back(a);
        } else {
            return false;
        }
        o.command += " " + a + (v ? " " + std::string(v) : "");
    }
    const trainer::TrainSettings& t = o.train;
    if (t.hidden <= 0 || t.hidden % trainer::HIDDEN_STEP != 0 || t.hidden > trainer::MAX_HIDDEN) {
        std::fprintf(stderr, "--hidden: a multiple of %d up to %d\n", trainer::HIDDEN_STEP, trainer::MAX_HIDDEN);
        return false;
    }
    if (t.epochs < 0 || t.batch < 1 || t.threads < 1 || o.data.validation < 0 || o.data.validation >= 1)
        return false;
    return (!o.out.empty() || !o.evaluate.empty()) && !o.files.empty();
}

double Seconds(int64_t since) { return double(PlatformMilliseconds() - since) / 1000.0; }

// Measures a network file on the data.
int Evaluate(const Options& o, const trainer::DataSet& data)
{
    trainer::QuantNet quant;
    std::string error;
    if (!trainer::ReadNetFile(o.evaluate, quant, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    trainer::TrainSettings settings = o.train;
    settings.hidden = quant.hidden;
    settings.batch = 1;
    trainer::NetTrainer measure(settings);
    std::printf("%s (hidden %d): training %.6f, validation %.6f\n", o.evaluate.c_str(), quant.hidden,
        measure.Loss(data.train, quant), measure.Loss(data.valid, quant));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr,
            "usage: quelm_train [--hidden H] [--lambda L] [--epochs N] [--batch N] [--lr R] [--threads N] "
            "[--seed S]\n                   [--validation F] [--max-score CP] [--max-positions N] --out FILE "
            "DATA...\n       quelm_train --evaluate NETWORK [options] DATA...\n");
        return 2;
    }
    std::printf("%s\n", o.command.c_str());
    const int64_t start = PlatformMilliseconds();
    trainer::DataSet data;
    std::string error;
    if (!trainer::LoadData(o.files, o.data, data, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("%" PRId64 " records read from %zu files: %zu training, %zu validation; left out %" PRId64
                " with |score| > %d and %" PRId64 " invalid (%.1f s)\n",
        data.read, o.files.size(), data.train.size(), data.valid.size(), data.bigScores, o.data.maxScore, data.invalid,
        Seconds(start));
    if (!o.evaluate.empty())
        return Evaluate(o, data);
    if (data.train.empty())
        return 1;

    const trainer::TrainSettings& s = o.train;
    trainer::NetTrainer trainer(s);
    std::printf("network 768 -> %d -> 1, %zu parameters; lambda %.2f, batch %d, rate %g, seed %" PRIu64
                ", %d threads, %s kernels\n",
        s.hidden, trainer.net.params.size(), double(s.lambda), s.batch, double(s.rate), s.seed, s.threads,
        trainer::HasAvx2Kernels() ? "AVX2" : "portable");
    std::printf("epoch 0: training %.6f, validation %.6f\n", trainer.Loss(data.train), trainer.Loss(data.valid));
    std::fflush(stdout);
    for (int epoch = 1; epoch <= s.epochs; epoch++) {
        const int64_t begin = PlatformMilliseconds();
        const double trainLoss = trainer.Epoch(data.train);
        const double seconds = Seconds(begin);
        const trainer::QuantNet quant = trainer::Quantise(trainer.net);
        const double perSecond = seconds > 0 ? double(data.train.size()) / seconds : 0;
        std::printf("epoch %d/%d: rate %g, training %.6f, validation %.6f (quantised %.6f); %.2f M positions/s "
                    "(%.2f M a thread), %.1f s\n",
            epoch, s.epochs, double(trainer.rate), trainLoss, trainer.Loss(data.valid), trainer.Loss(data.valid, quant),
            perSecond / 1e6, perSecond / 1e6 / s.threads, seconds);
        std::fflush(stdout);
        if (!trainer::WriteNetFile(o.out, quant)) {
            std::fprintf(stderr, "cannot write %s\n", o.out.c_str());
            return 1;
        }
    }
    const trainer::QuantNet quant = trainer::Quantise(trainer.net);
    if (!trainer::WriteNetFile(o.out, quant)) {
        std::fprintf(stderr, "cannot write %s\n", o.out.c_str());
        return 1;
    }
    std::printf("%s written (%zu bytes): training %.6f float, %.6f quantised; validation %.6f float, %.6f "
                "quantised; %.0f s in all\n",
        o.out.c_str(), trainer::NetFileBytes(s.hidden), trainer.Loss(data.train), trainer.Loss(data.train, quant),
        trainer.Loss(data.valid), trainer.Loss(data.valid, quant), Seconds(start));
    return 0;
}
