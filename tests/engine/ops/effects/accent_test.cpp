/*
 * Checks the accent effect in its two steps: a white balance shift on scene values, then exposure,
 * tone, detail and vibrance on display values. Expected results come from the plain white balance
 * functions and from the sRGB curve written out. Both steps must leave the image untouched at
 * intensity 0, and the scene step also when the analysis flag is off.
 */
#include "engine/ops/effects/accent.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/ops/tone_color/white_balance.h"
#include "tests/engine/support/test_images.h"

namespace vantorel::engine::ops {
namespace {

TEST(Accent, ToneWeights) {
    const float peau[3] = {0.8f, 0.6f, 0.5f}, magenta[3] = {0.8f, 0.5f, 0.8f}, gris[3] = {0.5f, 0.5f, 0.5f},
                ciel[3] = {0.3f, 0.5f, 0.9f}, noir[3] = {0, 0, 0};
    // The hue is 60 * (0.6 - 0.5) / (0.8 - 0.5) = 20 degrees, inside the skin range; the magenta
    // below sits at 300.
    EXPECT_NEAR(poidsTeintePeau(peau), 1.f, 1e-6);
    EXPECT_EQ(poidsTeintePeau(magenta), 0.f);
    // Grey and black have no hue, and black has a maximum of 0, so the weight must come out as 0
    // and not as NaN.
    EXPECT_EQ(poidsTeinteCiel(gris), 0.f);
    EXPECT_EQ(poidsTeinteCiel(noir), 0.f);
    EXPECT_NEAR(poidsTeinteCiel(ciel), 1.f, 1e-6);  // hue 220, saturation 0.67
}

TEST(Accent, SceneStepMovesPartOfTheWayAndNeverRaisesAGainAboveOne) {
    AccentSettings a;
    a.intensite = 50;
    a.analyse = true;
    a.temperature = 20;
    const ImageF32 ref = testimg::uni(4, 4, 0.4f, 0.5f, 0.6f);
    for (bool cat16 : {false, true}) {
        SCOPED_TRACE(cat16);
        ImageF32 img = ref, attendu = ref, sonde(1, 1);
        // A white pixel sent through the same white balance shows the gain on each channel.
        sonde.data = {1, 1, 1};
        // Temperature 20 at intensity 50 moves half of the way, hence 10.
        if (cat16) applyWhiteBalanceCat16(attendu, 10, 0), applyWhiteBalanceCat16(sonde, 10, 0);
        else applyWhiteBalance(attendu, 10, 0), applyWhiteBalance(sonde, 10, 0);
        // When the largest gain exceeds 1, every channel is divided by it, which keeps the colour
        // shift without pushing any channel up.
        const float mx = std::max({sonde.data[0], sonde.data[1], sonde.data[2]});
        appliquerAccentScene(img, a, 0, 0, cat16, nullptr);
        for (std::size_t i = 0; i < img.data.size(); ++i)
            ASSERT_NEAR(img.data[i], mx > 1 ? attendu.data[i] / mx : attendu.data[i], 1e-6);
        EXPECT_NE(img.data, ref.data);
    }
    for (AccentSettings b : {a, a}) {
        ImageF32 img = ref;
        b.analyse = false;
        appliquerAccentScene(img, b, 0, 0, false, nullptr);
        EXPECT_EQ(img.data, ref.data);
        // Switched back on, so that the zero intensity alone has to stop the step.
        b.analyse = true;
        b.intensite = 0;
        appliquerAccentScene(img, b, 0, 0, false, nullptr);
        EXPECT_EQ(img.data, ref.data);
    }
}

TEST(Accent, ExposureFollowsTheMedianAndVibranceSparesGreys) {
    AccentSettings a;
    a.intensite = 100;
    a.analyse = true;
    a.exposition = 1;
    // Median luma 0.6: no brightening from the exposure step; the tone,
    // detail and vibrance passes leave a flat grey as it is apart from the
    // highlight compression, which needs p98 above 0.75.
    ImageF32 clair = testimg::uni(16, 16, 0.6f, 0.6f, 0.6f);
    appliquerAccentAffichage(clair, a, 0, RasterMaskData{}, RasterMaskData{}, nullptr);
    for (float v : clair.data) ASSERT_NEAR(v, 0.6f, 1e-6);
    // Median 0.2: a full +1 EV through the table (sRGB-encoded values).
    ImageF32 sombre = testimg::uni(16, 16, 0.2f, 0.2f, 0.2f);
    appliquerAccentAffichage(sombre, a, 0, RasterMaskData{}, RasterMaskData{}, nullptr);
    auto dec = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    auto enc = [](double t) { return t <= 0.0031308 ? 12.92 * t : 1.055 * std::pow(t, 1 / 2.4) - 0.055; };
    // The curve 2t / (t + 1) nearly doubles dark values and maps 1 to 1, so nothing clips. Grey
    // 0.2 decodes to about 0.033, becomes 0.064 and encodes to about 0.281.
    const double t = dec(0.2), expose = enc(2 * t / (t + 1));
    // The shadow lift then applies (p5 = the same grey, below 0.2 is not reached: 0).
    EXPECT_NEAR(sombre.data[0], expose, 2e-3);
    // A pixel at 0.98 is never brightened; grey pixels keep equal channels.
    ImageF32 haut = testimg::uni(16, 16, 0.2f, 0.2f, 0.2f);
    // One pixel out of 256 does not move the median from 0.2, so the exposure step is active while
    // this bright pixel passes through.
    haut.data[0] = 0.98f, haut.data[1] = 0.5f, haut.data[2] = 0.5f;
    appliquerAccentAffichage(haut, a, 0, RasterMaskData{}, RasterMaskData{}, nullptr);
    EXPECT_LE(haut.data[0], 0.98f + 1e-6f);
    EXPECT_NEAR(haut.data[3], haut.data[4], 1e-6);
    for (float v : haut.data) ASSERT_TRUE(v >= 0.f && v <= 1.f);
    a.intensite = 0;
    ImageF32 rien = testimg::uni(8, 8, 0.3f, 0.2f, 0.1f), ref = rien;
    appliquerAccentAffichage(rien, a, 0, RasterMaskData{}, RasterMaskData{}, nullptr);
    EXPECT_EQ(rien.data, ref.data);
}

TEST(Accent, VibranceIsHeldBackOnSkin) {
    AccentSettings a;
    a.intensite = 100;
    ImageF32 bleu = testimg::uni(8, 8, 0.3f, 0.4f, 0.5f), peau = testimg::uni(8, 8, 0.8f, 0.6f, 0.5f);
    const ImageF32 bleuRef = bleu, peauRef = peau;
    appliquerAccentAffichage(bleu, a, 0, RasterMaskData{}, RasterMaskData{}, nullptr);
    appliquerAccentAffichage(peau, a, 0, RasterMaskData{}, RasterMaskData{}, nullptr);
    // The gain is the spread between the largest and smallest channel after the pass, divided by
    // the spread before it: 0.2 for the blue and 0.3 for the skin.
    const float gainBleu = (bleu.data[2] - bleu.data[0]) / (bleuRef.data[2] - bleuRef.data[0]);
    const float gainPeau = (peau.data[0] - peau.data[2]) / (peauRef.data[0] - peauRef.data[2]);
    EXPECT_GT(gainBleu, 1.05f);
    EXPECT_LT(gainPeau, gainBleu);
    // A skin mask of the wrong size falls back to the colour weight.
    RasterMaskData faux;
    faux.width = 4;
    faux.height = 4;
    // A 4 x 4 mask needs 16 weights and this one has 15. The result must equal the run with an
    // empty mask exactly.
    faux.weights.assign(15, 0);
    ImageF32 peau2 = peauRef;
    appliquerAccentAffichage(peau2, a, 0, faux, RasterMaskData{}, nullptr);
    EXPECT_EQ(peau2.data, peau.data);
}

}  // namespace
}  // namespace vantorel::engine::ops
