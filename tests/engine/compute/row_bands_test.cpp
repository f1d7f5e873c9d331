/*
 * Checks how rows are shared out in contiguous bands: how many bodies run for a given work,
 * threshold, thread limit and processor count, and what happens when one throws.
 */
#include "engine/compute/row_bands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <set>
#include <thread>
#include <vector>

namespace vantorel {
namespace {

TEST(RowBandsTest, BandsCoverEveryRowOnce) {
    struct Case {
        int rows;
        int64_t work, threshold;
        int maxThreads, hardware;
        size_t calls;  // bodies run
    };
    // With 10 rows and 3 threads the band size rounds up to 4, giving 4, 4 and 2. Three rows for
    // four threads are not split at all.
    const Case cases[] = {
        {100, 1000, 500, 8, 4, 4},   // four bands of 25 rows
        {100, 1000, 500, 8, 16, 8},  // at most eight
        {100, 100, 500, 8, 4, 1},    // below the threshold: one call here
        {100, 1000, 500, 8, 1, 1},   // one processor
        {3, 1000, 500, 8, 4, 1},     // fewer rows than threads
        {10, 1000, 500, 8, 3, 3},    // bands of four, four, two
        {0, 1000, 500, 8, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.hardware) + " processors");
        std::vector<std::atomic<int>> vues(static_cast<size_t>(c.rows));
        std::mutex m;
        std::set<std::thread::id> fils;
        size_t appels = 0;
        // Bodies may run at the same time: the row counters are atomic, while the call count and
        // the thread set need the lock. A skipped row would count 0, an overlap 2.
        detail::executerEnBandes(c.rows, c.work, c.threshold, c.maxThreads, c.hardware, [&](int a, int b) {
            for (int y = a; y < b; ++y) ++vues[size_t(y)];
            std::lock_guard<std::mutex> l(m);
            ++appels;
            fils.insert(std::this_thread::get_id());
        });
        EXPECT_EQ(appels, c.calls);
        for (auto& v : vues) EXPECT_EQ(v.load(), 1);
        // A single band has to run on the caller, without a thread of its own.
        if (c.calls == 1) {
            EXPECT_EQ(*fils.begin(), std::this_thread::get_id());
        }
    }
}

TEST(RowBandsTest, FirstExceptionReachesTheCaller) {
    EXPECT_THROW(detail::executerEnBandes(64, 1000, 1, 8, 4,
                                          [](int a, int) {
                                              // 64 rows over min(8, 4) threads make bands starting
                                              // at 0, 16, 32 and 48, so exactly the second one
                                              // throws. Other arguments could leave no band
                                              // starting at 16.
                                              if (a == 16) throw std::runtime_error("bande");
                                          }),
                 std::runtime_error);
}

}  // namespace
}  // namespace vantorel
