// Eight threads reading and writing sidecars at once, each its own and all
// one shared sidecar: every read sees a complete file, every write lands, and
// a GPS write and a metadata write of one file do not undo each other.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "metadata/metadata_backend.h"
#include "metadata/sidecar.h"
#include "tests/metadata/metadata_fixture.h"

namespace vantorel::metadata {
namespace {

using testmeta::TempDir;
namespace fs = std::filesystem;

// Depends only on its arguments, so a reader can rebuild what a given thread wrote at a given step
// and compare, without sharing records between threads.
XmpData recordFor(int thread, int step) {
    XmpData x;
    x.rating = step % 6;
    x.label = "Green";
    x.keywords = {"thread" + std::to_string(thread), "step" + std::to_string(step)};
    x.title = "thread " + std::to_string(thread);
    return x;
}

TEST(SidecarConcurrency, EightThreadsFiveHundredReadsAndWritesEach) {
    TempDir dir;
    const std::string shared = testmeta::copyOf(dir, "sidecars/IMG_5910.xmp", "shared.xmp");
    ARL_META_REQUIRE(shared, "sidecars/IMG_5910.xmp");
    constexpr int kThreads = 8, kSteps = 500;
    // Filled completely before the first thread starts and only read afterwards, so the threads
    // can use it without a lock.
    std::vector<std::string> own;
    for (int t = 0; t < kThreads; ++t)
        own.push_back(testmeta::copyOf(dir, "sidecars/IMG_5910.xmp", "own" + std::to_string(t) + ".xmp"));

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, since the loop changes it while the threads run.
        // The rest is captured by reference and stays valid because the threads are joined in this
        // function.
        threads.emplace_back([&, t] {
            MetadataBackend* b = metadataBackend();
            std::string error;
            auto fail = [&](const std::string& what) {
                // fetch_add returns the count before the increment, so the first twenty failures
                // are printed while all are counted.
                if (failures.fetch_add(1) < 20) ADD_FAILURE() << "thread " << t << ": " << what << ": " << error;
            };
            int lastOwn = -1;
            for (int step = 0; step < kSteps; ++step) {
                switch (step % 5) {
                    case 0:
                        if (b->writeSidecar(own[t], recordFor(t, step), &error))
                            lastOwn = step;
                        else
                            fail("own write");
                        break;
                    case 1: {
                        const auto x = b->readSidecar(own[t], &error);
                        // No other thread writes this file, so a read must give exactly the last
                        // successful write. A failed write leaves lastOwn unchanged, and the older
                        // record is still expected.
                        if (!x || (lastOwn >= 0 && x->keywords != recordFor(t, lastOwn).keywords)) fail("own read");
                        break;
                    }
                    case 2:
                        if (!b->writeSidecar(shared, recordFor(t, step), &error)) fail("shared write");
                        break;
                    case 3: {
                        const auto x = b->readSidecar(shared, &error);
                        // Any thread may have written last, so only the shape common to all
                        // records is checked. This thread's own shared write came one step
                        // earlier.
                        if (!x || x->title.rfind("thread ", 0) != 0 || x->keywords.size() != 2) fail("shared read");
                        break;
                    }
                    case 4: {
                        geo::GpsCoord p;
                        p.latitude = t;
                        p.longitude = step / 10.0;
                        // Another thread may replace the position between the two calls, so the
                        // read checks that there is one, not its value.
                        if (!b->writeGps(shared, p, &error) || !b->readGps(shared, &error)) fail("shared GPS");
                        break;
                    }
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);

    // Each own sidecar holds its thread's last write; the shared one holds
    // one writer's metadata, a position, and the develop settings of the
    // original editor.
    for (int t = 0; t < kThreads; ++t) {
        const auto x = readSidecar(own[t], nullptr);
        ASSERT_TRUE(x);
        // Step 495 is the last multiple of 5 below 500, hence the last write of each thread to its
        // own file.
        EXPECT_EQ(x->keywords, recordFor(t, kSteps - 5).keywords);
    }
    const auto x = readSidecar(shared, nullptr);
    ASSERT_TRUE(x);
    EXPECT_EQ(x->title.rfind("thread ", 0), 0u);
    EXPECT_TRUE(metadataBackend()->readGps(shared, nullptr));
    // Neither kind of write sets this property, so it survives only if every write keeps what it
    // does not own.
    bool developKept = false;
    for (const auto& [k, v] : metadataBackend()->listProperties(shared, nullptr))
        developKept = developKept || (k == "Xmp.crs.Exposure2012" && v == "+0.12");
    EXPECT_TRUE(developKept);
    // No file with the .iiotmp marker in its name may remain once all writes are done.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".iiotmp"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace vantorel::metadata
