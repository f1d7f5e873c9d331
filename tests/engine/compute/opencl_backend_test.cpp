// The OpenCL backend on whatever device exists (PoCL's CPU device in CI),
// each kernel against the CPU code; skipped without an OpenCL platform.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/compute/compute_backend.h"
#include "engine/compute/compute_internal.h"
#include "engine/compute/image_f32.h"
#include "engine/compute/residency.h"
#include "engine/ops/tone_color/curve_tables.h"
#include "engine/ops/tone_color/exposure.h"
#include "engine/render/pipeline.h"
#include "engine/render/render.h"
#include "engine/ops/tone_color/vibrance.h"

namespace vantorel::engine {
namespace {

// Built on the first call and kept until the program ends. A null result is kept as well, so a
// machine without a platform is probed once.
compute::Backend* oclTestBackend() {
    static const std::unique_ptr<compute::Backend> backend = compute::makeOpenClBackend(true);
    return backend.get();
}

// Finite samples lie in [-0.1, 1.6), so they go past both ends of the 0 to 1 range. The seed fixes
// the image, and a failing sample index can be found again.
ImageF32 oclRandomImage(int w, int h, unsigned seed) {
    ImageF32 img(w, h);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-0.1f, 1.6f);
    for (float& v : img.data) v = dist(rng);
    // Non-finite samples where the image has room for them.
    if (img.data.size() > 9) {
        // Sample 4 is the green of the second pixel, 7 and 8 the green and blue of the third. A
        // 1x1 image has only 3 samples and stays finite.
        img.data[4] = std::nanf("");
        img.data[7] = INFINITY;
        img.data[8] = -INFINITY;
    }
    return img;
}

// Awkward sizes: single pixels and rows, columns, counts off the work-group.
struct OclSize {
    int w, h;
};
const OclSize kOclSizes[] = {{1, 1}, {1, 37}, {53, 1}, {65, 3}, {127, 129}};

// The backend and the cost threshold are set through free functions and outlast a test, so
// TearDown puts both back whatever the test chose.
class OpenClBackendTest : public testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so the tests use oclTestBackend() without
    // a null check.
    void SetUp() override {
        if (oclTestBackend() == nullptr) GTEST_SKIP() << "no OpenCL platform";
    }
    void TearDown() override {
        setComputeMinCost(5e7);
        setComputeBackend(nullptr);
    }
    // Every size offloads to the OpenCL backend.
    static void offloadEverything() {
        // With a threshold of 0 even a 1x1 image is large enough to open a residency.
        setComputeBackend(oclTestBackend());
        setComputeMinCost(0);
    }
};

// Within tol; non-finite values must be the same (any NaN for a NaN).
bool oclClose(float gpu, float cpu, float tol) {
    // The CPU value picks the rule. The difference below cannot serve for non-finite values:
    // infinity minus infinity is NaN, and NaN <= tol is false even when both sides agree.
    if (std::isnan(cpu)) return std::isnan(gpu);
    if (std::isinf(cpu)) return gpu == cpu;
    return std::fabs(gpu - cpu) <= tol;
}

// The assertion leaves only this helper at the first bad sample; the calling test goes on with its
// next size.
void oclExpectNear(const float* gpu, const float* cpu, std::size_t n, float tol) {
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_TRUE(oclClose(gpu[i], cpu[i], tol)) << "sample " << i << ": " << gpu[i] << " vs " << cpu[i];
}

void oclExpectNear(const ImageF32& gpu, const ImageF32& cpu, float tol) {
    // Must come before the pointer form, which reads as many samples from both sides as the first
    // one holds.
    ASSERT_EQ(gpu.data.size(), cpu.data.size());
    oclExpectNear(gpu.data.data(), cpu.data.data(), gpu.data.size(), tol);
}

TEST_F(OpenClBackendTest, NamesItsDeviceAndIsAGpuKind) {
    compute::Backend* b = oclTestBackend();
    EXPECT_EQ(b->kind(), 1);
    // rfind with position 0 can only match at the start, which makes this a prefix test.
    EXPECT_EQ(b->name().rfind("OpenCL (", 0), 0u) << b->name();
    EXPECT_EQ(b->name().back(), ')');
}

TEST_F(OpenClBackendTest, LuminanceMatchesTheCpu) {
    compute::CpuBackend cpu(1);
    for (const OclSize& s : kOclSizes) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        const ImageF32 img = oclRandomImage(s.w, s.h, 7u + static_cast<unsigned>(s.w));
        // The two outputs start with different fills, so a pixel left unwritten by both sides
        // would still fail: -9 and -7 are far beyond the tolerance.
        std::vector<float> a(static_cast<std::size_t>(s.w) * s.h, -9.0f), b(a.size(), -7.0f);
        oclTestBackend()->rgbToLuminance(img.data.data(), a.data(), s.w, s.h);
        cpu.rgbToLuminance(img.data.data(), b.data(), s.w, s.h);
        oclExpectNear(a.data(), b.data(), a.size(), 1e-5f);
    }
}

