#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "eval_fixture.h"
#include "scratch.h"
#include "tools/network_trainer.h"

using namespace trainer;

namespace {

// Records of played games, scored by material: White's material less Black's, the game's result
// its sign.
std::vector<TrainingRecord> PlayedRecords(int count)
{
    EnsureChessTables();
    SetRandomSeed(2027);
    std::vector<TrainingRecord> records;
    ForEachPlayedPosition(count, [&](const Position& pos) {
        const int score = pos.Material(WHITE) - pos.Material(BLACK);
        const int result = score > 100 ? RESULT_WHITE_WINS : score < -100 ? RESULT_BLACK_WINS : RESULT_DRAW;
        records.push_back(PackTraining(pos, score, result));
        return true;
    });
    return records;
}

std::string Bytes(const std::vector<TrainingRecord>& records)
{
    return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(TrainingRecord));
}

// Records numbered by their score.
std::vector<TrainingRecord> Numbered(int first, int count)
{
    std::vector<TrainingRecord> records;
    for (int i = 0; i < count; i++)
        records.push_back(PackTraining(FreshPosition(), first + i, RESULT_DRAW));
    return records;
}

std::vector<int> Scores(const std::vector<TrainingRecord>& records)
{
    std::vector<int> scores;
    for (const TrainingRecord& r : records)
        scores.push_back(UnpackTraining(r).score);
    return scores;
}

std::vector<int> Range(int first, int count)
{
    std::vector<int> v;
    for (int i = 0; i < count; i++)
        v.push_back(first + i);
    return v;
}

// The last tenth of each file is for validation; part of a record at the end of a file being
// written, records of no position and scores beyond the bound are left out; a cap takes the same
// share from the start of each file.
TEST(NetworkTrainer, LoadDataSplitsEachFile)
{
    ScratchDir dir;
    std::vector<TrainingRecord> a = Numbered(0, 20), b = Numbered(100, 10);
    b[3] = PackTraining(FreshPosition(), 5000, RESULT_DRAW);
    b[5].bytes[8] = 0xff;  // the code of no piece
    const std::string fileA = dir.Write("a.bin", Bytes(a) + std::string(7, '\0'));
    const std::string fileB = dir.Write("b.bin", Bytes(b));

    DataSet data;
    std::string error;
    ASSERT_TRUE(LoadData({fileA, fileB}, DataSettings(), data, error)) << error;
    EXPECT_EQ(data.read, 30);
    EXPECT_EQ(data.invalid, 1);
    EXPECT_EQ(data.bigScores, 1);
    std::vector<int> train = Range(0, 18);
    for (int s : {100, 101, 102, 104, 106, 107, 108})
        train.push_back(s);
    EXPECT_EQ(Scores(data.train), train);
    EXPECT_EQ(Scores(data.valid), (std::vector<int> {18, 19, 109}));

    DataSettings capped;
    capped.maxPositions = 15;
    capped.maxScore = 0;
    capped.validation = 0.2;
    DataSet part;
    ASSERT_TRUE(LoadData({fileA, fileB}, capped, part, error)) << error;
    EXPECT_EQ(part.read, 15);
    EXPECT_EQ(Scores(part.train), (std::vector<int> {0, 1, 2, 3, 4, 5, 6, 7, 100, 101, 102, 5000}));
    EXPECT_EQ(Scores(part.valid), (std::vector<int> {8, 9, 104}));

    DataSet none;
    EXPECT_FALSE(LoadData({dir.File("missing.bin")}, DataSettings(), none, error));
    EXPECT_NE(error.find("missing.bin"), std::string::npos);
}

// The learning rate drops at 70 % and 90 % of the steps.
TEST(NetworkTrainer, StepRateSchedule)
{
    TrainSettings s;
    s.rate = 0.01f;
    EXPECT_FLOAT_EQ(StepRate(s, 0.0), 0.01f);
    EXPECT_FLOAT_EQ(StepRate(s, 0.69), 0.01f);
    EXPECT_FLOAT_EQ(StepRate(s, 0.7), 0.003f);
    EXPECT_FLOAT_EQ(StepRate(s, 0.95), 0.0009f);
}

struct Fit {
    std::vector<float> params;
    double before, after, quantised;
};

Fit Train(const std::vector<TrainingRecord>& records, int threads, uint64_t seed)
{
    TrainSettings s;
    s.hidden = 32;
    s.epochs = 8;
    s.batch = 2500;  // chunks of 1024, 1024 and 452, and a last batch of 500
    s.rate = 0.01f;
    s.threads = threads;
    s.seed = seed;
    NetTrainer trainer(s);
    Fit run;
    run.before = trainer.Loss(records);
    for (int e = 0; e < s.epochs; e++)
        trainer.Epoch(records);
    run.after = trainer.Loss(records);
    run.quantised = trainer.Loss(records, Quantise(trainer.net));
    run.params = trainer.net.params;
    return run;
}

// Training lowers the loss, of the integer network written too; the same seed gives the same network with any number of
// threads, and weights stay within what the integer network holds.
TEST(NetworkTrainer, TrainingIsReproducibleAcrossThreads)
{
    const std::vector<TrainingRecord> records = PlayedRecords(3000);
    const Fit one = Train(records, 1, 9);
    EXPECT_LT(one.after, 0.5 * one.before) << one.before << " -> " << one.after;
    EXPECT_NEAR(one.quantised, one.after, 0.03 * one.after);
    const Fit three = Train(records, 3, 9);
    EXPECT_EQ(std::memcmp(one.params.data(), three.params.data(), one.params.size() * sizeof(float)), 0);
    EXPECT_EQ(one.after, three.after);
    const Fit other = Train(records, 1, 10);
    EXPECT_NE(other.params, one.params);
    for (size_t i = 0; i + 1 < one.params.size(); i++)
        ASSERT_LE(std::abs(one.params[i]), WEIGHT_LIMIT) << i;
}

}  // namespace
