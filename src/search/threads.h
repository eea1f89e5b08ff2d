#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "search/search.h"

// The most threads a search may have, the first one included.
constexpr int MAX_THREADS = 256;

// The threads that search beside the first one ("Lazy SMP"): each has its own worker and pawn table
// and shares the transposition table. They sleep between searches; the first thread's Deepen wakes
// them on its root and stops them when it ends.
class SearchThreads {
public:
    SearchThreads();
    // Ends and joins every helper.
    ~SearchThreads();
    SearchThreads(const SearchThreads&) = delete;
    SearchThreads& operator=(const SearchThreads&) = delete;

    // Helpers for a total of count threads over the table, between searches only; returns the total
    // had, fewer when memory is short.
    int Resize(int count, TransTable& table);
    // The first thread included.
    int Count() const { return int(helpers.size()) + 1; }

    // Every helper starts a search of the first thread's root.
    void Start(const SearchWorker& first);
    // Every helper stops; returns once all of them sleep again.
    void StopAndWait();
    // The helpers' nodes of the current or last search.
    int64_t Nodes() const;

private:
    struct Helper;
    void Loop(Helper& helper);
    // Ends and joins the helpers beyond a total of count threads.
    void Shrink(int count);

    std::vector<std::unique_ptr<Helper>> helpers;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    // Helpers still searching.
    int running = 0;
};