// The render operations inside a residency (kernels queued, CPU stages in
// between where the backend declines) against the same operations on the CPU.
TEST_F(OpenClBackendTest, PointStagesInAResidencyMatchTheCpu) {
    struct Pipeline {
        const char* name;
        // Takes nothing but the image. The device run differs from the CPU run only by the
        // selected backend and the residency open around the call.
        std::function<void(ImageF32&)> run;
    };
    const Pipeline pipelines[] = {
        {"exposure gain", [](ImageF32& im) { ops::applyExposure(im, 1.3, true); }},
        {"exposure shoulder", [](ImageF32& im) { ops::applyExposure(im, 0.7, false); }},
        {"exposure down", [](ImageF32& im) { ops::applyExposure(im, -2.2, false); }},
        {"sigmoid", [](ImageF32& im) { ops::applySigmoid(im, ops::SigmoidSettings{1.8, 0.4}); }},
        {"display shoulder", [](ImageF32& im) { ops::applyEpauleAffichage(im); }},
        {"curves", [](ImageF32& im) {
             DevelopParams p;
             p.parametricCurve = {20, 0, -30, 0, 25, 50, 75};
             p.master = {{0, 10}, {128, 150}, {255, 240}};
             p.green = {{0, 0}, {100, 80}, {255, 255}};
             applyCurves(im, p);
         }},
        {"display encoding", [](ImageF32& im) {
             // Without a residency, or when the stage is refused, the CPU encodes. That lets the
             // same closure produce the reference too.
             ComputeResidency* r = currentResidency();
             if (r == nullptr || !r->toDisplayStage({4096, tableAffichage()})) linearToDisplay(im);
         }},
        // Declined stage in the middle: queued work lands before the CPU
        // runs, the CPU's writes reach the next kernel.
        {"mixed", [](ImageF32& im) {
             ops::applyExposure(im, 0.5, true);
             ops::applyVibranceSaturation(im, 30.0, -20.0);
             ops::applyEpauleAffichage(im);
             ops::applySigmoid(im, ops::SigmoidSettings{});
         }},
    };
    for (const Pipeline& p : pipelines) {
        for (const OclSize& s : kOclSizes) {
            SCOPED_TRACE(testing::Message() << p.name << " " << s.w << "x" << s.h);
            ImageF32 cpu = oclRandomImage(s.w, s.h, 11u + static_cast<unsigned>(s.h));
            // Copied before either run, since the stages work in place.
            ImageF32 gpu = cpu;
            // The previous round ended with offloading on, so the CPU has to be selected again
            // before each reference run.
            setComputeBackend(nullptr);
            setComputeMinCost(5e7);
            p.run(cpu);
            offloadEverything();
            {
                // The inner block ends the residency before the comparison; while it is open,
                // kernels may still be queued and the image not yet up to date.
                ComputeResidency residency(gpu.data.data(), gpu.width, gpu.height);
                ASSERT_TRUE(residency.active());
                p.run(gpu);
            }
            oclExpectNear(gpu, cpu, 1e-5f);
        }
    }
}

TEST_F(OpenClBackendTest, FlushPutsQueuedWorkInTheImage) {
    offloadEverything();
    ImageF32 img = oclRandomImage(65, 3, 3);
    const ImageF32 before = img;
    // Stays open to the end of the test, so it is flush and not the closing of the residency that
    // must deliver the pixels.
    ComputeResidency residency(img.data.data(), img.width, img.height);
    ASSERT_TRUE(residency.active());
    ASSERT_TRUE(residency.exposureStage(compute::ExposureStageParams{2.0f, true}));
    residency.flush();
    ImageF32 expected = before;
    for (float& v : expected.data) v *= 2.0f;
    // Doubling a float only raises its exponent, so device and CPU must agree exactly and the
    // tolerance is 0.
    oclExpectNear(img, expected, 0.0f);
    EXPECT_GT(oclTestBackend()->lastGpuMs(), 0.0) << "device time of the flushed kernels";
}

// Noise over the full 16-bit range from a fixed seed, three channels, already in linear sRGB.
ImageBuffer oclRenderSource(int w, int h) {
    ImageBuffer src;
    src.width = w;
    src.height = h;
    src.channels = 3;
    src.colorState = ImageBuffer::LinearSRGB;
    src.pixels.resize(std::size_t(w) * h * 3);
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> dist(0, 65535);
    for (auto& v : src.pixels) v = static_cast<uint16_t>(dist(rng));
    return src;
}

