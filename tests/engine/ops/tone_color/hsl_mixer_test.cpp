/*
 * Checks the eight-band HSL mixer, its one-pass combination with vibrance, and the black and white
 * mix. The base of it all is the interpolation of band values around the hue circle, tested first
 * and then reused by the reference code. The image passes are compared bit for bit with per-pixel
 * references, and the combined pass with the mixer followed by the vibrance, within a small
 * tolerance since it skips a conversion. The final test checks what the mixers hand to a compute
 * residency.
 */
#include "engine/ops/tone_color/hsl_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/compute/colour.h"
#include "engine/ops/tone_color/vibrance.h"
#include "tests/engine/ops/point_test_support.h"

namespace vantorel::engine::ops {
namespace {

using namespace pointtest;

// Each band's value is its own index, so an interpolated result shows directly between which bands
// a hue fell and how far along.
std::array<float, 8> hslTestBandIndex() { return {0, 1, 2, 3, 4, 5, 6, 7}; }

TEST(HslMixer, BandValues) {
    struct Case {
        float hue;
        float value;  // on the array 0..7
    };
    // 345 lies 30 degrees into the 45 between the last band at 315 and red at 360. The smooth step
    // of 2/3 is about 0.741, so the value falls from 7 to about 1.81.
    const float u30of45 = (30.0f / 45) * (30.0f / 45) * (3 - 2 * (30.0f / 45));
    const Case cases[] = {
        {0, 0},      {30, 1},     {60, 2},     {120, 3},   {180, 4},   {240, 5},   {285, 6},
        {315, 7},    {337.5f, 3.5f},  // magenta and red equally
        {345, 7 - 7 * u30of45},       // towards red at 360
        {-22.5f, 3.5f},  {750, 1}, {90, 2.5f}, {45, 1.5f}, {15, 0.5f},
    };
    // Hues outside 0..360 wrap: -22.5 behaves as 337.5 and 750 as 30.
    for (const Case& c : cases) EXPECT_NEAR(hslBandValue(hslTestBandIndex(), c.hue), c.value, 2e-6f) << c.hue;
}

// The mixer written out pixel by pixel with the shared HSL conversions.
void hslRefPixel(float* px, const std::array<HslBand, 8>& bands) {
    std::array<float, 8> hu{}, sa{}, lu{};
    for (int b = 0; b < 8; ++b) {
        hu[b] = static_cast<float>(std::clamp(bands[b].hue, -100.0, 100.0)) / 100;
        sa[b] = static_cast<float>(std::clamp(bands[b].sat, -100.0, 100.0)) / 100;
        lu[b] = static_cast<float>(std::clamp(bands[b].lum, -100.0, 100.0)) / 100;
    }
    const float chroma = std::max({px[0], px[1], px[2]}) - std::min({px[0], px[1], px[2]});
    // Returns before any clamping, so a nearly grey pixel keeps even values above 1. The test is
    // strict: a chroma of exactly 1e-4 goes on.
    if (chroma < 1e-4f) return;
    float hsl[3];
    rgbToHsl(px, hsl);
    // The shift fades in with chroma up to 0.08, so colours near grey do not jump. At chroma 0.04,
    // g0 and g are both 0.5.
    const float g0 = std::min(chroma / 0.08f, 1.0f), g = g0 * g0 * (3 - 2 * g0);
    const float dh = g * hslBandValue(hu, hsl[0]), ds = g * hslBandValue(sa, hsl[0]), dl = g * hslBandValue(lu, hsl[0]);
    // A pixel with no shift has to return here, because the trip through HSL and the final clamp
    // could change its bits.
    if (dh == 0 && ds == 0 && dl == 0) return;
    // The hue turns by at most 30 degrees. fmod keeps the sign, so a hue of 10 turned by -30 gives
    // -20 and needs the added 360 to become 340.
    float h2 = std::fmod(hsl[0] + 30 * dh, 360.0f);
    if (h2 < 0) h2 += 360;
    // k stays within -0.9..0.9, so the denominator below never drops under 0.1. The curve keeps
    // lightness 0 and 1 in place and bends only what lies between.
    const float k = 0.9f * dl;
    const float out[3] = {h2, std::clamp(hsl[1] * (1 + ds), 0.0f, 1.0f),
                          std::clamp((1 + k) * hsl[2] / (1 + k * hsl[2]), 0.0f, 1.0f)};
    hslToRgb(out, px);
    for (int c = 0; c < 3; ++c) px[c] = std::clamp(px[c], 0.0f, 1.0f);
}

TEST(HslMixer, NeutralAndGreysAreKept) {
    const ImageF32 awkward = awkwardImage();
    ImageF32 img = awkward;
    applyHslMixer(img, {});
    EXPECT_TRUE(sameBytes(img, awkward));

    std::array<HslBand, 8> strong{};
    for (HslBand& b : strong) b = {100, -100, 100};
    // The second grey lies above 1 and must not be clamped; the third pixel has a chroma of only
    // 5e-5.
    ImageF32 greys = pixels(3, 1, {0.3f, 0.3f, 0.3f, 1.5f, 1.5f, 1.5f, 0.5f, 0.50005f, 0.5f});
    const ImageF32 before = greys;
    applyHslMixer(greys, strong);
    EXPECT_TRUE(sameBytes(greys, before)) << "greys and chroma below 1e-4 are untouched";
}

TEST(HslMixer, DocumentedPixels) {
    struct Case {
        int band;
        HslBand shift;
        float in[3];
        float out[3];
    };
    // The lightness curve with k = -0.9 applied to 0.5. At saturation 1 and this lightness, the
    // largest channel is 2l and the smallest 0.
    const float l = 0.1f * 0.5f / (1 - 0.45f);  // about 0.0909
    const Case cases[] = {
        {0, {0, 0, -100}, {1, 0, 0}, {2 * l, 0, 0}},  // lightness 0.5 to 0.0909, saturation 1
        {2, {100, 0, 0}, {1, 1, 0}, {0.5f, 1, 0}},   // yellow 60 turned to 90 degrees
        {5, {0, -100, 0}, {0, 0, 1}, {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.band);
        std::array<HslBand, 8> bands{};
        // Each input is a pure colour sitting on the centre of its band, so it takes that band's
        // shift in full, with nothing from the neighbours.
        bands[c.band] = c.shift;
        ImageF32 img = pixels(1, 1, {c.in[0], c.in[1], c.in[2]});
        applyHslMixer(img, bands);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(img.data[i], c.out[i], 2e-6f) << i;
    }
}

TEST(HslMixer, WeakColoursGetAShareOfTheShift) {
    std::array<HslBand, 8> bands{};
    bands[0].sat = 100;
    // Chroma 0.04: g0 = 0.5, g = 0.5, saturation times 1.5.
    ImageF32 img = pixels(1, 1, {0.52f, 0.48f, 0.48f});
    float hsl[3];
    rgbToHsl(img.data.data(), hsl);
    applyHslMixer(img, bands);
    float after[3];
    rgbToHsl(img.data.data(), after);
    // The result is read back through HSL: saturation goes from 0.04 to 0.06, while the lightness
    // must not move.
    EXPECT_NEAR(after[1], hsl[1] * 1.5f, 1e-5f);
    EXPECT_NEAR(after[2], hsl[2], 1e-6f);
}

TEST(HslMixer, ImagePassMatchesThePixelReference) {
    std::array<HslBand, 8> bands{};
    bands[0] = {40, -30, 20};
    bands[1] = {-100, 60, -10};
    bands[3] = {70, 0, -80};
    bands[5] = {-20, 250, 50};  // 250 acts as 100
    bands[7] = {100, -70, 0};
    // The range reaches slightly past 0 and 1 so that the clamping is exercised too.
    ImageF32 base = noiseImage(41, 17, -0.05f, 1.05f);
    base.data[7] = 1e-4f;  // chroma exactly 1e-4 in pixel 2: processed
    base.data[6] = base.data[8] = 0.0f;
    base.data[30] = kNaN;  // non-finite samples take the same path as the reference
    base.data[34] = kInf;
    base.data[38] = -kInf;
    const ImageF32 out = runOneAndFour(base, [&](ImageF32& im) { applyHslMixer(im, bands); });
    ImageF32 ref = base;
    for (std::size_t i = 0; i < ref.data.size(); i += 3) hslRefPixel(&ref.data[i], bands);
    EXPECT_TRUE(sameBytes(out, ref));
    // Both sides would also agree if neither did anything, so the output must differ from the
    // input.
    EXPECT_FALSE(sameBytes(out, base));
}

// The mixer and the vibrance in one pass: each pixel within 1.5e-6 of the two
// passes one after the other (the HSL round trip between them skipped), the
// pixels the mixer leaves alone with the vibrance pass's very bits, and with
// either neutral exactly the other pass. Its row form gives the image form's
// bits, and a pixel alone (the four-lane form) those of its place in a row.
TEST(HslMixer, InOnePassWithTheVibranceAsTheTwoPasses) {
    std::array<HslBand, 8> bands{};
    bands[0] = {40, -30, 20};
    bands[1] = {-100, 60, -10};
    bands[5] = {-20, 80, 50};
    std::array<HslBand, 8> rouges{};
    rouges[0] = {30, 20, 0};  // the other hues are left alone
    const std::array<HslBand, 8> aucune{};
    ImageF32 base = noiseImage(45, 19, 0.0f, 1.0f);
    // The first 20 pixels become greys and pixel 20 gets a chroma of about 5e-5. The row checks
    // further down start at pixel 18 and count on this layout.
    for (std::size_t i = 0; i < 60; i += 3) base.data[i + 1] = base.data[i + 2] = base.data[i];  // greys
    base.data[61] = base.data[60] + 5e-5f;  // chroma below 1e-4: kept
    base.data[62] = base.data[60];
    struct Cas {
        const char* nom;
        // This has to stay a reference: the loop below recognises the red-only case by comparing
        // addresses, and a copy would never match.
        const std::array<HslBand, 8>& bandes;
        double vibrance, saturation;
        bool memesOctets;  // one pass gives the two passes' bits
    };
    const Cas cas[] = {{"both", bands, 35, -20, false},         {"saturation only", bands, 0, 40, false},
                       {"vibrance only", bands, -60, 0, false},  {"red band", rouges, 50, 10, false},
                       {"mixer neutral", aucune, 35, -20, true}, {"vibrance neutral", bands, 0, 0, true}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ImageF32 deux = base;
        applyHslMixer(deux, c.bandes);
        applyVibranceSaturation(deux, c.vibrance, c.saturation);
        const ImageF32 une =
            runOneAndFour(base, [&](ImageF32& im) { applyHslMixerVibrance(im, c.bandes, c.vibrance, c.saturation); });
        // The vibrance pass alone on the original image is the exact reference for the pixels that
        // the mixer leaves untouched.
        ImageF32 seuleVibrance = base;
        applyVibranceSaturation(seuleVibrance, c.vibrance, c.saturation);
        const bool neutre = c.vibrance == 0 && c.saturation == 0;
        if (c.memesOctets) {
            EXPECT_TRUE(sameBytes(une, deux));
        }
        for (std::size_t i = 0; i < base.data.size(); i += 3) {
            const float* p = &base.data[i];
            float hsl[3];
            rgbToHsl(p, hsl);
            // Greys, chroma below 1e-4, and with the red band alone the hues it does not reach.
            const float chroma = std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
            // Red's influence ends at the neighbouring band centres, 30 and 315, so hues between
            // 60 and 300 are out of its reach with some margin.
            const bool garde = chroma < 1e-4f || (&c.bandes == &rouges && hsl[0] > 60 && hsl[0] < 300);
            for (int k = 0; k < 3; ++k) {
                // Skipping the conversion between the two steps changes the rounding, hence a
                // tolerance here and bit equality only for the kept pixels and the neutral cases.
                ASSERT_NEAR(une.data[i + k], deux.data[i + k], 1.5e-6f) << i / 3;
                if (garde && !neutre) {
                    ASSERT_TRUE(sameFloat(une.data[i + k], seuleVibrance.data[i + k])) << i / 3;
                }
            }
        }
        if (!neutre) {
            EXPECT_FALSE(sameBytes(une, base));
        }
        const auto ligne = hslMixerVibranceEnLignes(c.bandes, c.vibrance, c.saturation);
        ASSERT_TRUE(ligne);
        ImageF32 parLigne = base;
        // The row function takes a number of floats, not of pixels, hence the factor 3.
        for (int y = 0; y < parLigne.height; ++y) ligne(parLigne.row(y), 3 * std::size_t(parLigne.width));
        EXPECT_TRUE(sameBytes(parLigne, une));
        // Each pixel alone, and rows of every length up to 19 (groups of eight,
        // four, and tails), from pixel 18: two greys, a kept colour, then colours.
        const float* depart = base.data.data() + 3 * 18;
        for (std::size_t n = 1; n <= 19; ++n) {
            // A fresh copy for each length, as the row function overwrites its input. The longest
            // run ends at pixel 36, still inside the first row of 45.
            std::vector<float> rang(depart, depart + 3 * n);
            ligne(rang.data(), rang.size());
            for (std::size_t i = 0; i < n; ++i) {
                // Taken from the untouched base, because rang already holds results at this point.
                float px[3] = {depart[3 * i], depart[3 * i + 1], depart[3 * i + 2]};
                ligne(px, 3);
                for (int k = 0; k < 3; ++k) {
                    ASSERT_TRUE(sameFloat(px[k], rang[3 * i + k])) << n << " " << i;
                }
            }
        }
    }
    // With both parts neutral the returned function is empty, so a caller has to test it before
    // calling.
    EXPECT_FALSE(hslMixerVibranceEnLignes({}, 0, 0));
}

TEST(BwMix, LumaPlusTheHueTerm) {
    ImageF32 img = pixels(3, 1, {1, 0, 0, 0.3f, 0.3f, 0.3f, 0.2f, 0.9f, 0.4f});
    ImageF32 plain = img;
    applyBwMix(plain, {});
    for (int p = 0; p < 3; ++p) {
        const float* in = &img.data[3 * p];
        // The nested fused operations round once each, in this order. The result is compared
        // exactly, so a plain sum of three products could differ in the last bit.
        const float y = std::fma(in[2], 0.0722f, std::fma(in[0], 0.2126f, in[1] * 0.7152f));
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(sameFloat(plain.data[3 * p + c], std::clamp(y, 0.0f, 1.0f))) << p;
    }
    std::array<double, 8> red{};
    red[0] = 100;
    applyBwMix(img, red);
    for (int c = 0; c < 3; ++c) {
        // Pure red has chroma 1, so a full red weight adds 0.6 to its luma of 0.2126. The grey has
        // no chroma and gets nothing from any weight.
        EXPECT_NEAR(img.data[c], 0.2126f + 0.6f, 1e-6f);
        EXPECT_FLOAT_EQ(img.data[3 + c], 0.3f);  // grey keeps its value
    }

    // Chroma exactly 1e-4 gets no hue term.
    ImageF32 faint = pixels(1, 1, {1e-4f, 0, 0});
    std::array<double, 8> all{};
    // Every band is at full weight, so whatever hue the pixel has, an added term would show: the
    // result would be nearly four times larger.
    all.fill(100);
    applyBwMix(faint, all);
    EXPECT_FLOAT_EQ(faint.data[0], 1e-4f * 0.2126f);
}

TEST(BwMix, ImagePassMatchesThePixelReference) {
    // All weights lie within -100..100, so the reference below can divide by 100 without clamping.
    const std::array<double, 8> w{30, -60, 100, -100, 45, 0, -20, 10};
    const ImageF32 base = noiseImage(23, 19, -0.1f, 1.2f);
    const ImageF32 out = runOneAndFour(base, [&](ImageF32& im) { applyBwMix(im, w); });
    std::array<float, 8> wf{};
    for (int b = 0; b < 8; ++b) wf[b] = static_cast<float>(w[b]) / 100;
    for (std::size_t i = 0; i < base.data.size(); i += 3) {
        const float* in = &base.data[i];
        float y = std::fma(in[2], 0.0722f, std::fma(in[0], 0.2126f, in[1] * 0.7152f));
        const float chroma = std::max({in[0], in[1], in[2]}) - std::min({in[0], in[1], in[2]});
        // Strictly greater, unlike the HSL mixer, which does process a chroma of exactly 1e-4.
        if (chroma > 1e-4f) {
            float hsl[3];
            rgbToHsl(in, hsl);
            y = y + 0.6f * hslBandValue(wf, hsl[0]) * chroma;
        }
        for (int c = 0; c < 3; ++c) ASSERT_TRUE(sameFloat(out.data[i + c], std::clamp(y, 0.0f, 1.0f))) << i;
    }
}

// Same role as in the exposure tests: gpu accepts the named stages and keeps the parameters it
// received.
class HslGpu : public GpuFixture {};

TEST_F(HslGpu, MixersHandTheirBandsToTheResidency) {
    gpu.accept = {"hsl", "bw"};
    std::array<HslBand, 8> bands{};
    bands[2] = {50, -25, 10};
    std::array<double, 8> w{};
    ImageF32 img = noiseImage(4, 4, 0, 1);
    const ImageF32 before = img;
    {
        ComputeResidency r(img.data.data(), img.width, img.height);
        // Both stages run inside one residency and are accepted in turn. The image must stay
        // unchanged, which shows that neither fell back to the CPU.
        applyHslMixer(img, bands);
        applyBwMix(img, w);
    }
    EXPECT_TRUE(sameBytes(img, before));
    ASSERT_TRUE(gpu.hsl && gpu.bw);
    // The bands arrive divided by 100, and bands left at their default arrive as 0.
    EXPECT_EQ(gpu.hsl->hue[2], 0.5f);
    EXPECT_EQ(gpu.hsl->sat[2], -0.25f);
    EXPECT_FLOAT_EQ(gpu.hsl->lum[2], 0.1f);
    EXPECT_EQ(gpu.hsl->hue[0], 0.0f);
    // Black and white weights that are all zero are still handed over, with the flat flag set: the
    // result is then plain luma, which is a change to the image and not a neutral setting.
    EXPECT_TRUE(gpu.bw->flat);
}

}  // namespace
}  // namespace vantorel::engine::ops
