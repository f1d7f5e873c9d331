/*
 * Exercises the flat-field correction from measuring to use: lccFit turns a photographed plate
 * into a nine-term field per channel, lccField evaluates it, lccGain inverts it within limits and
 * applyLcc multiplies the picture by that gain. Synthetic plates made by plaque have a known
 * fall-off, so the fitted field and the flattened picture can be predicted. Refused plates are
 * checked by their exact messages, and dust detection by spots drawn at known pixels. A correction
 * acts on a picture only once its enabled flag is set.
 */
#include "engine/ops/geometry/flat_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vantorel::engine::ops {
namespace {

// The function f receives the pixel centre as a fraction of the picture, plus the channel: in a
// 200-pixel row, pixel 100 sits at 100.5 / 200.
ImageF32 plaque(int w, int h, const std::function<float(double, double, int)>& f) {
    ImageF32 img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) img.row(y)[x * 3 + k] = f((x + 0.5) / w, (y + 0.5) / h, k);
    return img;
}

// A plate falling off towards the corners, each channel its own way, with
// the peak off-centre.
float plaqueVignettee(double x, double y, int k) {
    const double dx = x - 0.55, dy = y - 0.45;
    const double gain[3] = {0.60, 0.50, 0.40};
    // The fall-off is quadratic, a shape the field's second-order terms can represent, so the fit
    // can be held to a tight tolerance.
    return static_cast<float>(gain[k] * (1.0 - (0.5 + 0.1 * k) * (dx * dx + dy * dy)));
}

TEST(FlatField, FitsAVignettedPlateAndFlattensIt) {
    ImageF32 img = plaque(300, 200, plaqueVignettee);
    LccCorrection c;
    // The old text must be gone after a successful fit, which shows that success clears the
    // message.
    std::string err = "old";
    ASSERT_TRUE(lccFit(img, &c, &err)) << err;
    EXPECT_TRUE(err.empty());
    // The field is relative: its peak is 1 and it follows the plate's shape.
    for (auto [x, y] : {std::pair{0.1, 0.1}, {0.5, 0.5}, {0.9, 0.8}, {0.3, 0.7}}) {
        for (int k = 0; k < 3; ++k) {
            const std::array<double, 9>& coef = k == 0 ? c.coefR : k == 1 ? c.coefG : c.coefB;
            // Dividing by the plate's value at its peak cancels the channel gain and leaves only
            // the relative shape.
            const double attendu = plaqueVignettee(x, y, k) / plaqueVignettee(0.55, 0.45, k);
            EXPECT_NEAR(lccField(coef, x, y), attendu, 2e-3) << x << "," << y << " ch" << k;
        }
    }
    c.enabled = true;
    applyLcc(img, c);
    for (int k = 0; k < 3; ++k) {
        // Pixel (165, 90) lies next to the peak at (0.55, 0.45). Before correction, red at pixel
        // (1, 1) is only about 0.75 of it.
        const float centre = img.row(90)[165 * 3 + k], coin = img.row(1)[1 * 3 + k];
        EXPECT_NEAR(coin / centre, 1.0, 5e-3) << k;
    }
}

TEST(FlatField, UniformPlateFitsUnitFieldAndApplyKeepsIt) {
    ImageF32 img = plaque(128, 96, [](double, double, int) { return 0.4f; });
    LccCorrection c;
    ASSERT_TRUE(lccFit(img, &c, nullptr));
    // The plate's brightness of 0.4 is normalised away: only the constant term remains, at 1.
    EXPECT_NEAR(c.coefG[0], 1.0, 1e-9);
    for (int i = 1; i < 9; ++i) EXPECT_NEAR(c.coefG[i], 0.0, 1e-7) << i;
    c.enabled = true;
    ImageF32 avant = img;
    applyLcc(img, c);
    for (std::size_t i = 0; i < img.data.size(); ++i) ASSERT_NEAR(img.data[i], avant.data[i], 1e-6f);
}

TEST(FlatField, RefusalsCarryTheirMessages) {
    struct Cas {
        int w, h;
        std::function<float(double, double, int)> f;
        const char* message;
    };
    // The first plate has plenty of pixels but one side of 63, one below the limit, so the shorter
    // side decides. Messages are compared in full, so rewording one means changing it here too.
    const Cas cas[] = {
        {63, 2000, [](double, double, int) { return 0.5f; }, "cadre de référence trop petit (moins de 64 px de côté)"},
        {128, 128, [](double, double, int) { return 0.0f; },
         "cadre de référence trop sombre pour mesurer l'éclairement (exposez la plaque diffusante vers le gris moyen)"},
        // A checkerboard of hard edges is no illumination field.
        {256, 256,
         [](double x, double y, int) {
             return ((static_cast<int>(x * 7) + static_cast<int>(y * 5)) % 2) ? 0.9f : 0.05f;
         },
         "cette photo n'est pas un cadre de référence : son éclairement n'est pas uniforme. Photographiez une plaque "
         "diffusante (ou une surface blanche uniforme) dans les conditions du shooting, ouvrez-la, puis mémorisez-la"},
    };
    for (const Cas& c : cas) {
        LccCorrection out;
        std::string err;
        EXPECT_FALSE(lccFit(plaque(c.w, c.h, c.f), &out, &err));
        EXPECT_EQ(err, c.message);
    }
    // The 64 x 64 plate itself is acceptable in size and brightness; the null output causes the
    // refusal, and the message is then left as it was.
    std::string err = "keep";
    EXPECT_FALSE(lccFit(plaque(64, 64, [](double, double, int) { return 0.5f; }), nullptr, &err));
    EXPECT_EQ(err, "keep");
}

