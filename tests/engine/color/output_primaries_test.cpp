/*
 * Checks the conversions between linear Rec.2020 and the output primaries, together with the soft
 * clip that removes negative channels. The matrices are compared with known values first, since
 * the later tests use them to build inputs and references. The fast image loop is then compared
 * with a plain per-pixel formula, and a run on several threads with single rows. The conversions
 * work in place on the image they are given.
 */
#include "engine/color/output_primaries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/compute/row_pool.h"

namespace vantorel::engine {
namespace {

ImageF32 onePixel(float r, float g, float b) {
    ImageF32 img(1, 1);
    img.data = {r, g, b};
    return img;
}

TEST(OutputPrimaries, MatricesFollowThePublishedChromaticities) {
    // The matrices are stored row by row, so index selects the three values starting at index * 3.
    struct Case {
        const char* what;
        const std::array<float, 9>* m;
        float row[3];
        int index;
    };
    const Case cases[] = {
        {"to sRGB", &kMatRec2020ToSrgb, {1.660491f, -0.5876411f, -0.07284986f}, 0},
        {"to Display P3", &kMatRec2020ToDisplayP3, {1.343578f, -0.2821797f, -0.06139858f}, 0},
        {"to Adobe RGB", &kMatRec2020ToAdobeRgb, {1.151978f, -0.09750306f, -0.05447534f}, 0},
        {"to ProPhoto", &kMatRec2020ToProPhoto, {0.8351933f, 0.04886531f, 0.1159414f}, 0},
        {"sRGB to Rec.2020 row 1", &kMatSrgbToRec2020, {0.6274039f, 0.3292830f, 0.04331307f}, 0},
        {"sRGB to Rec.2020 row 2", &kMatSrgbToRec2020, {0.06909729f, 0.9195404f, 0.01136232f}, 1},
        {"sRGB to Rec.2020 row 3", &kMatSrgbToRec2020, {0.01639144f, 0.08801331f, 0.8955953f}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int j = 0; j < 3; ++j) EXPECT_NEAR((*c.m)[c.index * 3 + j], c.row[j], 2e-6f);
    }
    // White maps to white (D65 to D65; D65 to D50 through Bradford for ProPhoto).
    for (const auto* m : {&kMatRec2020ToSrgb, &kMatRec2020ToDisplayP3, &kMatRec2020ToAdobeRgb, &kMatRec2020ToProPhoto})
        for (int i = 0; i < 3; ++i) EXPECT_NEAR((*m)[3 * i] + (*m)[3 * i + 1] + (*m)[3 * i + 2], 1.0f, 2e-6f);
}

TEST(OutputPrimaries, SoftClipKeepsLuminanceAndRemovesNegatives) {
    ImageF32 red = onePixel(1, 0, 0);
    rec2020VersSrgbEcretageDoux(red);
    const float* m = kMatRec2020ToSrgb.data();
    // Pure red picks out the first column of the matrix, which is elements 0, 3 and 6 in row
    // order.
    const double conv[3] = {m[0], m[3], m[6]};
    const double yBefore = 0.2126 * conv[0] + 0.7152 * conv[1] + 0.0722 * conv[2];
    ASSERT_LT(conv[1], 0.0);
    const float* p = red.data.data();
    // The clip pulls the channels towards the grey of the same luminance just far enough for the
    // lowest to reach 0. Luminance is kept, and a channel above 1 may stay there.
    EXPECT_EQ(std::min({p[0], p[1], p[2]}), 0.0f);
    EXPECT_NEAR(0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2], yBefore, 1e-6);
    EXPECT_GT(p[0], 1.0f) << "no upper clamp";

    // A negative luminance has no grey to move towards, so the pixel becomes black.
    ImageF32 negative = onePixel(-0.5f, -0.5f, -0.5f);
    rec2020VersSrgbEcretageDoux(negative);
    EXPECT_EQ(negative.data[0], 0.0f);
    EXPECT_EQ(negative.data[1], 0.0f);
    EXPECT_EQ(negative.data[2], 0.0f);

