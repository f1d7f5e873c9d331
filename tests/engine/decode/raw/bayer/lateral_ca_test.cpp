/*
 * Checks measurement and removal of lateral chromatic aberration on synthetic RGGB mosaics whose
 * red image is magnified by a known factor. One smooth texture feeds all three colours, so the
 * shift to be found and the ideal red plane can both be computed. The tests take two routes:
 * estimate and correct from the picture itself, or apply a model built by hand. The views point
 * into the test's own buffer and correction works in place, so a copy has to be taken before the
 * call whenever the old values are compared later.
 */
#include "engine/decode/raw/bayer/lateral_ca.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ops = vantorel::engine::ops;
namespace dm = vantorel::engine::demosaic;

namespace {

// Band-limited texture over the whole frame, between 0.1 and 0.9.
float caTexture(double x, double y) {
    // The three amplitudes add up to 0.38, so values stay between 0.12 and 0.88. The x * x term
    // makes the last wave's phase drift across the frame, which keeps the texture from repeating
    // exactly.
    return float(0.5 + 0.18 * std::sin(0.31 * x + 0.07 * y) * std::cos(0.23 * y - 0.05 * x) +
                 0.12 * std::sin(0.13 * (x + 2 * y) + 1.3) + 0.08 * std::cos(0.41 * y + 0.02 * x * x / 512));
}

// Row-major samples without padding, which is why the views on it are made with stride 0.
struct CaMosaic {
    int w, h;
    std::vector<float> data;
};

// RGGB: green the texture, blue 0.6 x texture, red 0.7 x the texture
// magnified about the centre by `scale` (scaleOdd in the blocks of odd
// checkerboard parity, 32 plane samples = 64 pixels).
CaMosaic caMosaic(int w, int h, double scale, double scaleOdd) {
    CaMosaic m{w, h, std::vector<float>(size_t(w) * h)};
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v;
            if ((y & 1) == 0 && (x & 1) == 0) {
                // Integer division gives the block: x = 64, y = 0 is block (1, 0), parity 1, and
                // takes scaleOdd; x = 64, y = 64 is parity 0 and takes scale.
                const double s = ((x / 64 + y / 64) % 2) ? scaleOdd : scale;
                // Dividing by s reads the texture nearer the centre, so its content lands further
                // out. With w = 512 and s = 1.001, the site x = 510 reads 255.5 + 254.5 / 1.001 =
                // 509.75, a shift of about a quarter pixel.
                v = 0.7f * caTexture(cx + (x - cx) / s, cy + (y - cy) / s);
            } else if ((y & 1) == 1 && (x & 1) == 1) {
                v = 0.6f * caTexture(x, y);
            } else {
                v = caTexture(x, y);
            }
            m.data[size_t(y) * w + x] = v;
        }
    return m;
}

// Mean absolute distance between the red sites (even x, even y) and the red texture without
// magnification; a perfect correction would bring it to interpolation error.
double caRedError(const CaMosaic& m) {
    double e = 0;
    int n = 0;
    for (int y = 0; y < m.h; y += 2)
        for (int x = 0; x < m.w; x += 2) {
            e += std::fabs(m.data[size_t(y) * m.w + x] - 0.7f * caTexture(x, y));
            ++n;
        }
    return e / n;
}

}  // namespace

TEST(LateralCa, InvalidInput) {
    // 64000 samples cover the largest view below (31 x 1000), so the refusals come from the
    // arguments and not from a short buffer.
    std::vector<float> d(size_t(1000) * 64, 0.5f);
    const ops::LateralCaOptions o;
    struct Case {
        const char* name;
        ops::MosaicView v;
    } cases[] = {
        {"31 x 1000", ops::mosaicView(d.data(), 31, 1000, dm::RGGB, 0)},
        {"null", ops::mosaicView(nullptr, 64, 64, dm::RGGB, 0)},
        {"stride below width", ops::mosaicView(d.data(), 64, 64, dm::RGGB, 40)},
        {"pattern 4", ops::mosaicView(d.data(), 64, 64, dm::BayerPattern(4), 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ops::estimateLateralCa(c.v, o).status, 3);
        EXPECT_EQ(ops::correctLateralCa(c.v, o).status, 3);
    }
    ops::LateralCaOptions zeroClip;
    zeroClip.clipGreen = 0;
    EXPECT_EQ(ops::estimateLateralCa(ops::mosaicView(d.data(), 64, 64, dm::RGGB, 0), zeroClip).status, 3);
    ops::LateralCaModel invalid;  // valid = false
    EXPECT_EQ(ops::applyLateralCaModel(ops::mosaicView(d.data(), 64, 64, dm::RGGB, 0), invalid, o).status, 3);
}

// A constant picture has no detail from which a shift could be measured; the outcome must be a
// refusal with its flag, not a shift of zero.
TEST(LateralCa, FlatImageIsRefusedAndUntouched) {
    std::vector<float> d(size_t(256) * 256, 0.4f);
    const auto before = d;
    const auto r = ops::correctLateralCa(ops::mosaicView(d.data(), 256, 256, dm::RGGB, 0), ops::LateralCaOptions{});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.flags & ops::kCaTooLittleData);
    EXPECT_FALSE(r.applied);
    EXPECT_EQ(d, before);
}

