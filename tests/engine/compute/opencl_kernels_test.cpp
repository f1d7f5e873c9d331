// The OpenCL kernel library against the CPU code: blurs, the neighbourhood
// stages under every form of the horizontal pass, the colour mixers and the
// tone models, on awkward sizes; skipped without an OpenCL platform.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "engine/compute/compute_backend.h"
#include "engine/compute/compute_internal.h"
#include "engine/compute/image_f32.h"
#include "engine/compute/opencl_params.h"
#include "engine/compute/residency.h"
#include "engine/ops/tone_color/hsl_mixer.h"
#include "engine/ops/tone_color/tone.h"
#include "engine/ops/tone_color/vibrance.h"
#include "engine/render/render.h"

namespace vantorel::engine {
namespace {

// One instance serves the whole run, so a horizontal pass set on it lasts beyond the test that
// chose it until TearDown restores the default. Null when there is no platform.
compute::Backend* oclkBackend() {
    static const std::unique_ptr<compute::Backend> backend = compute::makeOpenClBackend(true);
    return backend.get();
}

// Samples in [lo, hi); with `hostile`, NaN and infinities at fixed places.
ImageF32 oclkImage(int w, int h, unsigned seed, float lo, float hi, bool hostile) {
    ImageF32 img(w, h);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(lo, hi);
    for (float& v : img.data) v = dist(rng);
    // The three places fall in three different pixels: the green of the second, the green of the
    // third and the blue of the fourth. A 1x1 image has 3 samples and stays finite even when
    // hostile.
    if (hostile && img.data.size() > 12) {
        img.data[4] = std::nanf("");
        img.data[7] = INFINITY;
        img.data[11] = -INFINITY;
    }
    return img;
}

struct OclkSize {
    int w, h;
};
// Single pixels, single rows and columns, sizes off the work-groups and the
// transposition tiles.
const OclkSize kOclkSizes[] = {{1, 1}, {1, 37}, {53, 1}, {65, 3}, {127, 129}};

bool oclkClose(float gpu, float cpu, float tol) {
    // Non-finite values are settled first, because a difference of two infinities is NaN and would
    // fail the last comparison even for equal samples.
    if (std::isnan(cpu)) return std::isnan(gpu);
    if (std::isinf(cpu)) return gpu == cpu;
    return std::fabs(gpu - cpu) <= tol;
}

void oclkExpectNear(const float* gpu, const float* cpu, std::size_t n, float tol) {
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_TRUE(oclkClose(gpu[i], cpu[i], tol)) << "sample " << i << ": " << gpu[i] << " vs " << cpu[i];
}

// Holds three settings that outlast a test: the backend, the cost threshold and the form of the
// horizontal pass. Tests may change them freely, as TearDown resets all three.
class OpenClKernelsTest : public testing::Test {
protected:
    void SetUp() override {
        if (oclkBackend() == nullptr) GTEST_SKIP() << "no OpenCL platform";
    }
    void TearDown() override {
        setComputeMinCost(5e7);
        setComputeBackend(nullptr);
        // TearDown also runs after SetUp has skipped, when there is no backend to reset.
        if (oclkBackend() != nullptr) compute::oclSetHorizontalPass(oclkBackend(), compute::OclHorizontalPass{});
    }
    static void offloadEverything() {
        setComputeBackend(oclkBackend());
        setComputeMinCost(0);
    }
    // Selects the reference side. Called again before each CPU run, because offloadEverything
    // stays in force until something replaces it.
    static void cpuOnly() {
        setComputeBackend(nullptr);
        setComputeMinCost(5e7);
    }
};

// A plain TEST and not a fixture test: it only reads strings and computes counts, so it also runs
// on machines without an OpenCL platform.
TEST(OpenClHorizontalPass, SwitchesReadAsDocumented) {
    struct Case {
        const char *passeH, *segments, *transpose;
        bool byTransposition;
        int seg, variant;
    };
    // Only the exact text "0" turns transposition off; "00", "0 " and an empty string leave it on.
    // A segment count of 1 or 64 is taken, while 65, "four" and "4x" fall back to 0, the automatic
    // count. Variants 0 to 3 are taken; 7 and -1 fall back to 2.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, true, 0, 2},
        {"0", "64", "3", false, 64, 3},
        {"00", "0", "7", true, 0, 2},
        {"1", "65", "0", true, 0, 0},
        {"", "four", "1", true, 0, 1},
        {"0 ", "4x", "-1", true, 0, 2},
        {nullptr, "1", "2", true, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.passeH ? c.passeH : "-") << " " << (c.segments ? c.segments : "-")
                                        << " " << (c.transpose ? c.transpose : "-"));
        const compute::OclHorizontalPass p = compute::oclHorizontalPassFrom(c.passeH, c.segments, c.transpose);
        EXPECT_EQ(p.byTransposition, c.byTransposition);
        EXPECT_EQ(p.segments, c.seg);
        EXPECT_EQ(p.transpose, c.variant);
    }
    // The automatic count is one segment for each full 1024 pixels of width, held between 1 and 4:
    // 2047 gives 1, 4095 gives 3, and 9000 would give 8 but is cut to 4.
    const compute::OclHorizontalPass automatic;
    const int widths[][2] = {{1, 1}, {1023, 1}, {1024, 1}, {2047, 1}, {2048, 2}, {4095, 3}, {4096, 4}, {9000, 4}};
    for (const auto& w : widths) EXPECT_EQ(compute::oclSegmentCount(automatic, w[0]), w[1]) << w[0];
    compute::OclHorizontalPass fixed;
    fixed.segments = 64;
    // A fixed count is used as it stands, whatever the width.
    EXPECT_EQ(compute::oclSegmentCount(fixed, 100), 64);
}

