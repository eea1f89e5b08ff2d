/*
 * Loads training records, fits the float network to them with Adam on several threads, and
 * measures the loss of the float or integer network. Epoch shuffles an index over the records and
 * passes it batch by batch to Step, which first fills one gradient per chunk, then sums these and
 * moves the parameters. The parallel passes share one Workers, whose Run must finish before the
 * next begins. Threads draw work from an atomic counter but store results by chunk or block
 * number, so which thread did what leaves no trace in the sums.
 */
#include "tools/network_trainer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <numeric>
#include <thread>

namespace trainer {

// A batch's chunks are at least this many positions, and a batch has at most MAX_CHUNKS of them.
constexpr size_t MIN_CHUNK = 1024;
constexpr size_t MAX_CHUNKS = 64;
// Losses are summed over blocks of this many records, then the blocks in order.
constexpr size_t LOSS_BLOCK = 4096;
// Parameters are summed and stepped in blocks of this many, each while its chunks' rows are in cache.
constexpr size_t STEP_BLOCK = 2048;
constexpr float BETA1 = 0.9f;
constexpr float BETA2 = 0.999f;
// Keeps the step finite for a parameter whose gradient has been zero so far: 0 / (0 + EPSILON)
// leaves it where it is.
constexpr float EPSILON = 1e-8f;
constexpr float RATE_DROP = 0.3f;
constexpr double DROP_AT[2] = {0.7, 0.9};

// Threads that run one job at a time, the caller's thread as number 0.
struct Workers {
    // The count includes the caller, so 4 starts three threads and 1 starts none. They start in
    // the body, once the mutex, the conditions and the counters declared after the vector exist.
    explicit Workers(int n)
        : count(n)
    {
        for (int t = 1; t < n; t++)
            threads.emplace_back([this, t] { Loop(t); });
    }
    ~Workers()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
            // Loop sleeps until the generation changes and looks at quit only then; without this
            // step the joins below would wait forever.
            generation++;
        }
        wake.notify_all();
        for (std::thread& t : threads)
            t.join();
    }

    // Runs job(t) for every thread t and returns when all are done.
    void Run(const std::function<void(int)>& job)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Only the address is kept, which is enough because Run outlives the use of the job by
            // every thread.
            current = &job;
            pending = count - 1;
            generation++;
        }
        wake.notify_all();
        job(0);
        std::unique_lock<std::mutex> lock(mutex);
        // The others may have finished before this wait begins; the test of pending catches that,
        // and with one thread it holds at once.
        done.wait(lock, [this] { return pending == 0; });
    }

    void Loop(int t)
    {
        // Matches the initial generation, so a thread that first gets the lock after a job was
        // posted still sees a change and takes it.
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return generation != seen; });
            seen = generation;
            if (quit)
                return;
            const std::function<void(int)>* job = current;
            // The job runs unlocked, or the threads would take turns instead of working side by
            // side.
            lock.unlock();
            (*job)(t);
            lock.lock();
            if (--pending == 0)
                done.notify_one();
        }
    }

    int count;
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    const std::function<void(int)>* current = nullptr;
    int pending = 0;
    uint64_t generation = 0;
    bool quit = false;
};

// Adds to data without clearing it, so after a failure it may hold the records of the files before
// the bad one.
bool LoadData(const std::vector<std::string>& files, const DataSettings& settings, DataSet& data, std::string& error)
{
    // All sizes are needed before any reading, as a file's share under the cap depends on the
    // total.
    std::vector<int64_t> sizes;
    int64_t total = 0;
    for (const std::string& name : files) {
        std::error_code failed;
        const uintmax_t bytes = std::filesystem::file_size(name, failed);
        if (failed) {
            error = "cannot read " + name;
            return false;
        }
        sizes.push_back(int64_t(bytes / TRAINING_RECORD_BYTES));
        total += sizes.back();
    }
    const bool capped = settings.maxPositions > 0 && settings.maxPositions < total;
    std::vector<TrainingRecord> records;
    for (size_t i = 0; i < files.size(); i++) {
        // Files of 3000 and 1000 records under a cap of 1000 give 750 and 250. Rounding down keeps
        // the sum within the cap, and capped implies a total above 0.
        const int64_t wanted = capped ? sizes[i] * settings.maxPositions / total : sizes[i];
        FILE* f = std::fopen(files[i].c_str(), "rb");
        if (f == nullptr) {
            error = "cannot read " + files[i];
            return false;
        }
        // Records only up to the size seen above: a file being written grows meanwhile.
        records.resize(size_t(wanted));
        records.resize(ReadTrainingRecords(f, records.data(), records.size()));
        std::fclose(f);
        const size_t n = records.size();
        // The split goes by place in the file, before records are filtered out: of 1005 records at
        // 0.1, the last 100 are for validation, whatever is dropped.
        const size_t cut = n - size_t(double(n) * settings.validation);
        data.read += int64_t(n);
        for (size_t k = 0; k < n; k++) {
            const TrainingRecord& r = records[k];
            if (!RecordIsValid(r)) {
                data.invalid++;
                continue;
            }
            const int score = UnpackTraining(r).score;
            if (settings.maxScore > 0 && (score > settings.maxScore || score < -settings.maxScore)) {
                data.bigScores++;
                continue;
            }
            (k < cut ? data.train : data.valid).push_back(r);
        }
    }
    return true;
}

