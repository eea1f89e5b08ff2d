// Whole-process start-up with a book: quelm with "quit" as its only input, from process start to exit,
// with no book file and with a book.bin of 100 000 entries (written in key order, as "book save" does).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Runs quelm with the same options again and again and returns the middle wall time in
// milliseconds. runs must be at least 1, since an empty vector has no element to return. ok is
// only ever cleared here, so one flag can gather failures over several calls.
double MedianMs(const RunOptions& o, int runs, bool& ok)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; i++) {
        auto start = std::chrono::steady_clock::now();
        RunResult r = RunQuelm(o);
        auto end = std::chrono::steady_clock::now();
        ok = ok && r.exitCode == 0;
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(ms.begin(), ms.end());
    // With an even count this takes the upper of the two middle values: 30 runs give ms[15], the
    // 16th smallest.
    return ms[ms.size() / 2];
}

void WriteBook(const std::string& path, size_t entries)
{
    std::mt19937_64 random(100000);
    // The set drops duplicate keys, so the loop ends only at the full number of distinct ones, and
    // it hands them back in ascending order.
    std::set<uint64_t> keys;
    while (keys.size() < entries)
        keys.insert(random());
    std::ofstream out(path, std::ios::binary);
    for (uint64_t key : keys) {
        unsigned char record[12];
        uint32_t count = uint32_t(random() % 1000);
        // Shifting fixes the byte order as lowest byte first whatever the host: key 0x0102 is
        // stored as 02 01 and six zero bytes.
        for (int i = 0; i < 8; i++)
            record[i] = (unsigned char)(key >> (8 * i));
        for (int i = 0; i < 4; i++)
            record[8 + i] = (unsigned char)(count >> (8 * i));
        out.write(reinterpret_cast<const char*>(record), sizeof record);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = argc > 1 ? atoi(argv[1]) : 30;
    // atoi gives 0 for text that is not a number, which ends up here as one run.
    if (runs < 1)
        runs = 1;
    TempDir empty, withBook;
    WriteBook(withBook.File("book.bin"), 100000);
    RunOptions o;
    o.input = "quit\n";
    bool ok = true;
    o.cwd = empty.Path();
    const double none = MedianMs(o, runs, ok);
    o.cwd = withBook.Path();
    const double hundredThousand = MedianMs(o, runs, ok);
    if (!ok) {
        printf("quelm did not exit cleanly\n");
        return 1;
    }
    printf("startup without a book            median %7.2f ms (%d runs)\n", none, runs);
    printf("startup with 100 000-entry book   median %7.2f ms (%d runs), the book costs %.2f ms; aim < 50 ms\n",
        hundredThousand, runs, hundredThousand - none);
    return 0;
}