TEST_F(OpenClKernelsTest, BlursAndDenoiseMatchTheCpu) {
    compute::CpuBackend cpu(1);
    struct Op {
        const char* name;
        // Takes the Backend interface, so one closure drives the device and the CPU with the same
        // radius or strength.
        std::function<void(compute::Backend&, const float*, float*, int, int)> run;
    };
    const Op ops[] = {
        {"gauss 0.6", [](compute::Backend& b, const float* s, float* d, int w, int h) { b.gaussianBlur(s, d, w, h, 0.6f); }},
        {"gauss 3.1", [](compute::Backend& b, const float* s, float* d, int w, int h) { b.gaussianBlur(s, d, w, h, 3.1f); }},
        {"denoise 0.4", [](compute::Backend& b, const float* s, float* d, int w, int h) { b.luminanceDenoise(s, d, w, h, 0.4f); }},
        {"denoise 1.7", [](compute::Backend& b, const float* s, float* d, int w, int h) { b.luminanceDenoise(s, d, w, h, 1.7f); }},
    };
    for (const Op& op : ops) {
        for (const OclkSize& s : kOclkSizes) {
            SCOPED_TRACE(testing::Message() << op.name << " " << s.w << "x" << s.h);
            const ImageF32 img = oclkImage(s.w, s.h, 3u + static_cast<unsigned>(s.w), 0.0f, 1.2f, false);
            const std::size_t n = static_cast<std::size_t>(s.w) * s.h;
            // Different fills show a sample that neither side wrote, since -9 and -7 are not
            // within the tolerance.
            std::vector<float> a(n, -9.0f), b(n, -7.0f);
            op.run(*oclkBackend(), img.data.data(), a.data(), s.w, s.h);
            op.run(cpu, img.data.data(), b.data(), s.w, s.h);
            // Ten times the tolerance of the colour and tone stages: these filters combine many
            // samples, and their rounding differences add up.
            oclkExpectNear(a.data(), b.data(), n, 1e-4f);
        }
    }
}

// One neighbourhood stage with its settings. The detail flag says which of the two records is
// used; the other stays empty and is not read.
struct OclkNeighbourhood {
    const char* name;
    bool detail;
    compute::DetailStageParams d;
    compute::PresenceStageParams p;
};

// In the detail record the first two fields drive chroma, the next three luma and the last three
// sharpening. Single-stage entries leave the rest at zero, so a mismatch points to one kernel; the
// combined entries check that the stages also work in sequence.
const OclkNeighbourhood kOclkNeighbourhoods[] = {
    {"chroma", true, {0.7f, 3, 0, 0, 0, 0, 0, 0}, {}},
    {"luma", true, {0, 0, 0.6f, 2, 0.004f, 0, 0, 0}, {}},
    {"sharpen", true, {0, 0, 0, 0, 0, 1.2f, 1, 0.0009f}, {}},
    {"sharpen unmasked", true, {0, 0, 0, 0, 0, 0.8f, 2, 0.0f}, {}},
    {"all detail", true, {0.5f, 5, 0.3f, 1, 0.001f, 0.6f, 1, 0.0004f}, {}},
    {"texture", false, {}, {0.9f, 2, 0, 0}},
    {"clarity", false, {}, {0, 0, -0.6f, 7}},
    {"texture and clarity", false, {}, {-0.5f, 1, 0.8f, 4}},
};

