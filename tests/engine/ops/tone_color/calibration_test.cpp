/*
 * Checks the calibration stage, which shifts the hue and saturation of the primaries and tints the
 * shadows, working on the image in place. Single pixels with results worked out by hand pin down
 * the formulas. Larger noise images then show that neither the split over rows nor the number of
 * pixels handled at once changes a result.
 */
#include "engine/ops/tone_color/calibration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/engine/ops/point_test_support.h"

namespace vantorel::engine::ops {
namespace {

using namespace pointtest;

TEST(Calibration, NeutralOrUnusableValuesLeaveTheImageBitForBit) {
    // A NaN or infinite setting must count as no setting, so this calibration has to be as inert
    // as the default one.
    Calibration nan;
    nan.redHue = std::nan("");
    nan.shadowTint = HUGE_VAL;
    for (const Calibration& c : {Calibration{}, nan}) {
        const ImageF32 before = awkwardImage();
        ImageF32 img = before;
        applyCalibration(img, c);
        EXPECT_TRUE(sameBytes(img, before));
    }
}

TEST(Calibration, PixelValues) {
    struct Case {
        const char* what;
        std::function<void(Calibration&)> set;
        float in[3];
        float out[3];
    };
    // The tint fades out at luminance 0.25: u = 1 - 0.1 / 0.25 = 0.6, and the smoothstep gives
    // 0.36 x (3 - 1.2) = 0.648.
    const float q = 0.648f;  // tint 100 at luminance 0.1: u = 0.6
    // Red hue 100 turns pure red by 45 degrees, hence green at 45 / 60 = 0.75. Red's lightness is
    // (1 + 0) / 2 = 0.5. The tint is a gain per channel, which is why black stays black: at 0.1,
    // green becomes 0.1 x 2^(-0.162), about 0.089.
    const Case cases[] = {
        {"red hue on red turns orange", [](Calibration& c) { c.redHue = 100; }, {1, 0, 0}, {1, 0.75f, 0}},
        {"red saturation -100 gives the grey of its lightness", [](Calibration& c) { c.redSaturation = -100; },
         {1, 0, 0}, {0.5f, 0.5f, 0.5f}},
        {"values past 100 act as 100", [](Calibration& c) { c.redHue = 400; }, {1, 0, 0}, {1, 0.75f, 0}},
        {"neutral pixel keeps its colour", [](Calibration& c) {
             c.redHue = 80, c.greenSaturation = -60, c.blueSaturation = 90, c.blueHue = -30;
         },
         {0.4f, 0.4f, 0.4f}, {0.4f, 0.4f, 0.4f}},
        {"black skips the primaries and stays under the tint", [](Calibration& c) {
             c.redSaturation = 50, c.shadowTint = 100;
         },
         {0, 0, 0}, {0, 0, 0}},
        {"shadow tint towards magenta", [](Calibration& c) { c.shadowTint = 100; }, {0.1f, 0.1f, 0.1f},
         {0.1f * std::exp2(0.1f * q), 0.1f * std::exp2(-0.25f * q), 0.1f * std::exp2(0.1f * q)}},
        {"negative tint towards green", [](Calibration& c) { c.shadowTint = -100; }, {0.1f, 0.1f, 0.1f},
         {0.1f * std::exp2(-0.1f * q), 0.1f * std::exp2(0.25f * q), 0.1f * std::exp2(-0.1f * q)}},
        {"tint spares luminance 0.25 and up", [](Calibration& c) { c.shadowTint = 100; }, {0.25f, 0.25f, 0.25f},
         {0.25f, 0.25f, 0.25f}},
        {"any active value clips", [](Calibration& c) { c.shadowTint = 1; }, {1.5f, 0.6f, -0.2f}, {1, 0.6f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from neutral settings, so nothing carries over from the case before.
        Calibration cal;
        c.set(cal);
        ImageF32 img = pixels(1, 1, {c.in[0], c.in[1], c.in[2]});
        applyCalibration(img, cal);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(img.data[k], c.out[k], 2e-6f) << k;
    }
}

TEST(Calibration, RowsInParallelGiveTheOneWorkerResult) {
    Calibration c;
    c.shadowTint = 40, c.redHue = -30, c.greenSaturation = 25, c.blueHue = 60;
    const ImageF32 out = runOneAndFour(noiseImage(33, 21, 0, 1), [&](ImageF32& im) { applyCalibration(im, c); });
    for (float v : out.data) {
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(Calibration, LaneRoadsGiveTheBitsOfTheOnePixelRoad) {
    // Rows of 37 pixels: groups of eight and four, then single pixels; each
    // pixel alone takes the one-pixel road. Values past [0, 1], NaN, black,
    // greys and shadows included.
    ImageF32 src = noiseImage(37, 9, -0.1f, 1.2f);
    // Eight pixels of three values, which fill the first group of eight in the first row; the row
    // splits as 4 x 8 + 4 + 1.
    const float bords[] = {0.0f, 0.0f, 0.0f, std::nanf(""), 0.3f, 0.2f, 0.1f, 0.1f, 0.1f, 0.05f, 0.2f, 0.02f,
                           2e-7f, 1e-7f, 3e-7f, 0.24f, 0.25f, 0.26f, 1.0f, 0.0f, 0.0f, -0.2f, 0.6f, 1.5f};
    std::copy(std::begin(bords), std::end(bords), src.data.begin());
    // The first value of each list is the shadow tint, the other six belong to the primaries.
    struct Cas {
        const char* nom;
        Calibration c;
    } const cas[] = {
        {"primaries and tint", {40, -30, 25, 60, -45, 15, 80}},
        {"primaries only", {0, 100, -100, -70, 30, 45, -20}},
        {"tint only", {-100, 0, 0, 0, 0, 0, 0}},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        ImageF32 lignes = src;
        applyCalibration(lignes, k.c);
        ImageF32 seuls = src;
        for (std::size_t i = 0; i < seuls.data.size(); i += 3) {
            ImageF32 un = pixels(1, 1, {seuls.data[i], seuls.data[i + 1], seuls.data[i + 2]});
            applyCalibration(un, k.c);
            // Writing back in place is harmless because each pixel is read before it is replaced
            // and no other pixel depends on it.
            std::copy(un.data.begin(), un.data.end(), seuls.data.begin() + std::ptrdiff_t(i));
        }
        // Guards against a calibration that does nothing, for which both roads would agree
        // trivially.
        EXPECT_FALSE(sameBytes(lignes, src));
        EXPECT_TRUE(sameBytes(lignes, seuls));
    }
}

}  // namespace
}  // namespace vantorel::engine::ops
