/*
 * Pins down when work leaves the CPU and which backend the process hands out. The decision depends
 * on an enabled switch and a minimum cost shared by the whole process, and a backend can be set
 * over the default, so tests that change these run in a fixture that puts them back. Other tests
 * go through ARL_GPU, and one builds small device trees in temporary folders. The last test
 * applies only where no OpenCL GPU answers, and follows the default backend through an override
 * and back.
 */
#include "engine/compute/compute_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/compute/compute_internal.h"
#include "tests/engine/decode/decode_test_support.h"
#include "tests/engine/support/engine_options_support.h"

namespace vantorel::engine {
namespace {

// Restores the process-wide switches after each test.
class ComputeSwitches : public testing::Test {
protected:
    // Runs after a failed ASSERT or a skip as well, so a changed switch can't leak into the next
    // test. The 5e7 is the threshold the cases of OffloadDecisionCases are built around, and a
    // null backend brings back the default one.
    void TearDown() override {
        setComputeEnabled(true);
        setComputeMinCost(5e7);
        setComputeBackend(nullptr);
    }
};

TEST_F(ComputeSwitches, OffloadDecisionCases) {
    struct Case {
        int w, h, cost;
        bool offload;
    };
    // Width times height times cost is held against 5e7. The square of 46341 is 2,147,488,281,
    // just above the largest 32-bit int (2,147,483,647), so a product taken in int would overflow
    // there.
    const Case cases[] = {
        {2000, 2083, 12, false},  // 49,992,000
        {2000, 2084, 12, true},   // 50,016,000
        {6000, 4000, 3, true},    // 7.2e7: detail with radius 3
        {6000, 4000, 2, false},   // 4.8e7
        {6000, 4000, 0, false},   {0, 4000, 12, false}, {-5, 4000, 12, false},
        {4000, -1, 12, false},    {46341, 46341, 12, true},  // no int overflow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " cost " << c.cost);
        EXPECT_EQ(computeShouldOffload(c.w, c.h, c.cost), c.offload);
    }
}

TEST_F(ComputeSwitches, MinCostAndSwitch) {
    // With the threshold at 0 a single pixel of cost 1 is enough, yet a cost of 0 is still
    // refused.
    setComputeMinCost(0);
    EXPECT_TRUE(computeShouldOffload(1, 1, 1));
    EXPECT_FALSE(computeShouldOffload(1, 1, 0));
    // The threshold is still 0 here, so only the switch can refuse this large image.
    setComputeEnabled(false);
    EXPECT_FALSE(computeEnabled());
    EXPECT_FALSE(computeShouldOffload(6000, 4000, 12));
    setComputeEnabled(true);
    EXPECT_TRUE(computeEnabled());
}

TEST(ComputeEnv, OnlyTheExactTextZeroVetoes) {
    struct Case {
        const char* value;
        bool veto;
    };
    // A null value stands for the variable being unset. The near misses show that the text is
    // neither parsed as a number nor trimmed.
    const Case cases[] = {{"0", true}, {nullptr, false}, {"", false}, {"00", false},
                          {"false", false}, {" 0", false}, {"0 ", false}, {"1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        EXPECT_EQ(testopt::optionsWith({{"ARL_GPU", c.value}}).gpuVeto, c.veto);
    }
}

TEST(ComputeEnv, ArlGpuZeroDisablesEveryOffloadButKeepsTheBackend) {
    // Nothing reads this local again; it has to stay alive while the expectations below run.
    const testopt::Variables veto{{"ARL_GPU", "0"}};
    EXPECT_FALSE(computeEnabled());
    EXPECT_FALSE(computeShouldOffload(6000, 4000, 12));
    EXPECT_NE(computeBackend(), nullptr);
}

// Searches the process's memory map for the name as plain text, so part of a path matches. If the
// map can't be opened the text stays empty and the answer is false.
bool mappedInProcess(const char* library) {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(library) != std::string::npos;
}

TEST(GpuDeviceNodes, OnlyNodesThatRunKernelsCount) {
    struct Case {
        std::vector<std::string> nodes;
        bool gpu;
    };
    // A name ending in a slash is made as a directory. The names nvram and kfdx come close to
    // accepted ones and must not count.
    const Case cases[] = {
        {{}, false},
        {{"dri/card0", "dri/by-path/platform-simple-framebuffer.0-card"}, false},  // display only
        {{"null", "zero", "nvram", "kfdx/"}, false},
        {{"dri/card0", "dri/renderD128"}, true},
        {{"nvidia0", "nvidiactl"}, true},
        {{"kfd"}, true},
        {{"accel/accel0"}, true},
        {{"dxg"}, true},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps the nodes of one case out of the next. Ordinary
        // one-byte files play the devices, so the test needs no real hardware.
        testdecode::TempFolder dev;
        std::string names;
        for (const std::string& n : c.nodes) {
            const std::filesystem::path p = dev.path() / n;
            std::filesystem::create_directories(n.back() == '/' ? p : p.parent_path());
            if (n.back() != '/') std::ofstream(p).put('\0');
            names += n + " ";
        }
        SCOPED_TRACE(names);
        EXPECT_EQ(compute::gpuDeviceNodePresent(dev.path().string()), c.gpu);
    }
    EXPECT_FALSE(compute::gpuDeviceNodePresent("/nonexistent-dev-root"));
}

// A CPU OpenCL device (as PoCL's) never displaces the CPU backend by default,
// and without a GPU node no OpenCL platform (PoCL with LLVM) is even loaded.
TEST_F(ComputeSwitches, WithoutAGpuTheCpuBackendIsChosen) {
    // Another test of the binary may have loaded an OpenCL platform on purpose.
    const bool chargeeAvant = mappedInProcess("libpocl.so");
    // This call may itself load a platform, which is why the memory map was read before it.
    if (compute::openClAvailable()) GTEST_SKIP() << "an OpenCL GPU is present";
    EXPECT_EQ(compute::makeOpenClBackend(), nullptr);
    auto best = compute::makeBestBackend();
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->kind(), 0);
    compute::Backend* def = computeBackend();
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def, computeBackend()) << "chosen once per process";
    EXPECT_EQ(def->kind(), 0);
    EXPECT_EQ(def->name(), "CPU (scalaire multithreadé)");
    // The library's absence is only required if it was not mapped at the start and no GPU node
    // exists.
    if (!chargeeAvant && !compute::gpuDeviceNodePresent("/dev")) EXPECT_FALSE(mappedInProcess("libpocl.so"));

    auto other = compute::makeCpuBackend();
    setComputeBackend(other.get());
    EXPECT_EQ(computeBackend(), other.get());
    // The override must go before the end of the body: the local backend is destroyed there, ahead
    // of TearDown, and the process would be left with a dangling pointer.
    setComputeBackend(nullptr);
    EXPECT_EQ(computeBackend(), def);
}

}  // namespace
}  // namespace vantorel::engine
