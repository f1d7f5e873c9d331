/*
 * Drives ComputeResidency against a backend that records its calls, to check when an image becomes
 * resident, which calls reach the backend and in what order. The fixture installs that backend and
 * a low cost threshold before a test body runs, and resets the compute settings afterwards. A
 * residency opens on construction and ends on destruction, so the tests put it in an inner scope
 * and read the call list once that scope has closed. currentResidency() is the shared state that
 * nested residencies must hand back.
 */
#include "engine/compute/residency.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/compute/compute_internal.h"

namespace vantorel::engine {
namespace {

// A GPU-kind backend that records the resident calls; exposure is accepted,
// everything else refused.
class RecordingGpu final : public compute::Backend {
public:
    // Allocated by beginResident and freed by endResident, so an accepted begin needs exactly one
    // end. It keeps the caller's pointer and copies no pixels.
    struct Handle : compute::ResidentImage {
        float* pixels;
    };
    // Names in call order. Refused stages are listed too, so a test can tell an attempt from no
    // call at all.
    std::vector<std::string> calls;
    // When false, beginResident returns null after recording the attempt, which leaves a "begin"
    // with no matching "end".
    bool acceptBegin = true;

    int kind() const override { return 1; }
    std::string name() const override { return "test"; }
    void gaussianBlur(const float*, float*, int, int, float) override {}
    void luminanceDenoise(const float*, float*, int, int, float) override {}
    void rgbToLuminance(const float*, float*, int, int) override {}
    bool detailStage(float*, int, int, const compute::DetailStageParams&) override { return false; }
    bool presenceStage(float*, int, int, const compute::PresenceStageParams&) override { return false; }
    compute::ResidentImage* beginResident(float* rgb, int, int) override {
        calls.push_back("begin");
        if (!acceptBegin) return nullptr;
        auto* h = new Handle;
        h->pixels = rgb;
        return h;
    }
    void endResident(compute::ResidentImage* image) override {
        calls.push_back("end");
        delete image;
    }
    bool flushResident(compute::ResidentImage*) override {
        calls.push_back("flush");
        return true;
    }
    bool detailStage(compute::ResidentImage*, const compute::DetailStageParams&) override { return refuse("detail"); }
    bool presenceStage(compute::ResidentImage*, const compute::PresenceStageParams&) override {
        return refuse("presence");
    }
    bool hslMixStage(compute::ResidentImage*, const compute::HslMixStageParams&) override { return refuse("hsl"); }
    bool satVibStage(compute::ResidentImage*, const compute::SatVibStageParams&) override { return refuse("satvib"); }
    bool bwMixStage(compute::ResidentImage*, const compute::BwMixStageParams&) override { return refuse("bw"); }
    bool exposureStage(compute::ResidentImage*, const compute::ExposureStageParams&) override {
        calls.push_back("exposure");
        return true;
    }
    bool toneStage(compute::ResidentImage*, const compute::ToneStageParams&) override { return refuse("tone"); }
    bool supportsToneShoulders() const override { return true; }
    bool supportsToneV7() const override { return true; }
    bool sigmoidStage(compute::ResidentImage*, const compute::SigmoidStageParams&) override {
        return refuse("sigmoid");
    }
    bool epauleStage(compute::ResidentImage*, const compute::EpauleStageParams&) override { return refuse("epaule"); }
    bool curvesStage(compute::ResidentImage*, const compute::CurvesStageParams&) override { return refuse("curves"); }
    bool toDisplayStage(compute::ResidentImage*, const compute::DisplayStageParams&) override {
        return refuse("display");
    }
    double lastGpuMs() const override { return 0.0; }

private:
    // Records the stage before saying no; the residency has to pass that false on to its own
    // caller.
    bool refuse(const char* what) {
        calls.push_back(what);
        return false;
    }
};

class Residency : public testing::Test {
protected:
    void SetUp() override {
        setComputeBackend(&gpu);
        setComputeMinCost(12);  // any image of at least one pixel qualifies
    }
    // The backend is handed over as a raw pointer to a member of the fixture, so it is detached
    // here, before gpu is destroyed.
    void TearDown() override {
        setComputeBackend(nullptr);
        setComputeMinCost(5e7);
        setComputeEnabled(true);
    }
    RecordingGpu gpu;
};

TEST_F(Residency, ActivatesOverItsImageAndForwardsStages) {
    ImageF32 a(4, 3), b(4, 3);
    {
        ComputeResidency r(a.data.data(), a.width, a.height);
        ASSERT_TRUE(r.active());
        EXPECT_EQ(currentResidency(), &r);
        EXPECT_TRUE(r.holds(a));
        EXPECT_FALSE(r.holds(b)) << "a copy of the same size is another block";
        // Same pointer and same 12 pixels, but 3 x 4 instead of 4 x 3: the match is on width and
        // height, not on the pixel count.
        EXPECT_FALSE(r.holds(a.data.data(), 3, 4));

        EXPECT_TRUE(r.exposureStage({}));
        EXPECT_FALSE(r.curvesStage({}));  // refused: queued work is flushed first
        r.flush();
    }
    EXPECT_EQ(currentResidency(), nullptr);
    // The refused curves call is followed by a flush; the explicit flush() and the destructor
    // together add just one more before "end".
    const std::vector<std::string> expected{"begin", "exposure", "curves", "flush", "flush", "end"};
    EXPECT_EQ(gpu.calls, expected);
}

TEST_F(Residency, NestedResidenciesRestoreTheOuterOne) {
    ImageF32 a(2, 2), b(2, 2);
    ComputeResidency outer(a.data.data(), 2, 2);
    {
        ComputeResidency inner(b.data.data(), 2, 2);
        // The inner residency must be current while it lives and give the place back to the outer
        // one, not to null, when it ends.
        EXPECT_EQ(currentResidency(), &inner);
    }
    EXPECT_EQ(currentResidency(), &outer);
}

TEST_F(Residency, StaysInactiveWhenAConditionFails) {
    // Only 2000 pixels are allocated while some cases announce millions. That works because the
    // recording backend never reads the pixels; a backend that did would run off the block.
    ImageF32 a(2000, 1);
    struct Case {
        const char* what;
        int w, h;
        double minCost;
        bool enabled;
        bool acceptBegin;
        bool cpuBackend;
    };
    // One condition fails per row. In the first, 2000 x 2083 pixels at 12 units each make
    // 49,992,000, just under 5e7; one more row of pixels crosses it, as the end of the test shows.
    const Case cases[] = {
        {"below the minimum cost", 2000, 2083, 5e7, true, true, false},
        {"switch off", 2, 2, 12, false, true, false},
        {"backend refuses the pixels", 2, 2, 12, true, false, false},
        {"CPU backend", 2, 2, 12, true, true, true},
        {"empty image", 0, 2, 12, true, true, false},
    };
    // Lives outside the loop because setComputeBackend takes a raw pointer, which has to stay
    // valid while the case runs.
    auto cpu = compute::makeCpuBackend();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setComputeMinCost(c.minCost);
        setComputeEnabled(c.enabled);
        gpu.acceptBegin = c.acceptBegin;
        setComputeBackend(c.cpuBackend ? cpu.get() : &gpu);
        gpu.calls.clear();
        {
            ComputeResidency r(a.data.data(), c.w, c.h);
            EXPECT_FALSE(r.active());
            EXPECT_EQ(currentResidency(), nullptr);
            // An inactive residency can still be called: stages answer false and flush() must not
            // reach the backend.
            EXPECT_FALSE(r.exposureStage({}));
            r.flush();
        }
        // A "begin" is tolerated because the refusing backend has to be asked first. An "end",
        // "flush" or "exposure" would mean that an inactive residency had used the backend.
        for (const std::string& call : gpu.calls) EXPECT_EQ(call, "begin");
    }
    setComputeMinCost(5e7);
    setComputeEnabled(true);
    setComputeBackend(&gpu);
    gpu.acceptBegin = true;
    ComputeResidency big(a.data.data(), 2000, 2084);  // 50,016,000 units: resident
    EXPECT_TRUE(big.active());
}

}  // namespace
}  // namespace vantorel::engine
