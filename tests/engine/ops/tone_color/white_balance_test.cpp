/*
 * Checks two white balance methods, plain channel multipliers and a CAT16 matrix, together with
 * the estimators that run them backwards. The forward tests pin gains, scene white and matrix,
 * then compare whole images with a per-pixel reference. The estimator tests build a colour that
 * known sliders would make neutral and expect those sliders back. Automatic white balance comes
 * last: it averages selected pixels and is compared with the multiplier estimator applied to the
 * same means.
 */
#include "engine/ops/tone_color/white_balance.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/ops/point_test_support.h"

namespace vantorel::engine::ops {
namespace {

using namespace pointtest;

// Rows give X, Y and Z from linear Rec.2020 red, green and blue. They sum to about 0.9505, 1 and
// 1.0891, so equal channels give D65 white at Y = 1.
constexpr double kWbTestRecToXyz[3][3] = {
    {0.6369580483012911, 0.14461690358620835, 0.16888097516417208},
    {0.262700212011267, 0.6779980715188709, 0.05930171646986195},
    {4.994106574466074e-17, 0.028072693049087435, 1.0609850577107909},
};

// Solves A x = b by Cramer's rule.
void wbTestSolve3(const double (*a)[3], const double* b, double* x) {
    auto det = [](const double (*m)[3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    // The system must have a non-zero determinant, since every unknown is divided by it.
    const double d = det(a);
    for (int c = 0; c < 3; ++c) {
        // Unknown c is the determinant of A with column c replaced by b, divided by the
        // determinant of A. The copy is rebuilt for each column so that A itself stays intact.
        double m[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = j == c ? b[i] : a[i][j];
        x[c] = det(m) / d;
    }
}

TEST(WhiteBalance, NeutralSlidersLeaveTheImageBitForBit) {
    // One non-finite slider cancels both: the tint of 30 beside a NaN and the temperature of 40
    // beside an infinity must have no effect either.
    const double cases[][2] = {{0, 0}, {-0.0, 0}, {std::nan(""), 30}, {40, HUGE_VAL}, {-HUGE_VAL, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << " " << c[1]);
        const ImageF32 before = awkwardImage();
        ImageF32 a = before, b = before;
        applyWhiteBalance(a, c[0], c[1]);
        applyWhiteBalanceCat16(b, c[0], c[1]);
        EXPECT_TRUE(sameBytes(a, before));
        EXPECT_TRUE(sameBytes(b, before));
    }
}

TEST(WhiteBalance, MultiplierGains) {
    struct Case {
        double t, n;
        float gr, gg, gb;
    };
    // In powers of two, temperature adds 0.45 per 100 to red and takes it from blue, and tint adds
    // 0.15 to red and blue and takes 0.3 from green. The exponents sum to 0, so the product of the
    // gains is 1. The last case clamps tint to -100 and gives red -0.225 - 0.15 = -0.375.
    const Case cases[] = {
        {100, 0, std::exp2(0.45f), 1, std::exp2(-0.45f)},
        {300, 0, std::exp2(0.45f * 2.5f), 1, std::exp2(-0.45f * 2.5f)},  // acts as 250
        {0, 100, std::exp2(0.15f), std::exp2(-0.3f), std::exp2(0.15f)},
        {-50, -200, std::exp2(-0.225f - 0.15f), std::exp2(0.3f), std::exp2(0.225f - 0.15f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t << " " << c.n);
        // The first pixel measures the three gains. The second puts a negative, a NaN and an
        // over-range value in red, green and blue.
        ImageF32 img = pixels(2, 1, {0.5f, 0.5f, 0.5f, -0.2f, kNaN, 2.0f});
        applyWhiteBalance(img, c.t, c.n);
        EXPECT_FLOAT_EQ(img.data[0], 0.5f * c.gr);
        EXPECT_FLOAT_EQ(img.data[1], 0.5f * c.gg);
        EXPECT_FLOAT_EQ(img.data[2], 0.5f * c.gb);
        EXPECT_EQ(img.data[3], 0.0f) << "negative products become 0";
        EXPECT_EQ(img.data[4], 0.0f) << "and so do NaN ones";
        EXPECT_FLOAT_EQ(img.data[5], 2.0f * c.gb) << "no upper clamp";
    }
}

TEST(WhiteBalance, SceneWhite) {
    double x = 0, y = 0;
    // Zero sliders must give the nominal D65 coordinates, not the slightly different ones the
    // daylight polynomial yields near 6504 K.
    cat16SceneWhiteXy(0, 0, &x, &y);
    EXPECT_DOUBLE_EQ(x, 0.3127);
    EXPECT_DOUBLE_EQ(y, 0.329);
    // Tint moves only y, by 0.045 at +100: 0.329 + 0.045 = 0.374.
    cat16SceneWhiteXy(0, 100, &x, &y);
    EXPECT_NEAR(x, 0.3127, 1e-15);
    EXPECT_NEAR(y, 0.374, 1e-15);

    // Mireds floor at 40 (25000 K) from about 126.4 up.
    double x250, y250, xa, ya, xb, yb;
    cat16SceneWhiteXy(250, 0, &x250, &y250);
    cat16SceneWhiteXy(127, 0, &xa, &ya);
    cat16SceneWhiteXy(126, 0, &xb, &yb);
    EXPECT_EQ(xa, x250);
    EXPECT_EQ(ya, y250);
    // At 126 the floor is not yet reached, so this white must still differ. Without this check a
    // floor that set in too early would go unnoticed.
    EXPECT_NE(xb, x250);

    // -250 and below: 378.75 mireds, about 2640 K, on the daylight polynomial.
    const double k = 1e6 / 378.75153751537516, u = 1000 / k;
    // Here u is 0.37875, which gives xd of about 0.4570 and yd of about 0.4100.
    const double xd = -4.607 * u * u * u + 2.9678 * u * u + 0.09911 * u + 0.244063;
    const double yd = -3 * xd * xd + 2.87 * xd - 0.275;
    for (double t : {-250.0, -400.0}) {
        cat16SceneWhiteXy(t, 0, &x, &y);
        // The polynomial at 153.75 mireds, about 6504 K, gives 0.312714 and 0.329119. Subtracting
        // these and adding 0.3127 and 0.329 shifts the whole curve so that slider zero lands
        // exactly on D65. At -400 the same result is expected because temperature stops at -250.
        EXPECT_NEAR(x, xd - 0.31271405688264753 + 0.3127, 1e-12) << t;
        EXPECT_NEAR(y, yd - 0.3291190991371873 + 0.329, 1e-12) << t;
    }
}

TEST(WhiteBalance, Cat16MatrixCarriesTheSceneWhiteToD65) {
    // A chromaticity (x, y) becomes XYZ at Y = 1 as x / y, 1, (1 - x - y) / y. Both whites use
    // this scale, so the matrix is held to the brightness of white as well as its colour.
    const double d65Xyz[3] = {0.3127 / 0.329, 1.0, (1 - 0.3127 - 0.329) / 0.329};
    double d65Rgb[3];
    wbTestSolve3(kWbTestRecToXyz, d65Xyz, d65Rgb);
    for (double t : {-250.0, -80.0, 0.0, 60.0, 250.0}) {
        for (double n : {-100.0, 0.0, 45.0}) {
            SCOPED_TRACE(testing::Message() << t << " " << n);
            double m[3][3];
            cat16WbMatrix(t, n, m);
            double x, y;
            cat16SceneWhiteXy(t, n, &x, &y);
            const double sceneXyz[3] = {x / y, 1.0, (1 - x - y) / y};
            double sceneRgb[3];
            // The matrix works on Rec.2020 values, so the scene white is brought from XYZ to RGB
            // by solving the system rather than with a second, inverted table.
            wbTestSolve3(kWbTestRecToXyz, sceneXyz, sceneRgb);
            for (int i = 0; i < 3; ++i) {
                const double v = m[i][0] * sceneRgb[0] + m[i][1] * sceneRgb[1] + m[i][2] * sceneRgb[2];
                EXPECT_NEAR(v, d65Rgb[i], 2e-6) << i;  // the D65 cone constants are rounded
            }
        }
    }
    double id[3][3];
    cat16WbMatrix(0, 0, id);
    // The matrix at zero only has to be close to the identity. Unchanged bytes at zero sliders are
    // demanded of the image functions, in the first test.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(id[i][j], i == j ? 1.0 : 0.0, 2e-6);
}

TEST(WhiteBalance, Cat16PixelsUseTheFloatMatrixWithFusedSums) {
    double md[3][3];
    cat16WbMatrix(70, -30, md);
    float m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = static_cast<float>(md[i][j]);
    ImageF32 base = noiseImage(19, 11, -0.1f, 1.5f);
    base.data[4] = kNaN;
    const ImageF32 out = runOneAndFour(base, [](ImageF32& im) { applyWhiteBalanceCat16(im, 70, -30); });
    for (std::size_t p = 0; p < base.data.size(); p += 3) {
        const float* in = &base.data[p];
        for (int i = 0; i < 3; ++i) {
            // Red is a plain product, then green and blue are added with one rounding each.
            // Another order or a separate multiply and add can change the last bit.
            float v = std::fma(m[i][2], in[2], std::fma(m[i][1], in[1], m[i][0] * in[0]));
            // The negated test turns NaN into 0 along with negative sums.
            if (!(v > 0)) v = 0;
            ASSERT_TRUE(sameFloat(out.data[p + i], v)) << p << " " << i;
        }
    }
    // The NaN was in green, yet red is checked: every output channel sums all three inputs, so one
    // NaN blackens the whole pixel.
    EXPECT_EQ(out.data[3], 0.0f);  // the pixel holding a NaN
}

TEST(WhiteBalance, EstimatorInvertsTheMultipliers) {
    const WhiteBalanceSliders grey = whiteBalanceForNeutral(0.5, 0.5, 0.5);
    // A neutral input is a success with both sliders at 0. Failures return the same zeros, so only
    // this flag tells them apart.
    EXPECT_TRUE(grey.found);
    EXPECT_EQ(grey.temperature, 0.0);
    EXPECT_EQ(grey.tint, 0.0);
    // Refused are means that are all close to or above 1, any channel at or below 0, and anything
    // non-finite. One channel above 1 is not enough, as the clamped case at the end of this test
    // shows.
    const double notFound[][3] = {{1, 1, 1}, {0.99, 0.995, 2}, {0, 0.5, 0.5}, {0.5, -0.1, 0.5}, {std::nan(""), 0.5, 0.5},
                                  {0.5, 0.5, HUGE_VAL}};
    for (const auto& c : notFound) {
        const WhiteBalanceSliders s = whiteBalanceForNeutral(c[0], c[1], c[2]);
        EXPECT_FALSE(s.found) << c[0] << " " << c[1] << " " << c[2];
        EXPECT_EQ(s.temperature, 0.0);
        EXPECT_EQ(s.tint, 0.0);
    }
    // Means that the multipliers of (t, n) make equal give back (t, n).
    for (const auto& tn : {std::pair{40.0, -20.0}, std::pair{-180.0, 75.0}, std::pair{250.0, 100.0}}) {
        const double d = tn.first / 100, e = tn.second / 100;
        // Each mean is 0.3 divided by its gain. For (40, -20) the gain exponents are 0.15, 0.06
        // and -0.21, so the means are about 0.270, 0.288 and 0.347, and multiplying them by the
        // gains gives 0.3 three times.
        const WhiteBalanceSliders s = whiteBalanceForNeutral(
            0.3 * std::exp2(-(0.45 * d + 0.15 * e)), 0.3 * std::exp2(0.3 * e), 0.3 * std::exp2(0.45 * d - 0.15 * e));
        EXPECT_TRUE(s.found);
        EXPECT_NEAR(s.temperature, tn.first, 1e-9);
        EXPECT_NEAR(s.tint, tn.second, 1e-9);
    }
    // Red over blue is 2 to the power -0.9 * t / 100. Here 0.05 would need t of about 480, beyond
    // the limit.
    EXPECT_EQ(whiteBalanceForNeutral(0.1, 0.5, 2.0).temperature, 250.0);  // clamped
}

// The CAT16 inverse: the colour its matrix makes neutral is found again
// from the colour itself, given in Rec.2020 or in sRGB (warmer than about
// +126 the scene white is clamped at 25,000 K, where the sliders stop
// being one to one).
TEST(WhiteBalance, Cat16EstimatorGivesTheSlidersThatMakeTheColourNeutral) {
    // Measures how far the colour is from neutral after the matrix: the larger absolute log ratio
    // of red and blue to green. Zero means equal channels, and overall brightness cancels out.
    const auto neutre = [](double t, double n, const double c[3]) {
        double m[3][3];
        cat16WbMatrix(t, n, m);
        double a[3];
        for (int i = 0; i < 3; ++i) a[i] = m[i][0] * c[0] + m[i][1] * c[1] + m[i][2] * c[2];
        return std::max(std::fabs(std::log(a[0] / a[1])), std::fabs(std::log(a[2] / a[1])));
    };
    for (const auto& tn : {std::pair{0.0, 0.0}, std::pair{40.0, -20.0}, std::pair{-180.0, 75.0}, std::pair{-203.8, -43.8},
                           std::pair{110.0, 90.0}}) {
        // A grey under the light the sliders undo: the inverse matrix of a grey.
        double m[3][3];
        cat16WbMatrix(tn.first, tn.second, m);
        const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        // Adjugate divided by the determinant, written out so that the expected colour does not
        // depend on the estimator being tested.
        const double inv[3][3] = {{(m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det,
                                   (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det},
                                  {(m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det,
                                   (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det},
                                  {(m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det,
                                   (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det}};
        // Summing each row and scaling by 0.3 is the inverse matrix applied to the grey (0.3, 0.3,
        // 0.3).
        const double c[3] = {0.3 * (inv[0][0] + inv[0][1] + inv[0][2]), 0.3 * (inv[1][0] + inv[1][1] + inv[1][2]),
                             0.3 * (inv[2][0] + inv[2][1] + inv[2][2])};
        SCOPED_TRACE(testing::Message() << tn.first << " " << tn.second);
        const WhiteBalanceSliders s = whiteBalanceForNeutralCat16(c[0], c[1], c[2], false);
        ASSERT_TRUE(s.found);
        EXPECT_NEAR(s.temperature, tn.first, 1e-4);
        EXPECT_NEAR(s.tint, tn.second, 1e-4);
        EXPECT_LT(neutre(s.temperature, s.tint, c), 1e-6);
    }
    // An sRGB colour is converted first: its Rec.2020 form is made neutral.
    const double srgb[3] = {0.163, 0.0755, 0.0458};
    // Each row sums to 1, so an sRGB grey stays grey in Rec.2020.
    const double rec2020[3] = {0.6274039149284363 * srgb[0] + 0.3292830288410187 * srgb[1] + 0.04331306740641594 * srgb[2],
                               0.06909728795289993 * srgb[0] + 0.9195404052734375 * srgb[1] + 0.011362316086888313 * srgb[2],
                               0.016391439363360405 * srgb[0] + 0.08801330626010895 * srgb[1] + 0.8955952525138855 * srgb[2]};
    const WhiteBalanceSliders s = whiteBalanceForNeutralCat16(srgb[0], srgb[1], srgb[2], true);
    ASSERT_TRUE(s.found);
    EXPECT_LT(neutre(s.temperature, s.tint, rec2020), 1e-6);
    // The two methods must disagree clearly on this colour, which shows that the CAT16 estimator
    // does not simply return the multiplier answer.
    EXPECT_GT(std::fabs(s.temperature - whiteBalanceForNeutral(srgb[0], srgb[1], srgb[2]).temperature), 10.0);
    EXPECT_FALSE(whiteBalanceForNeutralCat16(1, 1, 1, true).found);
    EXPECT_FALSE(whiteBalanceForNeutralCat16(0.5, 0, 0.5, false).found);
}

TEST(WhiteBalance, AutoWhiteBalanceUsesTheUsablePixels) {
    EXPECT_FALSE(autoWhiteBalance(ImageF32()).found);
    ImageF32 broken(4, 4);
    // A 4 by 4 image needs 48 floats. With 47 the size does not match the dimensions, and the
    // image must be refused.
    broken.data.resize(47);
    EXPECT_FALSE(autoWhiteBalance(broken).found);

    // 20 usable pixels (0.2, 0.4, 0.3) among clipped and black ones.
    ImageF32 img(10, 4);
    for (int i = 0; i < 40; ++i) {
        float* px = &img.data[3 * i];
        if (i < 20) {
            px[0] = 0.2f, px[1] = 0.4f, px[2] = 0.3f;
        } else if (i < 30) {
            px[0] = 0.95f, px[1] = 0.1f, px[2] = 0.1f;  // largest channel at or above 0.9
        } else {
            px[0] = 0.001f, px[1] = 0.0016f, px[2] = 0.0f;  // largest channel not above 0.0016
        }
    }
    const WhiteBalanceSliders s = autoWhiteBalance(img);
    // The casts keep the values the floats really hold. The double literal 0.2 differs slightly
    // from 0.2f and would shift the expected sliders.
    const WhiteBalanceSliders expected =
        whiteBalanceForNeutral(static_cast<double>(0.2f), static_cast<double>(0.4f), static_cast<double>(0.3f));
    EXPECT_TRUE(s.found);
    EXPECT_NEAR(s.temperature, expected.temperature, 1e-9);
    EXPECT_NEAR(s.tint, expected.tint, 1e-9);

    // Fewer than 16 usable pixels: the means of all pixels.
    ImageF32 few = pixels(2, 2, {0.95f, 0.1f, 0.2f, 0.5f, 0.4f, 0.3f, 0.0f, 0.0f, 0.0f, 0.95f, 0.5f, 0.1f});
    // Only the second pixel passes the limits: two have a channel at 0.95 and one is black. One is
    // below the minimum of 16, so all four count, with means 0.6, 0.25 and 0.15.
    const WhiteBalanceSliders f = autoWhiteBalance(few);
    const double mr = (0.95 + 0.5 + 0 + 0.95) / 4, mg = (0.1 + 0.4 + 0 + 0.5) / 4, mb = (0.2 + 0.3 + 0 + 0.1) / 4;
    EXPECT_TRUE(f.found);
    EXPECT_NEAR(f.temperature, whiteBalanceForNeutral(mr, mg, mb).temperature, 1e-5);
    EXPECT_NEAR(f.tint, whiteBalanceForNeutral(mr, mg, mb).tint, 1e-5);

    ImageF32 clipped(5, 5);
    std::fill(clipped.data.begin(), clipped.data.end(), 1.0f);
    // No pixel is usable, so the means of all pixels are taken. They are 1, 1, 1, which the
    // estimator refuses.
    EXPECT_FALSE(autoWhiteBalance(clipped).found);
}

}  // namespace
}  // namespace vantorel::engine::ops
