/*
 * Checks the tables of 4096 entries behind the tone curves, then the stage that applies them to an
 * image. Point curves and parametric curves are recomputed here in double precision from their
 * definitions and compared entry by entry. The stage must read the tables in a fixed order:
 * parametric, master, then the curve of the channel. A last test looks at the tables handed over
 * when a compute residency takes the stage.
 */
#include "engine/ops/tone_color/curve_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/engine/ops/point_test_support.h"

namespace vantorel::engine {
namespace {

using namespace pointtest;

CurveLut curveRefIdentity() {
    CurveLut t{};
    // Tests compare this with ==, so the division has to be done in float; a double quotient or a
    // running sum could round differently.
    for (int k = 0; k < kCurveLutSize; ++k) t[k] = static_cast<float>(k) / 4095.0f;
    return t;
}

// Monotone cubic Hermite written out from the definition, in double.
double curveRefHermite(std::vector<std::pair<double, double>> k, double u) {
    // Needs at least two knots, sorted, with distinct inputs: a repeated input would divide by
    // zero.
    const std::size_t n = k.size();
    std::vector<double> d(n - 1), m(n);
    for (std::size_t i = 0; i + 1 < n; ++i) d[i] = (k[i + 1].second - k[i].second) / (k[i + 1].first - k[i].first);
    // The end knots have one neighbour each and take the slope of the segment they touch.
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double h0 = k[i].first - k[i - 1].first, h1 = k[i + 1].first - k[i].first;
        const double w1 = 2 * h1 + h0, w2 = 2 * h0 + h1;
        // A slope of 0 at peaks, valleys and flats prevents overshoot. Elsewhere a weighted
        // harmonic mean keeps the slope near the gentler side: for (0, 0), (128, 200), (255, 255)
        // the segment slopes 1.56 and 0.43 give about 0.68.
        m[i] = d[i - 1] * d[i] <= 0 ? 0 : (w1 + w2) / (w1 / d[i - 1] + w2 / d[i]);
    }
    if (u <= k[0].first) return k[0].second;
    if (u >= k[n - 1].first) return k[n - 1].second;
    // The search can't run past the end, because u is already known to lie below the last knot.
    std::size_t j = 0;
    while (u > k[j + 1].first) ++j;
    const double h = k[j + 1].first - k[j].first, t = (u - k[j].first) / h;
    // t runs from 0 to 1 inside the segment, so the slopes are multiplied by its width h.
    const double v = (2 * t * t * t - 3 * t * t + 1) * k[j].second + (t * t * t - 2 * t * t + t) * h * m[j] +
                     (-2 * t * t * t + 3 * t * t) * k[j + 1].second + (t * t * t - t * t) * h * m[j + 1];
    return std::clamp(v, 0.0, 1.0);
}

bool curveNonDecreasing(const CurveLut& t) { return std::is_sorted(t.begin(), t.end()); }

TEST(CurveTables, IdentityListsAndTheirTables) {
    struct Case {
        std::vector<CurvePoint> pts;
        bool identity;  // by isIdentity
    };
    // A list can fail isIdentity and still build the identity table: a single usable point bends
    // nothing, and three points at 128 collapse into one. Points beyond the range clamp to the two
    // corners, so (-10, -5) and (300, 260) count as the plain diagonal.
    const Case cases[] = {
        {{}, true},
        {{{100, 30}}, false},
        {{{128, 0}, {128, 100}, {128, 255}}, false},
        {{{0, 0}, {255, 255}}, true},
        {{{-10, -5}, {300, 260}}, true},
        {{{kNaN, 0}, {128, 64}}, false},  // the NaN point is ignored: one point left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pts.size());
        EXPECT_EQ(isIdentity(c.pts), c.identity);
        EXPECT_EQ(buildCurveLut(c.pts), curveRefIdentity()) << "one point alone does not bend the curve";
    }
    const std::vector<CurvePoint> reversed{{255, 255}, {0, 0}};
    EXPECT_FALSE(isIdentity(reversed));
    // The table builder sorts the points, so the reversed diagonal is still a diagonal, within
    // rounding because it goes through the interpolation.
    const CurveLut r = buildCurveLut(reversed);
    for (int k = 0; k < kCurveLutSize; ++k) EXPECT_NEAR(r[k], k / 4095.0, 1e-7) << k;
}

TEST(CurveTables, PointCurvesFollowTheMonotoneHermite) {
    const std::vector<std::vector<CurvePoint>> curves = {
        {{0, 0}, {128, 200}, {255, 255}},
        {{0, 0}, {128, 255}, {255, 0}},  // local peak: slope 0, no overshoot
        {{255, 240}, {30, 10}, {90, 120}, {200, 180}, {0, 20}},
        {{40, 0}, {60, 250}, {70, 100}, {255, 255}},
    };
    for (const auto& pts : curves) {
        SCOPED_TRACE(pts.size());
        std::vector<std::pair<double, double>> knots;
        for (const CurvePoint& p : pts) knots.emplace_back(p.x / 255.0, p.y / 255.0);
        // Inputs within each list are distinct, so sorting the pairs is the same as sorting by
        // input.
        std::sort(knots.begin(), knots.end());
        const CurveLut t = buildCurveLut(pts);
        for (int k = 0; k < kCurveLutSize; ++k) {
            ASSERT_NEAR(t[k], curveRefHermite(knots, k / 4095.0), 1e-6) << k;
            ASSERT_GE(t[k], 0.0f);
            ASSERT_LE(t[k], 1.0f);
        }
    }
    EXPECT_TRUE(curveNonDecreasing(buildCurveLut(curves[0])));
    const CurveLut peak = buildCurveLut(curves[1]);
    // The peak falls at index 2055.5, between two entries, so the largest entry may stop just
    // short of 1.
    EXPECT_NEAR(*std::max_element(peak.begin(), peak.end()), 1.0f, 1e-5f);
}

TEST(CurveTables, TwoPointsGiveFlatEndsAndALineBetween) {
    const CurveLut t = buildCurveLut({{64, 0}, {192, 255}});
    for (int k = 0; k < kCurveLutSize; ++k) {
        const double u = k / 4095.0;
        // Entries up to 1027 stay at 0 and entries from 3084 stay at 1, since the two inputs fall
        // at indices 1027.8 and 3083.3.
        const double expected = std::clamp((u - 64.0 / 255) / (128.0 / 255), 0.0, 1.0);
        ASSERT_NEAR(t[k], expected, 1e-6) << k;
    }
}

TEST(CurveTables, InputsClampedAndEqualInputsKeepTheFirstInListOrder) {
    // 300 is read as 255; the point at 255 comes first in sorted order.
    EXPECT_FLOAT_EQ(buildCurveLut({{0, 0}, {300, 200}, {255, 100}})[4095], 100.0f / 255);
    // Sorting uses the raw inputs, before clamping: 255 goes ahead of 300, which then clamps to
    // 255 and is dropped as a duplicate. Both list orders therefore end at 100.
    EXPECT_FLOAT_EQ(buildCurveLut({{255, 100}, {0, 0}, {300, 200}})[4095], 100.0f / 255);

    // Many points sharing inputs: a stable sort keeps list order, so the
    // first point listed for each input wins whatever the library's sort.
    std::vector<CurvePoint> many;
    // Six rounds over the same six inputs: the first puts y = x, the other five y = 255 - x.
    for (int rep = 0; rep < 6; ++rep)
        for (int x : {0, 51, 102, 153, 204, 255}) many.push_back({static_cast<double>(x), rep == 0 ? x : 255.0 - x});
    // The first six points keep their place while the other 30 are reversed, so the list is not
    // already in order.
    std::reverse(many.begin() + 6, many.end());
    const CurveLut t = buildCurveLut(many);
    for (int k = 0; k < kCurveLutSize; ++k) ASSERT_NEAR(t[k], k / 4095.0, 1e-6) << k;

    std::vector<CurvePoint> flipped = many;
    std::rotate(flipped.begin(), flipped.begin() + 6, flipped.end());  // a 255 - x point first for each input
    const CurveLut f = buildCurveLut(flipped);
    EXPECT_NEAR(f[0], 1.0, 1e-6);
    EXPECT_NEAR(f[4095], 0.0, 1e-6);
}

double curveRefParametric(const ParametricCurve& c, double u) {
    // Splits are percentages held between 5 and 95: 3 reads as 0.05 and 99 as 0.95.
    auto sp = [](double s) { return s < 5 ? 0.05 : (s > 95 ? 0.95 : s / 100); };
    auto S = [](double z) {
        const double q = std::clamp(z, 0.0, 1.0);
        return q * q * (3 - 2 * q);
    };
    // Each split is raised to at least the one before: 60, 30, 97 becomes 0.60, 0.60, 0.95.
    const double s1 = sp(c.shadowSplit), s2 = std::max(sp(c.midtoneSplit), s1),
                 s3 = std::max(sp(c.highlightSplit), s2);
    // The smallest width of 1e-6 avoids dividing by zero when two splits coincide; the transition
    // then becomes a step.
    const double A = S(u / s1), B = S((u - s1) / std::max(s2 - s1, 1e-6)), C = S((u - s2) / std::max(s3 - s2, 1e-6));
    // The four zone weights 1 - A, A - B, B - C and C add up to 1, so all amounts at 100 would
    // lift every input by 0.12 before clamping.
    return std::clamp(u + 0.12 * (c.shadows * (1 - A) + c.darks * (A - B) + c.lights * (B - C) + c.highlights * C) / 100,
                      0.0, 1.0);
}

TEST(CurveTables, ParametricCurves) {
    EXPECT_TRUE(isIdentity(ParametricCurve{0, 0, 0, 0, 3, 99, 10}));
    EXPECT_EQ(buildParametricLut(ParametricCurve{0, 0, 0, 0, 3, 99, 10}), curveRefIdentity());

    const ParametricCurve hi{0, 0, 0, 100, 25, 50, 75};
    const CurveLut h = buildParametricLut(hi);
    EXPECT_EQ(h[4095], 1.0f);
    // Entry 2047 is at 0.49988, the last one below the split at 0.5 where the highlights begin.
    for (int k = 0; k < 2048; ++k) ASSERT_FLOAT_EQ(h[k], k / 4095.0f) << "below the midtone split";

    const CurveLut sh = buildParametricLut(ParametricCurve{-100, 0, 0, 0, 25, 50, 75});
    // At entry 355 the pull of 0.08672 still exceeds the input 0.08669, so it clamps to 0; at 356
    // the input wins.
    for (int k = 0; k < 356; ++k) ASSERT_EQ(sh[k], 0.0f) << k;
    EXPECT_GT(sh[356], 0.0f);
    EXPECT_TRUE(curveNonDecreasing(sh));

    // Splits 0, 0, 0 read as 0.05 with widths 1e-6: highlights step at 0.05.
    const CurveLut step = buildParametricLut(ParametricCurve{0, 0, 0, 100, 0, 0, 0});
    // Entry 200 is at 0.0488, before the step, and entry 206 at 0.0503, after it, where the full
    // 0.12 applies.
    EXPECT_FLOAT_EQ(step[200], 200 / 4095.0f);
    EXPECT_FLOAT_EQ(step[206], static_cast<float>(206 / 4095.0 + 0.12));

    // Mixed amounts and odd splits against the definition; the table is the
    // running maximum of the raw values.
    for (const ParametricCurve& c : {ParametricCurve{60, -80, 70, -90, 20, 40, 90}, ParametricCurve{-30, 100, -100, 50, 60, 30, 97}}) {
        const CurveLut t = buildParametricLut(c);
        double runMax = 0;
        for (int k = 0; k < kCurveLutSize; ++k) {
            // Rounding to float comes before the maximum, since the table stores floats. Where
            // strong opposite amounts make the raw curve fall, the table stays level.
            runMax = std::max(runMax, static_cast<double>(static_cast<float>(curveRefParametric(c, k / 4095.0))));
            ASSERT_NEAR(t[k], runMax, 1e-7) << k;
        }
    }

    // A NaN amount counts as 0; a NaN split as 0.
    EXPECT_EQ(buildParametricLut(ParametricCurve{kNaN, 0, 0, 0, 25, 50, 75}), curveRefIdentity());
    EXPECT_EQ(buildParametricLut(ParametricCurve{0, 0, 0, 100, 0, 0, kNaN}), step);
}

TEST(CurveTables, SampleLut) {
    CurveLut t{};
    // Entry k holds 2k, so a sample reads twice its fractional index and shows interpolation
    // directly: index 10.5 gives 21.
    for (int k = 0; k < kCurveLutSize; ++k) t[k] = static_cast<float>(k) * 2.0f;
    EXPECT_EQ(sampleLut(t, 1.0f), t[4095]);
    EXPECT_EQ(sampleLut(t, 2.0f), t[4095]);
    EXPECT_EQ(sampleLut(t, -3.0f), t[0]);
    EXPECT_EQ(sampleLut(t, -kInf), t[0]);
    EXPECT_EQ(sampleLut(t, kInf), t[4095]);
    EXPECT_FLOAT_EQ(sampleLut(t, 10.5f / 4095.0f), 21.0f);
    // Converting NaN to an integer is undefined in C++, so it must never be used to compute an
    // index.
    EXPECT_TRUE(std::isnan(sampleLut(t, kNaN))) << "a NaN sample stays NaN, never an index";
}

TEST(CurveTables, CurvesStage) {
    DevelopParams neutral;
    // A master curve written out as the plain diagonal must still count as neutral and leave odd
    // values untouched.
    neutral.master = {{0, 0}, {255, 255}};
    const ImageF32 awkward = awkwardImage();
    ImageF32 img = awkward;
    applyCurves(img, neutral);
    EXPECT_TRUE(sameBytes(img, awkward));

    DevelopParams p;
    p.parametricCurve = {20, 0, -30, 0, 25, 50, 75};
    p.master = {{0, 10}, {128, 150}, {255, 240}};
    p.green = {{0, 0}, {100, 80}, {255, 255}};
    const CurveLut par = buildParametricLut(p.parametricCurve), mas = buildCurveLut(p.master),
                   id = buildCurveLut({}), grn = buildCurveLut(p.green);
    // Wide enough for the vector passes, which work on blocks of 256 pixels.
    ImageF32 base = noiseImage(300, 7, -0.2f, 1.3f);
    base.data[5] = kNaN;
    base.data[10] = kInf;
    base.data[11] = -kInf;
    base.data[3000] = kNaN;
    // The tables' ends (the last pair read at 1 and above), denormals and
    // the largest floats.
    const float bords[] = {0.0f, -0.0f, 1.0f, 4094.5f / 4095.0f, 1e-40f, 3e38f, -3e38f, 1.0000001f, 0.99999994f};
    // A stride of 7 moves on by one channel each time, so the values are spread over red, green
    // and blue.
    for (std::size_t k = 0; k < std::size(bords); ++k) base.data[40 + 7 * k] = bords[k];
    const ImageF32 out = runOneAndFour(base, [&](ImageF32& im) { applyCurves(im, p); });
    for (std::size_t i = 0; i < base.data.size(); ++i) {
        const CurveLut& ch = i % 3 == 1 ? grn : id;  // red and blue through identity tables
        // Once one channel has a curve, the other two are read through an identity table rather
        // than skipped; the reference has to do the same to match bit for bit.
        ASSERT_TRUE(sameFloat(out.data[i], sampleLut(ch, sampleLut(mas, sampleLut(par, base.data[i]))))) << i;
    }

    DevelopParams masterOnly;
    masterOnly.master = p.master;
    ImageF32 m = base;
    applyCurves(m, masterOnly);
    // With no channel curve active, no identity table is read: one lookup in the master gives the
    // exact bits.
    for (std::size_t i = 0; i < base.data.size(); ++i) ASSERT_TRUE(sameFloat(m.data[i], sampleLut(mas, base.data[i])));
}

class CurvesGpu : public GpuFixture {};

TEST_F(CurvesGpu, TablesHandedToTheResidency) {
    gpu.accept = {"curves"};
    DevelopParams p;
    p.master = {{0, 10}, {255, 240}};
    p.blue = {{0, 0}, {128, 100}, {255, 255}};
    ImageF32 img = noiseImage(5, 5, 0, 1);
    const ImageF32 before = img;
    {
        ComputeResidency r(img.data.data(), img.width, img.height);
        applyCurves(img, p);
    }
    // Unchanged pixels show that the CPU did not apply the curves as well once they had been
    // handed over.
    EXPECT_TRUE(sameBytes(img, before));
    ASSERT_TRUE(gpu.curves.has_value());
    EXPECT_EQ(gpu.curves->lutSize, 4096);
    // A neutral parametric curve is passed as null, whereas one active channel curve brings tables
    // for all three channels, as on the CPU.
    EXPECT_EQ(gpu.curves->parametric, nullptr);
    EXPECT_NE(gpu.curves->master, nullptr);
    EXPECT_NE(gpu.curves->red, nullptr);
    EXPECT_NE(gpu.curves->green, nullptr);
    EXPECT_NE(gpu.curves->blue, nullptr);
}

}  // namespace
}  // namespace vantorel::engine