// Each threshold passed multiplies once more: 0.001 becomes 0.0003 at 0.7 and 0.00009 at 0.9.
float StepRate(const TrainSettings& settings, double done)
{
    float rate = settings.rate;
    for (double at : DROP_AT)
        if (done >= at)
            rate *= RATE_DROP;
    return rate;
}

// The chunk size is fixed here from the full batch: 16384 gives 1024 and 16 chunks, 100000 gives
// 1563 and 64. The shuffle takes the complemented seed to draw from another stream than the
// initial weights.
NetTrainer::NetTrainer(const TrainSettings& s)
    : net(RandomNet(s.hidden, s.seed))
    , settings(s)
    , chunk(std::max(MIN_CHUNK, (size_t(s.batch) + MAX_CHUNKS - 1) / MAX_CHUNKS))
    , workers(std::make_unique<Workers>(s.threads))
    , shuffle(~s.seed)
{
    const size_t chunks = (size_t(s.batch) + chunk - 1) / chunk;
    const size_t params = ParamCount(s.hidden);
    chunkGrads.assign(chunks, std::vector<float>(params, 0.0f));
    chunkLoss.assign(chunks, 0.0);
    scratch.assign(size_t(s.threads), std::vector<float>(size_t(4 * s.hidden)));
    moment1.assign(params, 0.0f);
    moment2.assign(params, 0.0f);
}

// Defined here, where Workers is a complete type, as the unique_ptr must be able to delete it.
NetTrainer::~NetTrainer() = default;

double NetTrainer::Epoch(const std::vector<TrainingRecord>& records)
{
    const size_t n = records.size();
    // The order carries over between epochs, each shuffling the last one's result; it starts
    // afresh only when the number of records changes.
    if (order.size() != n) {
        order.resize(n);
        std::iota(order.begin(), order.end(), 0u);
    }
    for (size_t i = n; i > 1; i--)
        std::swap(order[i - 1], order[size_t(shuffle.Next() % i)]);
    // Rounded up, so 40000 records in batches of 16384 make three steps, the last of 7232.
    const size_t batches = (n + size_t(settings.batch) - 1) / size_t(settings.batch);
    const double all = double(batches) * std::max(1, settings.epochs);
    double loss = 0;
    for (size_t b = 0; b < batches; b++) {
        rate = StepRate(settings, (double(epochs) * double(batches) + double(b)) / all);
        const size_t start = b * size_t(settings.batch);
        loss += Step(records, start, std::min(size_t(settings.batch), n - start), rate);
    }
    epochs++;
    return n ? loss / double(n) : 0;
}

