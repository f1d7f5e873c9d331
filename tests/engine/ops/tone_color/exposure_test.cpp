/*
 * Checks the exposure pass in its two modes: a pure gain of 2^ev, which keeps negatives and values
 * above 1, and a gain followed by a shoulder that bends values above 0.85 and clamps to 0..1.
 * Expected values come from the formula, first on single samples and then on whole images bit for
 * bit. The last tests put a compute residency around the image and check when the stage is handed
 * over and when the CPU does the work.
 */
#include "engine/ops/tone_color/exposure.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/ops/point_test_support.h"

namespace vantorel::engine::ops {
namespace {

using namespace pointtest;

TEST(Exposure, NeutralOrUnusableEvLeavesTheImageBitForBit) {
    // A neutral ev has to skip the pass altogether. In shoulder mode a gain of 1 would still alter
    // the image: 0.9 would become about 0.895.
    for (double ev : {0.0, -0.0, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        for (bool pure : {true, false}) {
            SCOPED_TRACE(testing::Message() << "ev " << ev << " pure " << pure);
            const ImageF32 before = awkwardImage();
            ImageF32 img = before;
            applyExposure(img, ev, pure);
            EXPECT_TRUE(sameBytes(img, before)) << "no clamping either";
        }
    }
}

TEST(Exposure, SampleValuesInBothModes) {
    struct Case {
        double ev;
        bool pure;
        float in;
        float out;
    };
    // 0.5 doubled is 1.0, and -4 * (1.0 - 0.85) gives the exponent -0.6. The curve starts with
    // slope 0.25 * 4 = 1, so it joins the straight part without a kink.
    const float shoulder05 = 0.85f + 0.25f * (1.0f - std::exp(-0.6f));  // about 0.9628
    const Case cases[] = {
        {1, false, 0.4f, 0.8f},
        {1, false, 0.5f, shoulder05},
        {1, false, 0.6f, 1.0f},     // 1.2 lies past 0.85 + ln(2.5) / 4: clamped
        {1, false, -0.1f, 0.0f},
        {1, false, 0.425f, 0.85f},  // the knee itself
        {8, true, 0.01f, 0.32f},    // 8 acts as 5
        {-8, true, 1.0f, 1.0f / 32.0f},
        {1, true, -0.25f, -0.5f},   // pure gain keeps negatives
        {1, true, 3.0f, 6.0f},      // and headroom
        {0.5, true, 1.0f, std::exp2(0.5f)},
        {-1, false, 1.5f, 0.75f},   // the shoulder only acts after the gain
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ev " << c.ev << " pure " << c.pure << " in " << c.in);
        ImageF32 img = pixels(1, 1, {c.in, c.in, c.in});
        applyExposure(img, c.ev, c.pure);
        for (float v : img.data) EXPECT_FLOAT_EQ(v, c.out);
    }
}

TEST(Exposure, PureGainKeepsNaNAndShoulderClampsEverything) {
    // In pure mode NaN stays NaN and the negative sample is simply doubled, since nothing clamps.
    ImageF32 img = pixels(2, 1, {kNaN, 2.0f, -1.0f, 0.1f, 0.9f, 5.0f});
    applyExposure(img, 1, true);
    EXPECT_TRUE(std::isnan(img.data[0]));
    EXPECT_EQ(img.data[1], 4.0f);
    EXPECT_EQ(img.data[2], -2.0f);

    ImageF32 sh = noiseImage(20, 7, -2.0f, 3.0f);
    applyExposure(sh, 0.3, false);
    for (float v : sh.data) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

TEST(Exposure, ParallelRunMatchesOneWorker) {
    const ImageF32 img = noiseImage(37, 29, -0.5f, 1.5f);
    for (bool pure : {true, false}) {
        const ImageF32 out = runOneAndFour(img, [&](ImageF32& im) { applyExposure(im, 0.75, pure); });
        // Guards against a pass that does nothing, for which the runs would agree trivially.
        EXPECT_FALSE(sameBytes(out, img));
    }
}

// The shoulder written plainly, on rows of many vector steps and a
// remainder, values on both sides of the knee, past the clamp, not finite.
TEST(Exposure, ShoulderMatchesThePlainFormBitForBit) {
    // A row has 3 * 53 = 159 floats, an odd number, so a vector step of any even width leaves a
    // remainder.
    ImageF32 img = noiseImage(53, 9, -0.5f, 2.0f);
    img.data[5] = kNaN;
    img.data[17] = HUGE_VALF;
    img.data[40] = -HUGE_VALF;
    // The second ev brings the noise, at most 2.0, down to about 0.81, below the knee; the first
    // pushes part of it well into the shoulder.
    for (double ev : {0.6, -1.3}) {
        SCOPED_TRACE(ev);
        ImageF32 attendu = img;
        const float gain = std::exp2(static_cast<float>(ev));
        for (float& x : attendu.data) {
            float v = x * gain;
            if (v > 0.85f) v = 0.85f + 0.25f * (1.0f - std::exp(-4.0f * (v - 0.85f)));
            // Both comparisons are false for NaN, so it passes through. Positive infinity reaches
            // 0.85 + 0.25 = 1.1 and is cut to 1; negative infinity becomes 0.
            x = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        }
        const ImageF32 out = runOneAndFour(img, [&](ImageF32& im) { applyExposure(im, ev, false); });
        EXPECT_TRUE(sameBytes(out, attendu));
    }
}

// The fixture supplies gpu: its accept list names the stages it takes, and it records the calls
// and parameters it was given.
class ExposureGpu : public GpuFixture {};

TEST_F(ExposureGpu, AcceptedStageSkipsTheCpuPass) {
    gpu.accept = {"exposure"};
    const ImageF32 before = noiseImage(4, 3, 0, 1);
    ImageF32 img = before;
    {
        // The residency is tied to this block of samples. The scope ends it before the image is
        // inspected.
        ComputeResidency r(img.data.data(), img.width, img.height);
        ASSERT_TRUE(r.active());
        applyExposure(img, 9.0, false);
    }
    ASSERT_TRUE(gpu.exposure.has_value());
    // An ev of 9 acts as 5, so the gain handed over is already limited to 2^5 = 32. The unchanged
    // pixels show that the CPU pass did not run as well.
    EXPECT_EQ(gpu.exposure->gain, 32.0f);
    EXPECT_FALSE(gpu.exposure->pureGain);
    EXPECT_TRUE(sameBytes(img, before));
}

TEST_F(ExposureGpu, RefusedStageOrAnotherImageRunsOnTheCpu) {
    ImageF32 img = pixels(1, 1, {0.25f, 0.5f, 1.0f});
    ImageF32 other = img;
    {
        ComputeResidency r(img.data.data(), img.width, img.height);
        // This call comes first so that the empty call list proves that an image outside the
        // residency never reaches the GPU.
        applyExposure(other, 1, true);  // the residency holds another block
        EXPECT_TRUE(gpu.calls.empty());
        applyExposure(img, 1, true);  // refused: flushed, then the CPU pass
    }
    EXPECT_EQ(gpu.calls, (std::vector<std::string>{"exposure", "flush"}));
    EXPECT_EQ(img.data[0], 0.5f);
    EXPECT_EQ(other.data[2], 2.0f);
}

}  // namespace
}  // namespace vantorel::engine::ops
