/*
 * Checks helpers that start threads for one call and join them before returning. One splits a
 * count into ranges, the other runs a body once per worker number and hands an error back to the
 * caller.
 */
#include "engine/compute/short_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ops = vantorel::engine::ops;

TEST(ShortThreads, RangesCoverEverythingOnce) {
    struct Case {
        // Covers more workers than items, an uneven split, zero workers, which stands for the
        // available processors, and an empty count, for which no item may be touched.
        int count, workers;
    } cases[] = {{1, 8}, {7, 3}, {100, 8}, {5, 0}, {0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " / " << c.workers);
        std::vector<std::atomic<int>> vus(size_t(c.count));
        ops::detail::executerPlages(c.count, c.workers, [&](int a, int b) {
            for (int i = a; i < b; ++i) vus[size_t(i)]++;
        });
        for (auto& v : vus) EXPECT_EQ(v.load(), 1);
    }
    EXPECT_EQ(ops::detail::nombreTravailleurs(3), 3);
    EXPECT_EQ(ops::detail::nombreTravailleurs(0), ops::detail::processeursDisponibles());
}

TEST(ShortThreads, AWorkerErrorReachesTheCallerAfterEveryJoin) {
    std::atomic<int> finis{0};
    EXPECT_THROW(ops::detail::executerTravailleurs(6,
                                                   [&](int w) {
                                                       if (w == 2) throw std::runtime_error("allocation");
                                                       // Keeps the other workers busy while worker 2 fails,
                                                       // so an error returned before the joins would find
                                                       // fewer than 5 finished.
                                                       std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                                       ++finis;
                                                   }),
                 std::runtime_error);
    EXPECT_EQ(finis.load(), 5);  // the others ran to their end before the error came back
}