// The neighbourhood stages, direct and resident, against the CPU backend
// under every form of the horizontal pass; unsegmented passes slide in the
// CPU's order, non-finite samples included.
TEST_F(OpenClKernelsTest, NeighbourhoodStagesMatchTheCpuUnderEveryPass) {
    struct Pass {
        const char* name;
        compute::OclHorizontalPass pass;
    };
    // The fields are transposition on or off, the segment count with 0 for automatic, and the
    // transpose variant. 64 segments also meet lines of 1 and 53 pixels, which have fewer pixels
    // than segments.
    const Pass passes[] = {
        {"transposition 2", {true, 0, 2}}, {"transposition 0", {true, 0, 0}}, {"transposition 1", {true, 0, 1}},
        {"64 tile", {true, 0, 3}},         {"4 segments", {true, 4, 2}},      {"64 segments", {true, 64, 2}},
        {"boxHSlide", {false, 0, 2}},
    };
    // Called directly, so the reference does not depend on the backend selected on the next line.
    compute::CpuBackend cpu(1);
    offloadEverything();
    for (const Pass& pass : passes) {
        // The chosen pass stays on the backend for the direct and the resident form alike, until
        // the next round replaces it.
        ASSERT_TRUE(compute::oclSetHorizontalPass(oclkBackend(), pass.pass));
        for (const OclkNeighbourhood& nb : kOclkNeighbourhoods) {
            for (const OclkSize& s : kOclkSizes) {
                SCOPED_TRACE(testing::Message() << pass.name << " " << nb.name << " " << s.w << "x" << s.h);
                // Segments restart their sums: an infinity does not spoil
                // the rest of the line as it does on the CPU.
                const bool hostile = pass.pass.segments == 0;
                // Automatic passes may take hostile samples because the sizes here are at most 127
                // wide, and below 2048 the automatic count is one segment.
                const ImageF32 src = oclkImage(s.w, s.h, 5u + static_cast<unsigned>(s.h), 0.0f, 1.2f, hostile);
                // Three copies of one source, as each form writes its result over its input.
                ImageF32 expected = src, direct = src, resident = src;
                auto run = [&](compute::Backend& b, float* px) {
                    return nb.detail ? b.detailStage(px, s.w, s.h, nb.d) : b.presenceStage(px, s.w, s.h, nb.p);
                };
                // The return value is asserted on both sides: if both refused, two untouched
                // copies would compare equal and the test would prove nothing.
                ASSERT_TRUE(run(cpu, expected.data.data()));
                ASSERT_TRUE(run(*oclkBackend(), direct.data.data()));
                oclkExpectNear(direct.data.data(), expected.data.data(), expected.data.size(), 1e-4f);
                {
                    // Closed before the comparison, so that the queued stage has reached the
                    // image.
                    ComputeResidency r(resident.data.data(), s.w, s.h);
                    ASSERT_TRUE(r.active());
                    ASSERT_TRUE(nb.detail ? r.detailStage(nb.d) : r.presenceStage(nb.p));
                }
                oclkExpectNear(resident.data.data(), expected.data.data(), expected.data.size(), 1e-4f);
            }
        }
    }
}

// Nothing active: refused, image untouched, as on the CPU.
TEST_F(OpenClKernelsTest, InactiveNeighbourhoodRecordsAreRefused) {
    ImageF32 img = oclkImage(9, 7, 1, 0.0f, 1.0f, false);
    const ImageF32 before = img;
    // Three ways to be inactive, one for each stage: 0.5 beside a radius of 0, a negative amount
    // beside 2, and a NaN amount beside 3. The zero threshold at the end must not switch
    // sharpening on.
    const compute::DetailStageParams noDetail{0.5f, 0, -0.3f, 2, 0, NAN, 3, 0};
    // An amount without a radius, then a radius without an amount.
    const compute::PresenceStageParams noPresence{0.5f, 0, 0.0f, 4};
    EXPECT_FALSE(oclkBackend()->detailStage(img.data.data(), 9, 7, noDetail));
    EXPECT_FALSE(oclkBackend()->presenceStage(img.data.data(), 9, 7, noPresence));
    // Exact comparison works here because the image was made without NaN, which never equals
    // itself.
    EXPECT_EQ(img.data, before.data);
}