    // A pixel whose sRGB form has a negative channel and a luminance of about 5e-7.
    const float* s = kMatSrgbToRec2020.data();
    const float target[3] = {-1e-6f, 1e-6f, 0.0f};
    // The wanted sRGB values are taken to Rec.2020 first, because the function under test converts
    // them back. The third target is 0, so its products are left out.
    ImageF32 tiny = onePixel(s[0] * target[0] + s[1] * target[1], s[3] * target[0] + s[4] * target[1],
                             s[6] * target[0] + s[7] * target[1]);
    rec2020VersSrgbEcretageDoux(tiny);
    // Below a luminance of 1e-6 the pixel is replaced by its own grey: -0.2126e-6 + 0.7152e-6,
    // about 5.0e-7, in each channel.
    EXPECT_EQ(tiny.data[0], tiny.data[1]);
    EXPECT_EQ(tiny.data[1], tiny.data[2]);
    EXPECT_NEAR(tiny.data[0], 0.2126e-6 * -1 + 0.7152e-6, 2e-8);
    EXPECT_GT(tiny.data[0], 0.0f);
}

TEST(OutputPrimaries, BrightGreysAndPrimariesValues) {
    // 7 lies outside the values 0 to 3 and must still be handled; the end of this test shows that
    // it gives the ProPhoto result.
    for (int prim : {0, 1, 2, 3, 7}) {
        SCOPED_TRACE(prim);
        ImageF32 img = onePixel(2, 2, 2);
        rec2020VersCibleEcretageDoux(img, static_cast<PrimairesSortie>(prim));
        for (float v : img.data) EXPECT_NEAR(v, 2.0f, 1e-5f);
    }
    ImageF32 entry = onePixel(2, 2, 2);
    srgbVersRec2020(entry);
    // The entry conversion limits its result to 0 to 1, unlike the output ones, which leave 2 as
    // it is.
    for (float v : entry.data) EXPECT_EQ(v, 1.0f);
    ImageF32 below = onePixel(-1.0f, 0.0f, 0.0f);
    srgbVersRec2020(below);
    EXPECT_EQ(below.data[0], 0.0f) << "negative results are clamped on entry";

    ImageF32 a = onePixel(0.9f, 0.05f, 0.3f), b = a, c = a;
    rec2020VersCibleEcretageDoux(a, static_cast<PrimairesSortie>(7));
    rec2020VersCibleEcretageDoux(b, PrimairesSortie::ProPhoto);
    rec2020VersCibleEcretageDoux(c, PrimairesSortie::DisplayP3);
    EXPECT_EQ(a.data, b.data);
    // Shows that the pixel can tell the targets apart, without which the equality above would
    // prove little.
    EXPECT_NE(a.data, c.data);
}

// The formula pixel by pixel, branch by branch.
void referenceSoftClip(float* px, const std::array<float, 9>& m, LumaCoeffs l) {
    float c[3];
    // The order and nesting of the fused operations matter: plain products and sums would round
    // differently and break the exact comparison.
    for (int i = 0; i < 3; ++i) c[i] = std::fma(m[3 * i + 2], px[2], std::fma(m[3 * i + 1], px[1], m[3 * i] * px[0]));
    const float lo = std::min(c[0], std::min(c[1], c[2]));
    // A NaN input makes the three channels NaN, this test is then false, and the pixel keeps its
    // NaN.
    if (lo < 0.0f) {
        const float y = std::fma(l.b, c[2], std::fma(l.g, c[1], l.r * c[0]));
        // The factor y / (y - lo) brings the lowest channel to 0. With y 0.4 and lo -0.2 it is
        // 2/3, so -0.2 becomes 0 and 1.0 becomes 0.8. The outer max removes a small negative left
        // by rounding.
        for (float& v : c) v = std::max(y <= 1e-6f ? std::max(y, 0.0f) : std::fma(v - y, y / (y - lo), y), 0.0f);
    }
    std::copy(c, c + 3, px);
}

TEST(OutputPrimaries, BlockLoopMatchesThePixelFormulaBitForBit) {
    ImageF32 img(1003, 3);  // rows not a multiple of the block
    // Spreads the samples between -0.6 and 1.4, so that clipped and unclipped pixels sit side by
    // side in the same block.
    for (std::size_t i = 0; i < img.data.size(); ++i)
        img.data[i] = static_cast<float>((i * 2654435761u) % 20001) / 10000.0f - 0.6f;
    const float specials[] = {NAN, -1e-7f, 1e-7f, 0.0f, -0.0f, 3.0f, -2.0f, 1e-6f};
    // A step of 5 puts each special value in a different pixel and moves it through the three
    // channels.
    for (std::size_t i = 0; i < std::size(specials); ++i) img.data[5 * i] = specials[i];
    // The luminance weights must belong to the same primaries as the matrix, or the reference
    // would keep the wrong luminance.
    const struct {
        PrimairesSortie prim;
        const std::array<float, 9>* m;
        LumaCoeffs l;
    } targets[] = {{PrimairesSortie::Srgb, &kMatRec2020ToSrgb, kLumaRec709},
                   {PrimairesSortie::DisplayP3, &kMatRec2020ToDisplayP3, kLumaDisplayP3},
                   {PrimairesSortie::AdobeRgb, &kMatRec2020ToAdobeRgb, kLumaAdobeRgb},
                   {PrimairesSortie::ProPhoto, &kMatRec2020ToProPhoto, kLumaProPhoto}};
    for (const auto& t : targets) {
        SCOPED_TRACE(static_cast<int>(t.prim));
        ImageF32 fast = img, slow = img;
        rec2020VersCibleEcretageDoux(fast, t.prim);
        for (std::size_t i = 0; i < slow.data.size(); i += 3) referenceSoftClip(&slow.data[i], *t.m, t.l);
        for (std::size_t i = 0; i < fast.data.size(); ++i) {
            // NaN never equals itself, so these samples are checked for being NaN on both sides.
            if (std::isnan(slow.data[i])) {
                ASSERT_TRUE(std::isnan(fast.data[i])) << i;
                continue;
            }
            ASSERT_EQ(fast.data[i], slow.data[i]) << "sample " << i;
        }
    }
}

TEST(OutputPrimaries, ParallelRowsEqualRowByRow) {
    // The pool is declared before the scope that installs it, so it is still alive when the scope
    // ends.
    RowPool pool(3);
    ScopedRowPool scope(pool);
    ImageF32 img(37, 64);
    for (std::size_t i = 0; i < img.data.size(); ++i) img.data[i] = static_cast<float>((i * 37) % 101) / 60.0f - 0.3f;
    for (int prim : {0, 1, 2, 3}) {
        SCOPED_TRACE(prim);
        ImageF32 whole = img;
        rec2020VersCibleEcretageDoux(whole, static_cast<PrimairesSortie>(prim));
        for (int y = 0; y < img.height; ++y) {
            ImageF32 row(img.width, 1);
            // Copies one row of three samples per pixel into an image of its own, converted below
            // for comparison.
            std::copy(img.row(y), img.row(y) + img.width * 3, row.data.begin());
            rec2020VersCibleEcretageDoux(row, static_cast<PrimairesSortie>(prim));
            ASSERT_TRUE(std::equal(row.data.begin(), row.data.end(), whole.row(y))) << y;
        }
    }
    // An image without pixels must pass through both directions and stay empty.
    ImageF32 empty;
    srgbVersRec2020(empty);
    rec2020VersSrgbEcretageDoux(empty);
    EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace vantorel::engine