double NetTrainer::Step(const std::vector<TrainingRecord>& records, size_t start, size_t size, float stepRate)
{
    const size_t chunks = (size + chunk - 1) / chunk;
    const Kernels kernels = BestKernels();
    std::atomic<size_t> nextChunk = 0;
    workers->Run([&](int t) {
        Features features;
        float* work = scratch[size_t(t)].data();
        // The increment hands each chunk to exactly one thread, so its gradient and loss need no
        // lock.
        for (size_t c; (c = nextChunk++) < chunks;) {
            float* grad = chunkGrads[c].data();
            double loss = 0;
            const size_t end = start + std::min(size, (c + 1) * chunk);
            for (size_t k = start + c * chunk; k < end; k++) {
                // Shuffled records lie scattered in memory, so one is fetched eight positions
                // ahead of its use.
                if (k + 8 < end)
                    __builtin_prefetch(&records[order[k + 8]]);
                const TrainingRecord& r = records[order[k]];
                RecordFeatures(r, features);
                loss += Backprop(net, features, RecordTarget(r, settings.lambda), grad, work, kernels);
            }
            chunkLoss[c] = loss;
        }
    });
    // Counted before the corrections, which would otherwise divide by 0 on the first step. There m
    // is 0.1 g and correct1 is 0.1, so the full gradient comes back.
    steps++;
    const float correct1 = float(1.0 - std::pow(double(BETA1), double(steps)));
    const float correct2 = float(1.0 - std::pow(double(BETA2), double(steps)));
    // Divides by the actual size, so a short last batch still steps by a mean gradient.
    const float scale = 1.0f / float(size);
    const size_t params = net.params.size();
    const size_t blocks = (params + STEP_BLOCK - 1) / STEP_BLOCK;
    std::atomic<size_t> nextBlock = 0;
    workers->Run([&](int) {
        float sum[STEP_BLOCK];
        for (size_t b; (b = nextBlock++) < blocks;) {
            const size_t begin = b * STEP_BLOCK, n = std::min(STEP_BLOCK, params - begin);
            std::fill(sum, sum + n, 0.0f);
            for (size_t c = 0; c < chunks; c++) {
                float* __restrict g = chunkGrads[c].data() + begin;
                for (size_t i = 0; i < n; i++) {
                    sum[i] += g[i];
                    // Backprop adds to what is there, so the gradient must be zero again before
                    // the next batch.
                    g[i] = 0.0f;
                }
            }
            float* __restrict w = net.params.data() + begin;
            float* __restrict m = moment1.data() + begin;
            float* __restrict v = moment2.data() + begin;
            for (size_t i = 0; i < n; i++) {
                const float g = sum[i] * scale;
                m[i] = BETA1 * m[i] + (1.0f - BETA1) * g;
                v[i] = BETA2 * v[i] + (1.0f - BETA2) * g * g;
                w[i] -= stepRate * (m[i] / correct1) / (std::sqrt(v[i] / correct2) + EPSILON);
            }
            // Every parameter but the output bias stays where the integer network can follow.
            const size_t clamped = std::min(n, params - 1 - begin);
            // The output bias is the last parameter, so only the block that holds it clamps one
            // fewer than n.
            for (size_t i = 0; i < clamped; i++)
                w[i] = std::clamp(w[i], -WEIGHT_LIMIT, WEIGHT_LIMIT);
        }
    });
    double loss = 0;
    for (size_t c = 0; c < chunks; c++)
        loss += chunkLoss[c];
    return loss;
}

// Threads call eval at the same time, so it must only read what they share. It returns the output
// before the sigmoid.
template <class Eval> double NetTrainer::MeanLoss(const std::vector<TrainingRecord>& records, Eval eval)
{
    const size_t blocks = (records.size() + LOSS_BLOCK - 1) / LOSS_BLOCK;
    std::vector<double> sums(blocks, 0.0);
    std::atomic<size_t> nextBlock = 0;
    workers->Run([&](int) {
        Features features;
        for (size_t b; (b = nextBlock++) < blocks;) {
            double sum = 0;
            const size_t end = std::min(records.size(), (b + 1) * LOSS_BLOCK);
            for (size_t k = b * LOSS_BLOCK; k < end; k++) {
                RecordFeatures(records[k], features);
                const float d = Sigmoid(eval(features)) - RecordTarget(records[k], settings.lambda);
                sum += double(d) * double(d);
            }
            sums[b] = sum;
        }
    });
    double sum = 0;
    for (double s : sums)
        sum += s;
    return records.empty() ? 0 : sum / double(records.size());
}

double NetTrainer::Loss(const std::vector<TrainingRecord>& records)
{
    return MeanLoss(records, [&](const Features& f) { return EvaluateFloat(net, f); });
}

double NetTrainer::Loss(const std::vector<TrainingRecord>& records, const QuantNet& quant)
{
    // Centipawns go back to the float output's unit before the sigmoid: 200 becomes 0.5.
    return MeanLoss(records, [&](const Features& f) { return float(EvaluateQuant(quant, f)) / float(SCALE); });
}

}  // namespace trainer