// The colour and tone operations queued in a residency against the same
// operations on the CPU, hostile samples included.
TEST_F(OpenClKernelsTest, ColourAndToneStagesMatchTheCpu) {
    auto bands = [] {
        // The rows mix signs, zeros and both extremes of 100 and -100, so neighbouring bands pull
        // a pixel in different directions.
        std::array<HslBand, 8> b{};
        const double v[8][3] = {{30, -20, 10},  {-50, 40, 0}, {0, 0, -60},  {80, 10, 25},
                                {-10, -90, 40}, {0, 60, -30}, {100, 0, 5}, {-70, 20, -100}};
        for (int i = 0; i < 8; ++i) b[i] = {v[i][0], v[i][1], v[i][2]};
        return b;
    };
    struct Stage {
        const char* name;
        std::function<void(ImageF32&)> run;
    };
    // The tone entries give five amounts and then four flags that choose the model: none for
    // legacy, the first for v4, the second or third added for the shoulders, all four for v7.
    // Settings of both signs are used because the models can treat raising and lowering
    // differently.
    const Stage stages[] = {
        {"hsl mixer", [&](ImageF32& im) { ops::applyHslMixer(im, bands()); }},
        {"hsl one band", [](ImageF32& im) {
             std::array<HslBand, 8> b{};
             b[5] = {0, 0, 70};
             ops::applyHslMixer(im, b);
         }},
        {"bw mix", [](ImageF32& im) { ops::applyBwMix(im, {40, -20, 60, 0, -80, 100, 10, -5}); }},
        {"bw flat", [](ImageF32& im) { ops::applyBwMix(im, {}); }},
        {"vibrance", [](ImageF32& im) { ops::applyVibranceSaturation(im, 60.0, 0.0); }},
        {"vibrance and saturation", [](ImageF32& im) { ops::applyVibranceSaturation(im, -40.0, 35.0); }},
        {"tone legacy", [](ImageF32& im) { ops::applyTone(im, {30, -40, 50, 20, -10, false, false, false, false}); }},
        {"tone v4", [](ImageF32& im) { ops::applyTone(im, {-25, 60, -70, -30, 40, true, false, false, false}); }},
        {"tone v4 compress", [](ImageF32& im) { ops::applyTone(im, {45, -80, 90, 0, 0, true, false, false, false}); }},
        {"tone shoulder 5", [](ImageF32& im) { ops::applyTone(im, {10, -70, 35, 15, 0, true, true, false, false}); }},
        {"tone shoulder 6", [](ImageF32& im) { ops::applyTone(im, {0, 50, -45, 0, 25, true, false, true, false}); }},
        {"tone shoulders", [](ImageF32& im) { ops::applyTone(im, {20, 40, 60, -20, -20, true, true, true, false}); }},
        {"tone v7", [](ImageF32& im) { ops::applyTone(im, {35, -60, 55, 40, -30, true, true, true, true}); }},
        {"tone v7 soft", [](ImageF32& im) { ops::applyTone(im, {-20, 30, -25, -50, 60, true, true, true, true}); }},
        {"tone v7 contrast only", [](ImageF32& im) { ops::applyTone(im, {50, 0, 0, 0, 0, true, true, true, true}); }},
    };
    for (const Stage& st : stages) {
        for (const OclkSize& s : kOclkSizes) {
            SCOPED_TRACE(testing::Message() << st.name << " " << s.w << "x" << s.h);
            ImageF32 cpu = oclkImage(s.w, s.h, 17u + static_cast<unsigned>(s.w * s.h), -0.1f, 1.3f, true);
            // The copy is taken before the CPU run, which overwrites its input.
            ImageF32 gpu = cpu;
            // Needed in each round, as the round before left the device selected.
            cpuOnly();
            st.run(cpu);
            offloadEverything();
            {
                // If a stage is refused inside this block, the operation falls back to the CPU on
                // the same pixels, so the comparison covers the hand-over as well.
                ComputeResidency r(gpu.data.data(), gpu.width, gpu.height);
                ASSERT_TRUE(r.active());
                st.run(gpu);
            }
            oclkExpectNear(gpu.data.data(), cpu.data.data(), cpu.data.size(), 1e-5f);
        }
    }
}