// Whole renders with the middle stages resident against CPU renders: within
// one 8-bit level.
TEST_F(OpenClBackendTest, RendersMatchCpuRenders) {
    struct Look {
        const char* name;
        std::function<void(DevelopParams&)> set;
    };
    const Look looks[] = {
        {"defaults", [](DevelopParams&) {}},
        {"exposure, curves, vibrance", [](DevelopParams& p) {
             p.exposure = 0.8;
             p.vibrance = 25;
             p.master = {{0, 10}, {128, 150}, {255, 240}};
             p.red = {{0, 0}, {90, 110}, {255, 255}};
         }},
        {"sigmoid", [](DevelopParams& p) {
             p.exposure = -0.4;
             p.renderCurveMode = 1;
             p.sigmoidContrast = 1.9;
         }},
    };
    const ImageBuffer src = oclRenderSource(67, 45);
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        DevelopParams p;
        look.set(p);
        // Both renders get the same arguments; only the backend and the threshold set before each
        // call differ.
        setComputeBackend(nullptr);
        setComputeMinCost(5e7);
        const RenderOutput cpu = render(src, p, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr, nullptr);
        offloadEverything();
        const RenderOutput gpu = render(src, p, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr, nullptr);
        ASSERT_EQ(gpu.rgb.size(), cpu.rgb.size());
        // Two empty outputs would pass the size check and skip the loop below.
        ASSERT_FALSE(cpu.rgb.empty());
        for (std::size_t i = 0; i < cpu.rgb.size(); ++i)
            ASSERT_LE(std::abs(int(gpu.rgb[i]) - int(cpu.rgb[i])), 1) << "byte " << i;
    }
}

// Only some of the channel tables: refused, with the queued work completed
// so that the CPU runs the stage on the current pixels.
TEST_F(OpenClBackendTest, ACurvesRecordWithOnlyARedTableIsRefused) {
    offloadEverything();
    ImageF32 img = oclRandomImage(65, 3, 9);
    const ImageF32 before = img;
    const std::vector<float> red(4096, 0.5f);
    ComputeResidency residency(img.data.data(), img.width, img.height);
    ASSERT_TRUE(residency.active());
    // Queued before the refused stage, so that there is pending work which the refusal has to
    // complete.
    ASSERT_TRUE(residency.exposureStage(compute::ExposureStageParams{4.0f, true}));
    compute::CurvesStageParams p;
    p.lutSize = 4096;
    // Green and blue are left unset, which makes the record incomplete.
    p.red = red.data();
    EXPECT_FALSE(residency.curvesStage(p));
    // The image must hold exactly four times the start values: unchanged pixels would mean the
    // gain was lost, a red of 0.5 that the partial curves ran.
    ImageF32 expected = before;
    for (float& v : expected.data) v *= 4.0f;
    oclExpectNear(img, expected, 0.0f);
}

TEST_F(OpenClBackendTest, ResidencyOpensExactlyFromTheThreshold) {
    setComputeBackend(oclTestBackend());
    ImageF32 img = oclRandomImage(40, 25, 5);
    // The cost of a residency is 12 units a pixel, here 40 * 25 * 12 = 12000. A threshold of 12000
    // opens it and 12001 does not, so the limit is inclusive.
    const double units = 40.0 * 25.0 * 12.0;
    setComputeMinCost(units);
    {
        ComputeResidency r(img.data.data(), img.width, img.height);
        EXPECT_TRUE(r.active());
    }
    setComputeMinCost(units + 1.0);
    {
        ComputeResidency r(img.data.data(), img.width, img.height);
        EXPECT_FALSE(r.active());
    }
}

TEST_F(OpenClBackendTest, AThirdConcurrentResidencyStaysInactive) {
    offloadEverything();
    // Separate images, so that the third residency can only fail for want of a slot.
    ImageF32 a = oclRandomImage(8, 8, 1), b = oclRandomImage(8, 8, 2), c = oclRandomImage(8, 8, 3);
    const ImageF32 cBefore = c;
    {
        ComputeResidency ra(a.data.data(), 8, 8);
        ComputeResidency rb(b.data.data(), 8, 8);
        ComputeResidency rc(c.data.data(), 8, 8);
        EXPECT_TRUE(ra.active());
        EXPECT_TRUE(rb.active());
        EXPECT_FALSE(rc.active());
        // An inactive residency refuses its stages, which tells the caller to run them on the CPU;
        // the pixels of c stay as they were.
        EXPECT_FALSE(rc.exposureStage(compute::ExposureStageParams{2.0f, true}));
    }
    oclExpectNear(c, cBefore, 0.0f);
    // Both slots are free again once the residencies end.
    ComputeResidency r1(a.data.data(), 8, 8);
    ComputeResidency r2(b.data.data(), 8, 8);
    EXPECT_TRUE(r1.active());
    EXPECT_TRUE(r2.active());
}

}  // namespace
}  // namespace vantorel::engine
