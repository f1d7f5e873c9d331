#include "engine/compute/compute_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/compute/compute_internal.h"
#include "tests/engine/support/engine_options_support.h"

namespace vantorel::engine {
namespace {

// Restores the process-wide switches after each test.
class ComputeSwitches : public testing::Test {
protected:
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
    setComputeMinCost(0);
    EXPECT_TRUE(computeShouldOffload(1, 1, 1));
    EXPECT_FALSE(computeShouldOffload(1, 1, 0));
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
    const Case cases[] = {{"0", true}, {nullptr, false}, {"", false}, {"00", false},
                          {"false", false}, {" 0", false}, {"0 ", false}, {"1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        EXPECT_EQ(testopt::optionsWith({{"ARL_GPU", c.value}}).gpuVeto, c.veto);
    }
}

TEST(ComputeEnv, ArlGpuZeroDisablesEveryOffloadButKeepsTheBackend) {
    const testopt::Variables veto{{"ARL_GPU", "0"}};
    EXPECT_FALSE(computeEnabled());
    EXPECT_FALSE(computeShouldOffload(6000, 4000, 12));
    EXPECT_NE(computeBackend(), nullptr);
}

// A CPU OpenCL device (as PoCL's) never displaces the CPU backend by default.
TEST_F(ComputeSwitches, WithoutAGpuTheCpuBackendIsChosen) {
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

    auto other = compute::makeCpuBackend();
    setComputeBackend(other.get());
    EXPECT_EQ(computeBackend(), other.get());
    setComputeBackend(nullptr);
    EXPECT_EQ(computeBackend(), def);
}

}  // namespace
}  // namespace vantorel::engine