// A pixel without chroma and a pixel whose bands are all zero keep their
// bits through the mixer.
TEST_F(OpenClKernelsTest, MixerLeavesGreyAndUnshiftedPixelsBitForBit) {
    ImageF32 img(3, 1);
    // The grey is 0.00005 higher in green, so the mixer has to take a very small spread as no
    // chroma instead of asking for equal channels.
    const float px[9] = {0.4f, 0.40005f, 0.4f, 0.9f, 0.2f, 0.1f, 0.13f, 0.7f, 0.61f};  // grey, red, green-aqua
    std::copy(px, px + 9, img.data.begin());
    std::array<HslBand, 8> b{};
    b[0] = {40, 30, 20};  // red only: the green-aqua pixel is outside its bands
    offloadEverything();
    {
        ComputeResidency r(img.data.data(), 3, 1);
        ASSERT_TRUE(r.active());
        ops::applyHslMixer(img, b);
    }
    for (int i : {0, 1, 2, 6, 7, 8}) EXPECT_EQ(img.data[i], px[i]) << i;
    // The red pixel must change; otherwise a mixer that did nothing would pass the loop above.
    EXPECT_NE(img.data[3], px[3]);
}

// Two renders' residencies on two threads at once share the kernels: each
// gets exactly its own results.
TEST_F(OpenClKernelsTest, ConcurrentResidenciesKeepTheirOwnResults) {
    // Runs the same three steps for the reference and for the threads. An amount of 40 gives tone
    // values of 40, -40 and 20 and a presence strength of 0.4.
    auto pipeline = [](ImageF32& im, double amount) {
        ops::applyTone(im, {amount, -amount, amount / 2, 0, 0, true, true, false, false});
        ops::applyVibranceSaturation(im, amount, -amount / 3);
        compute::CpuBackend cpu(1);
        const compute::PresenceStageParams presence{0.01f * static_cast<float>(amount), 2, 0.3f, 5};
        // Looked up on the calling thread, so each thread has to find the residency it opened
        // itself. Without one, or on a refusal, the CPU backend does the presence stage.
        ComputeResidency* r = currentResidency();
        if (r == nullptr || !r->presenceStage(presence)) cpu.presenceStage(im.data.data(), im.width, im.height, presence);
    };
    // Opposite signs and different sizes, so results exchanged between the threads would not pass.
    const double amounts[2] = {40.0, -25.0};
    ImageF32 expected[2], got[2];
    cpuOnly();
    for (int k = 0; k < 2; ++k) {
        expected[k] = oclkImage(97, 61, 30u + static_cast<unsigned>(k), 0.0f, 1.1f, false);
        // Keeps the unprocessed image, and has to be copied before the pipeline overwrites
        // expected.
        got[k] = expected[k];
        pipeline(expected[k], amounts[k]);
    }
    // Set once before the threads start, so neither of them changes the selection while the other
    // is running.
    offloadEverything();
    for (int round = 0; round < 3; ++round) {
        // Fresh copies for each round, as the residencies write their results into them.
        ImageF32 work[2] = {got[0], got[1]};
        bool active[2] = {false, false};
        std::thread threads[2];
        // Each thread takes k by value, since the loop moves on while it runs, and touches only
        // its own elements of work and active.
        for (int k = 0; k < 2; ++k)
            threads[k] = std::thread([&, k] {
                ComputeResidency r(work[k].data.data(), work[k].width, work[k].height);
                active[k] = r.active();
                pipeline(work[k], amounts[k]);
            });
        // Both threads must have finished before their images and flags are read, and before work
        // goes out of scope.
        for (auto& t : threads) t.join();
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(testing::Message() << "round " << round << " image " << k);
            // Two residencies can be open at once, so both must be active; otherwise the round
            // would only test the CPU path.
            EXPECT_TRUE(active[k]);
            oclkExpectNear(work[k].data.data(), expected[k].data.data(), expected[k].data.size(), 1e-4f);
        }
    }
}

// Two residencies hold both scratch sets: the direct neighbourhood forms
// then refuse and leave the image to the CPU.
TEST_F(OpenClKernelsTest, DirectNeighbourhoodStagesNeedAFreeScratchSet) {
    offloadEverything();
    ImageF32 a = oclkImage(8, 8, 1, 0, 1, false), b = oclkImage(8, 8, 2, 0, 1, false);
    ImageF32 c = oclkImage(8, 8, 3, 0, 1, false);
    const ImageF32 before = c;
    const compute::DetailStageParams sharpen{0, 0, 0, 0, 0, 1.0f, 1, 0};
    {
        ComputeResidency ra(a.data.data(), 8, 8);
        ComputeResidency rb(b.data.data(), 8, 8);
        // If either were inactive a scratch set would be free, and the refusal below would not be
        // due.
        ASSERT_TRUE(ra.active() && rb.active());
        EXPECT_FALSE(oclkBackend()->detailStage(c.data.data(), 8, 8, sharpen));
        EXPECT_EQ(c.data, before.data);
    }
    // The same call succeeds once the residencies have ended, which shows that the refusal came
    // from the occupied sets and not from the record.
    EXPECT_TRUE(oclkBackend()->detailStage(c.data.data(), 8, 8, sharpen));
    EXPECT_NE(c.data, before.data);
}

