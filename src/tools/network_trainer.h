#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/network_model.h"
#include "tools/trainingdata.h"

// Fitting the evaluation network to the data generator's records: the mean squared error between
// sigmoid(out) and the record's target (network_model.h), by Adam on mini-batches.
namespace trainer {

struct DataSettings {
    // The last part of each file (whole games, mostly) is kept for validation.
    double validation = 0.1;
    // Records whose score is further from 0 than this are left out; 0 keeps them all.
    int maxScore = 3000;
    // At most this many records in all, the same share of each file from its start; 0: all of them.
    int64_t maxPositions = 0;
};

struct DataSet {
    std::vector<TrainingRecord> train;
    std::vector<TrainingRecord> valid;
    int64_t read = 0;
    int64_t invalid = 0;
    int64_t bigScores = 0;
};

// Reads the records the files hold now: a file still being written may end in part of a record,
// which is left out. False with the reason in error when a file cannot be read.
bool LoadData(const std::vector<std::string>& files, const DataSettings& settings, DataSet& data, std::string& error);

struct TrainSettings {
    int hidden = 256;
    float lambda = 0.1f;
    int epochs = 10;
    int batch = 16384;
    float rate = 0.001f;
    int threads = 1;
    uint64_t seed = 1;
};

// The learning rate of a step, given the part of all the epochs' steps done before it: the rate,
// times 0.3 from 70 % of the way on and times 0.3 again from 90 %.
float StepRate(const TrainSettings& settings, double done);

struct Workers;

// The network being fitted with the optimiser's state. A batch is cut into chunks of a size that
// depends on the batch alone, each with a gradient of its own that the threads take in turn; the
// chunks' gradients are summed in chunk order, so that the same seed gives the same network with
// any number of threads.
class NetTrainer {
public:
    explicit NetTrainer(const TrainSettings& settings);
    ~NetTrainer();
    NetTrainer(const NetTrainer&) = delete;
    NetTrainer& operator=(const NetTrainer&) = delete;

    // One pass over the records in an order shuffled from the seed, a step a batch; returns the mean
    // loss of the positions, each measured in its batch before the step.
    double Epoch(const std::vector<TrainingRecord>& records);
    // The mean loss of the float model, and of the integer network, over the records.
    double Loss(const std::vector<TrainingRecord>& records);
    double Loss(const std::vector<TrainingRecord>& records, const QuantNet& quant);

    FloatNet net;
    // The learning rate of the last step taken.
    float rate = 0;

private:
    double Step(const std::vector<TrainingRecord>& records, size_t start, size_t size, float stepRate);
    template <class Eval> double MeanLoss(const std::vector<TrainingRecord>& records, Eval eval);

    TrainSettings settings;
    size_t chunk;
    std::unique_ptr<Workers> workers;
    std::vector<std::vector<float>> chunkGrads;
    std::vector<double> chunkLoss;
    std::vector<std::vector<float>> scratch;  // a thread's accumulators and their gradients
    std::vector<float> moment1;
    std::vector<float> moment2;
    int64_t steps = 0;
    int epochs = 0;
    std::vector<uint32_t> order;
    TrainRandom shuffle;
};

}  // namespace trainer