TEST(LateralCa, MeasuresAndCorrectsAMagnifiedRedImage) {
    CaMosaic m = caMosaic(512, 384, 1.001, 1.001);
    const CaMosaic truthless = m;
    ops::LateralCaOptions o;
    o.threads = 3;
    const auto view = ops::mosaicView(m.data.data(), m.w, m.h, dm::RGGB, 0);
    const auto est = ops::estimateLateralCa(view, o);
    EXPECT_EQ(m.data, truthless.data);  // estimation never writes
    ASSERT_EQ(est.status, 0) << "flags " << est.flags;
    // A magnification of 1.001 moves a point by a thousandth of its distance from the centre,
    // outwards and so positive. With a half diagonal of hypot(255.5, 191.5) = 319.3 pixels that is
    // about 0.32 pixel at the corner.
    const float expected = est.model.radius * 0.001f;
    EXPECT_NEAR(est.cornerShift[0], expected, 0.2f * expected);
    EXPECT_GE(est.blocks[0], 24);
    EXPECT_GT(est.improvement[0], 0.05f);
    // Blue has no aberration: negligible, not modelled.
    EXPECT_LT(std::fabs(est.cornerShift[1]), 0.1f);
    EXPECT_EQ(est.model.blue[0], 0.0f);
    EXPECT_TRUE(est.model.valid);

    // Must be measured before the correction, which overwrites m.data through the view.
    const double errBefore = caRedError(m);
    const auto r = ops::correctLateralCa(view, o);
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(r.applied);
    EXPECT_LT(caRedError(m), errBefore * 0.5);
    // Green and blue sites never change.
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            if (!((y & 1) == 0 && (x & 1) == 0)) { ASSERT_EQ(m.data[size_t(y) * m.w + x], truthless.data[size_t(y) * m.w + x]); }

    // The same on one thread gives the same model.
    CaMosaic again = truthless;
    // Starts from the untouched copy because m is corrected by now. The comparison allows 1e-4
    // pixel instead of asking for identical bits.
    o.threads = 1;
    const auto one = ops::estimateLateralCa(ops::mosaicView(again.data.data(), again.w, again.h, dm::RGGB, 0), o);
    EXPECT_NEAR(one.cornerShift[0], est.cornerShift[0], 1e-4f);
}

TEST(LateralCa, NothingToCorrectAndDisagreeingHalves) {
    {
        // With both scales at 1 the red plane is just 0.7 times the texture, and the result is
        // status 1, distinct from the refusal of the flat image.
        CaMosaic m = caMosaic(512, 384, 1.0, 1.0);
        const auto r = ops::correctLateralCa(ops::mosaicView(m.data.data(), m.w, m.h, dm::RGGB, 0), ops::LateralCaOptions{});
        EXPECT_EQ(r.status, 1) << "flags " << r.flags;
        EXPECT_LT(std::fabs(r.cornerShift[0]), 0.1f);
        EXPECT_FALSE(r.applied);
    }
    {
        // Red magnified by 1.001 in half of the blocks and 1.004 in the
        // others: the halves disagree by far more than 0.35 pixel.
        CaMosaic m = caMosaic(512, 384, 1.001, 1.004);
        // At a half diagonal of 319.3 pixels the two magnifications differ by 0.003 x 319.3 = 0.96
        // pixel at the corner. No single model fits both, so red stays unmodelled and the samples
        // must stay as they are.
        const auto before = m.data;
        const auto r = ops::correctLateralCa(ops::mosaicView(m.data.data(), m.w, m.h, dm::RGGB, 0), ops::LateralCaOptions{});
        EXPECT_TRUE(r.flags & ops::kCaHalvesDisagree) << "flags " << r.flags;
        EXPECT_GT(r.halfDisagreement[0], 0.35f);
        EXPECT_EQ(r.model.red[0], 0.0f);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(m.data, before);
    }
}

TEST(LateralCa, AppliedModelsStayWithinClipAndRange) {
    CaMosaic m = caMosaic(256, 192, 1.0, 1.0);
    // Doubling puts green at the clip level wherever the texture reaches 0.5, giving the
    // resampling hard edges at 1.0 where an overshoot would show.
    for (float& v : m.data) v = std::min(v * 2.0f, 1.0f);  // much of it at the clip level
    ops::LateralCaOptions o;
    ops::LateralCaModel model;
    model.valid = true;
    model.centreX = 127.5f;
    model.centreY = 95.5f;
    model.radius = std::hypot(127.5f, 95.5f);
    // The first coefficient times the radius is the corner shift: 2 / 159.3 = 0.01256, which the
    // check on cornerShift turns back into 2.
    model.red[0] = 2.0f / model.radius;   // 2 pixels at the corner
    model.blue[0] = -1.0f / model.radius;
    const auto view = ops::mosaicView(m.data.data(), m.w, m.h, dm::RGGB, 0);
    auto r = ops::applyLateralCaModel(view, model, o);
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(r.applied);
    EXPECT_NEAR(r.cornerShift[0], 2.0f, 1e-5f);
    for (float v : m.data) {
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
    // A 20 pixel shift is refused as too large (status 2) and 0.05 pixel is too small to be worth
    // resampling (status 1). Both leave the samples alone.
    struct Case {
        float corner;
        int status;
    } cases[] = {{20.0f, 2}, {0.05f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corner);
        model.red[0] = c.corner / model.radius;
        model.blue[0] = 0;
        const auto before = m.data;
        r = ops::applyLateralCaModel(view, model, o);
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(r.applied);
        EXPECT_EQ(m.data, before);
    }
}