TEST_F(OpenClKernelsTest, MemoryOffAPageBoundaryIsNotBound) {
    // The 4 spare floats keep all 3 * 16 * 16 = 768 samples inside the vector after the start is
    // moved by one.
    std::vector<float> heap(3 * 16 * 16 + 4, 0.5f);
    float* odd = heap.data() + 1;  // at most 4-byte aligned
    // Null is the refusal; it is how a caller learns that this memory has to stay with the CPU.
    EXPECT_EQ(oclkBackend()->beginResident(odd, 16, 16), nullptr);
}

// Full-range noise makes neighbouring pixels differ strongly, which gives the blurs and the detail
// stages real work over the whole image.
ImageBuffer oclkRenderSource(int w, int h) {
    ImageBuffer src;
    src.width = w;
    src.height = h;
    src.channels = 3;
    src.colorState = ImageBuffer::LinearSRGB;
    src.pixels.resize(std::size_t(w) * h * 3);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> dist(0, 65535);
    for (auto& v : src.pixels) v = static_cast<uint16_t>(dist(rng));
    return src;
}

// Whole renders with the new stages resident against CPU renders: within
// one 8-bit level.
TEST_F(OpenClKernelsTest, RendersWithEveryGpuStageMatchCpuRenders) {
    struct Look {
        const char* name;
        std::function<void(DevelopParams&)> set;
    };
    // The first look leaves renderVersion at its default; the others set 4, 7 and 6, so that
    // different tone models go through the whole render.
    const Look looks[] = {
        {"tone, hsl, detail, presence", [](DevelopParams& p) {
             p.exposure = 0.3;
             p.contrast = 25;
             p.highlights = -40;
             p.shadows = 30;
             p.whites = 10;
             p.blacks = -15;
             p.texture = 35;
             p.clarity = -20;
             p.hsl[0] = {20, -30, 10};
             p.hsl[4] = {-40, 50, -20};
             p.saturation = 15;
             p.detail.sharpenAmount = 60;
             p.detail.luminanceNoise = 30;
             p.detail.colorNoise = 40;
         }},
        {"black and white, version 4", [](DevelopParams& p) {
             p.renderVersion = 4;
             p.bwEnabled = true;
             p.bwMix = {30, 0, -40, 20, 0, 60, 0, -10};
             p.contrast = -30;
             p.highlights = 50;
             p.clarity = 40;
         }},
        {"version 7 tones", [](DevelopParams& p) {
             p.renderVersion = 7;
             p.contrast = 20;
             p.highlights = -50;
             p.shadows = 45;
             p.whites = -20;
             p.vibrance = 40;
         }},
        {"version 6 shoulders", [](DevelopParams& p) {
             p.renderVersion = 6;
             p.highlights = 70;
             p.shadows = -60;
             p.texture = -30;
         }},
    };
    const ImageBuffer src = oclkRenderSource(71, 43);
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        DevelopParams p;
        look.set(p);
        // The CPU render comes first under its own settings; the device render then gets exactly
        // the same arguments.
        cpuOnly();
        const RenderOutput cpu = render(src, p, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr, nullptr);
        offloadEverything();
        const RenderOutput gpu = render(src, p, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr, nullptr);
        ASSERT_EQ(gpu.rgb.size(), cpu.rgb.size());
        // Guards the loop below, which would pass without checking anything if both outputs were
        // empty.
        ASSERT_FALSE(cpu.rgb.empty());
        // One level is allowed because a tiny float difference beside a rounding boundary moves a
        // byte by one.
        for (std::size_t i = 0; i < cpu.rgb.size(); ++i)
            ASSERT_LE(std::abs(int(gpu.rgb[i]) - int(cpu.rgb[i])), 1) << "byte " << i;
    }
}

}  // namespace
}  // namespace vantorel::engine