TEST(FlatField, GainIsFlooredAndClamped) {
    struct Cas {
        double c0, gain;
    };
    // The gain is the inverse of the field, held between 0.01 and 4: a field of 0.5 gives 2, 0.1
    // would give 10 but stops at 4, and 200 would give 0.005 but stops at 0.01. A negative field
    // also ends at 4.
    for (const Cas& c : {Cas{0.1, 4.0}, Cas{200.0, 0.01}, Cas{0.5, 2.0}, Cas{-3.0, 4.0}}) {
        std::array<double, 9> coef{};
        coef[0] = c.c0;
        EXPECT_DOUBLE_EQ(lccGain(coef, 0.3, 0.8), c.gain) << c.c0;
    }
    // All nine terms at one position, against the formula written out.
    const std::array<double, 9> k{1, 2, 3, 4, 5, 6, 7, 8, 9};
    const double dx = 0.2 - 0.5, dy = 0.9 - 0.5, r2 = dx * dx + dy * dy;
    EXPECT_NEAR(lccField(k, 0.2, 0.9),
                1 + 2 * dx + 3 * dy + 4 * dx * dx + 5 * dx * dy + 6 * dy * dy + 7 * r2 * r2 + 8 * dx * r2 + 9 * dy * r2,
                1e-12);
}

TEST(FlatField, ApplyIsNeutralWhenOffAndClearsNegatives) {
    ImageF32 img = plaque(8, 5, [](double x, double, int k) { return k == 1 ? -0.2f : static_cast<float>(x); });
    const ImageF32 avant = img;
    LccCorrection c;
    c.coefR[0] = c.coefG[0] = c.coefB[0] = 0.5;
    applyLcc(img, c);  // not enabled
    EXPECT_EQ(img.data, avant.data);
    // Enabled but with no coefficients set: the picture must stay unchanged, negatives included,
    // rather than receive the maximum gain.
    LccCorrection zero;
    zero.enabled = true;
    applyLcc(img, zero);
    EXPECT_EQ(img.data, avant.data);
    c.enabled = true;
    applyLcc(img, c);
    EXPECT_FLOAT_EQ(img.row(2)[3 * 3 + 0], static_cast<float>(static_cast<double>(avant.row(2)[9]) * 2.0));
    // Green was -0.2; a correction that really runs cuts it to 0 instead of doubling it.
    EXPECT_EQ(img.row(2)[3 * 3 + 1], 0.0f);
}

TEST(FlatField, DustNeedsTwoPointsAndKeepsTheStrongest) {
    LccCorrection c;
    c.coefR[0] = c.coefG[0] = c.coefB[0] = 1.0;
    // One dark pixel: a single grid point, no spot.
    ImageF32 img = plaque(200, 100, [](double, double, int) { return 0.5f; });
    for (int k = 0; k < 3; ++k) img.row(50)[100 * 3 + k] = 0.1f;
    EXPECT_TRUE(lccDetectDust(img, c, 16, 0.04).empty());
    // Two adjacent ones: one spot at their middle.
    for (int k = 0; k < 3; ++k) img.row(50)[101 * 3 + k] = 0.2f;
    auto t = lccDetectDust(img, c, 16, 0.04);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_NEAR(t[0].x, 101.0 / 200, 1e-12);
    EXPECT_NEAR(t[0].y, 50.5 / 100, 1e-12);
    // The force comes from the darkest pixel of the spot: 1 - 0.1 / 0.5 = 0.8, not the 0.6 of its
    // neighbour.
    EXPECT_NEAR(t[0].force, 1.0 - 0.1f / 0.5f, 1e-6);
    // The radius is that of a disc with the area of two pixels, widened by 1.6 and divided by the
    // width: about 0.0064, above the 0.004 floor.
    EXPECT_DOUBLE_EQ(t[0].rayon, std::max(std::sqrt(2 / 3.14159265) * 1.6 / 200, 0.004));

    // Twenty pairs of growing darkness: the sixteen darkest, darkest first.
    ImageF32 vingt = plaque(400, 200, [](double, double, int) { return 0.5f; });
    // Pairs sit in two rows of ten, 35 px apart so that they cannot merge. Pair 0 is black and the
    // values rise by 0.02.
    for (int i = 0; i < 20; ++i)
        for (int dx = 0; dx < 2; ++dx)
            for (int k = 0; k < 3; ++k) vingt.row(20 + (i / 10) * 100)[(10 + (i % 10) * 35 + dx) * 3 + k] = 0.02f * i;
    t = lccDetectDust(vingt, c, 16, 0.04);
    ASSERT_EQ(t.size(), 16u);
    for (std::size_t i = 1; i < t.size(); ++i) EXPECT_GT(t[i - 1].force, t[i].force);
    // Pairs 0 to 15 are kept, so the weakest survivor has value 0.30 and force 0.4.
    EXPECT_NEAR(t.back().force, 1.0 - 0.02f * 15 / 0.5f, 1e-6);
    EXPECT_TRUE(lccDetectDust(vingt, c, 0, 0.04).empty());
}

}  // namespace
}  // namespace vantorel::engine::ops
