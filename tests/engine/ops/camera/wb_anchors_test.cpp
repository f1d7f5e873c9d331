/*
 * Pins how a white balance slider maps to kelvins around an anchor, and how an anchor is derived
 * from three channel means or from a camera's as-shot and daylight multipliers. Distances are
 * taken in mireds, 1e6 / kelvins, and the per-camera offsets are added on that same scale. An
 * anchor that cannot be derived comes back with `valid` false, and the conversions answer 0 for
 * it.
 */
#include "engine/ops/camera/wb_anchors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantorel::engine::wb {
namespace {

constexpr double kIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// One slider unit is 0.9 mired: 5000 K is 200 mireds, so slider 100 gives 200 - 90 = 110 mireds.
// Slider 250 would give -25 mireds, which is no temperature, so the result is held at 50000 K.
TEST(WbAnchors, SliderAndKelvinConversions) {
    const TemperatureAnchor a5000{5000, false, true};
    struct Case {
        double slider, kelvins;
    } cases[] = {{0, 5000}, {100, 1e6 / 110}, {250, 50000}, {-250, 1e6 / 425}, {1000, 50000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        EXPECT_NEAR(kelvinsForSlider(a5000, c.slider), c.kelvins, 1e-9);
    }
    EXPECT_NEAR(sliderForKelvins(a5000, 100000), 200, 1e-12);
    EXPECT_NEAR(sliderForKelvins(a5000, 1000), -250, 1e-12);  // 666.7 mireds, clamped
    EXPECT_NEAR(sliderForKelvins(a5000, 1e6 / 110), 100, 1e-9);

    const TemperatureAnchor a10000{10000, false, true};
    EXPECT_DOUBLE_EQ(kelvinsMaxForAnchor(a10000), 50000);
    // The slider ends at -250, which is 225 mireds above the anchor's 100, hence 325.
    EXPECT_NEAR(kelvinsMinForAnchor(a10000), 1e6 / 325, 1e-9);

    // A temperature of 0 is refused even with the valid flag set, as it has no mired value.
    for (const TemperatureAnchor& bad : {TemperatureAnchor{5000, false, false}, TemperatureAnchor{0, true, true}}) {
        EXPECT_EQ(kelvinsForSlider(bad, 10), 0);
        EXPECT_EQ(sliderForKelvins(bad, 5000), 0);
        EXPECT_EQ(kelvinsMinForAnchor(bad), 0);
        EXPECT_EQ(kelvinsMaxForAnchor(bad), 0);
    }
}

TEST(WbAnchors, NeutralMeans) {
    const TemperatureAnchor grey = anchorFromNeutralMeans(0.5, 0.5, 0.5, false);
    EXPECT_TRUE(grey.valid);
    EXPECT_TRUE(grey.estimated);
    EXPECT_NEAR(grey.kelvins, 6500, 60);
    // Equal channels are white in either colour space, so the flag must not move the result.
    const TemperatureAnchor greyRec2020 = anchorFromNeutralMeans(0.2, 0.2, 0.2, true);
    EXPECT_TRUE(greyRec2020.valid);
    EXPECT_NEAR(greyRec2020.kelvins, 6500, 60);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Bad {
        // The first triple is finite and positive and fails only for being far from neutral.
        double r, g, b;
    } bad[] = {{0.1, 0.9, 0.1}, {0, 0.5, 0.5}, {nan, 0.5, 0.5}, {INFINITY, 1, 1}, {-1, 1, 1}};
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.r);
        const TemperatureAnchor a = anchorFromNeutralMeans(c.r, c.g, c.b, false);
        EXPECT_FALSE(a.valid);
        EXPECT_TRUE(a.estimated);
        EXPECT_EQ(a.kelvins, 0);
    }
}

TEST(WbAnchors, CameraWhiteAndCorrections) {
    const double same[3] = {2, 1, 1.5};
    const TemperatureAnchor none = anchorFromCameraWhite(kIdentity, same, same, "Canon", "EOS R6");
    EXPECT_FALSE(none.valid);
    EXPECT_FALSE(none.estimated);

    // A warm as-shot light: daylight / as-shot ratios give a bluish white.
    const double asShot[3] = {1.6, 1, 2.4}, daylight[3] = {2.0, 1, 1.6};
    const TemperatureAnchor plain = anchorFromCameraWhite(kIdentity, asShot, daylight, "Pentax", "K-1");
    ASSERT_TRUE(plain.valid);
    EXPECT_FALSE(plain.estimated);
    const TemperatureAnchor nikon = anchorFromCameraWhite(kIdentity, asShot, daylight, "  nikon\tCorporation ", "z  6");
    ASSERT_TRUE(nikon.valid);
    // The offset is added in mireds: a plain 5000 K would become 200 + 37.3 = 237.3 mireds, about
    // 4214 K.
    EXPECT_NEAR(nikon.kelvins, 1e6 / (1e6 / plain.kelvins + 37.3), 1e-9);

    const double zero[3] = {0, 1, 1};
    EXPECT_FALSE(anchorFromCameraWhite(kIdentity, zero, daylight, "", "").valid);

    struct Offset {
        const char *maker, *model;
        double mireds;
    } offsets[] = {{"NIKON CORPORATION", "Z 6", 37.3}, {"Nikon", "Z6", 0},           {"SONY", "ilce-7cr", 18.4},
                   {"Canon", "EOS R6", -1.2},        {"", "EOS R6", 0},              {"Fujifilm", "X-T3", -4.2},
                   {"Leica Camera AG", "M8", -3.8},  {"CANON", "EOS 5D MARK III", 0}};
    for (const Offset& o : offsets) {
        SCOPED_TRACE(o.model);
        // A camera without a match gives exactly 0, so its anchor stays uncorrected.
        EXPECT_EQ(anchorOffsetMireds(o.maker, o.model), o.mireds);
    }
    EXPECT_EQ(anchorOffsetCount(), 6);
}

}  // namespace
}  // namespace vantorel::engine::wb
