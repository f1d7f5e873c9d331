// The cancellation token raised on one thread while rows polled on the row
// pool's threads read it. This file also builds alone with the row pool under
// ThreadSanitizer (ARL_TSAN_ANNULATION, docs/ARCHITECTURE.md): a plain or
// volatile flag in its place is reported there as a data race.

#include "engine/model/cancel_token.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/compute/row_pool.h"

namespace vantorel::engine {
namespace {

TEST(CancelToken, NullNeverCancelsAndResetLowersTheToken) {
    EXPECT_FALSE(cancelRequested(nullptr));
    CancelToken token;
    EXPECT_FALSE(cancelRequested(&token));
    token.cancel();
    EXPECT_TRUE(cancelRequested(&token));
    token.reset();
    EXPECT_FALSE(token.cancelled());
    EXPECT_TRUE(CancelToken(true).cancelled());
}

// Rows past the first kStarted wait for the token, so the job ends only once
// the rows see the other thread's cancel(); every row after it is skipped.
TEST(CancelToken, RaisedOnAnotherThreadStopsTheRowsOfAJob) {
    constexpr int kRows = 4096, kStarted = 64;
    RowPool pool(3);
    ScopedRowPool scope(pool);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        CancelToken token;
        std::atomic<int> started{0}, done{0}, skipped{0};
        std::vector<float> rows(kRows, 0.0f);
        std::thread canceller([&] {
            while (started.load() < kStarted) std::this_thread::yield();
            token.cancel();
        });
        parallelForRows(kRows, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                if (cancelRequested(&token)) {
                    skipped.fetch_add(1);
                    continue;
                }
                if (started.fetch_add(1) >= kStarted) {
                    while (!cancelRequested(&token)) std::this_thread::yield();
                    skipped.fetch_add(1);
                    continue;
                }
                rows[static_cast<std::size_t>(y)] = 1.0f;
                done.fetch_add(1);
            }
        });
        canceller.join();
        EXPECT_TRUE(token.cancelled());
        EXPECT_EQ(done.load() + skipped.load(), kRows);
        EXPECT_EQ(done.load(), kStarted);
        EXPECT_GT(skipped.load(), 0);
        int written = 0;
        for (float v : rows) written += v == 1.0f;
        EXPECT_EQ(written, done.load());
    }
}

}  // namespace
}  // namespace vantorel::engine
