/*
 * Runs helper threads that search the first thread's root beside it, each sleeping in Loop until
 * woken. Start prepares the workers under the mutex and counts them in running; each thread
 * searches unlocked and counts itself out, and StopAndWait returns at zero. Resize and Shrink
 * change the set of helpers and need them asleep.
 */
#include "search/threads.h"

#include <cstdlib>
#include <thread>

struct SearchThreads::Helper {
    explicit Helper(TransTable& table)
        : worker(table, pawns)
    {
        worker.isHelper = true;
    }

    // Declared before worker, whose constructor is handed it, so it is built first and destroyed
    // last.
    PawnTable pawns;
    SearchWorker worker;
    int number = 0;
    // Raised for each search and to end the thread; the thread sleeps while it has seen both.
    uint64_t searches = 0;
    uint64_t seen = 0;
    bool quit = false;
    std::thread thread;
};

SearchThreads::SearchThreads() = default;

SearchThreads::~SearchThreads() { Shrink(1); }

void SearchThreads::Shrink(int count)
{
    while (Count() > count) {
        Helper& h = *helpers.back();
        {
            std::lock_guard<std::mutex> lock(mutex);
            h.quit = true;
        }
        wake.notify_all();
        // Joined with the mutex released: the thread must take it again to leave its wait and see
        // quit.
        h.thread.join();
        helpers.pop_back();
    }
}

int SearchThreads::Resize(int count, TransTable& table)
{
    Shrink(count);
    while (Count() < count) {
        std::unique_ptr<Helper> h;
        h.reset(new (std::nothrow) Helper(table));
        if (h == nullptr)
            break;
        h->number = Count();
        Helper& helper = *h;
        helpers.push_back(std::move(h));
        // The reference outlives the move into the vector, which when growing moves only pointers.
        helper.thread = std::thread([this, &helper] { Loop(helper); });
    }
    return Count();
}

void SearchThreads::Start(const SearchWorker& first)
{
    std::unique_lock<std::mutex> lock(mutex);
    for (auto& h : helpers) {
        // A pawn table as large as the first thread's; a helper whose table cannot be had sits this
        // search out.
        if ((h->pawns.entries == nullptr || h->pawns.count != first.pawnTable.count) &&
            !h->pawns.Resize(first.pawnTable.count))
            continue;
        h->worker.Begin(first.mode, first.limits, first.root);
        h->worker.publishedNodes.store(0, std::memory_order_relaxed);
        h->searches++;
        running++;
    }
    lock.unlock();
    wake.notify_all();
}

void SearchThreads::StopAndWait()
{
    // Begin cleared the stop request back in Start, so a helper that wakes late still finds this
    // one.
    for (auto& h : helpers)
        h->worker.Stop(StopAbort);
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [this] { return running == 0; });
}

int64_t SearchThreads::Nodes() const
{
    int64_t total = 0;
    for (const auto& h : helpers)
        total += h->worker.publishedNodes.load(std::memory_order_relaxed);
    return total;
}

void SearchThreads::Loop(Helper& h)
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // A wake-up sent before the thread waits is not lost: searches 1 against seen 0 lets it
        // straight through.
        wake.wait(lock, [&h] { return h.quit || h.searches != h.seen; });
        if (h.quit)
            return;
        h.seen = h.searches;
        lock.unlock();
        h.worker.DeepenAsHelper(h.number);
        lock.lock();
        if (--running == 0)
            done.notify_all();
    }
}
