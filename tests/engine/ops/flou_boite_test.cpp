/*
 * Checks a separable box blur and the damped detail layer built on it against direct window sums.
 * fbPlan supplies a repeatable plane, the two reference functions recompute the results the slow
 * way, and the tests compare within a small tolerance. Runs under different row pools are instead
 * compared for identical bits, because splitting the work must not change the picture. The
 * remaining tests cover refused sizes, the radius rule, the luminance plane and cancellation.
 */
#include "engine/ops/flou_boite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/compute/row_pool.h"

namespace vantorel::engine::ops {
namespace {

std::vector<float> fbPlan(int w, int h) {
    std::vector<float> p(std::size_t(w) * h);
    // Neighbouring values jump by 41 modulo 101 (0, 0.41, 0.82, 0.22), so a sample taken one place
    // off changes the sums clearly.
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = float((i * 7919u) % 101) / 100.0f;
    return p;
}

// The box mean written out: clamped window sums, row pass then column pass.
std::vector<float> fbReference(const std::vector<float>& p, int w, int h, int r) {
    std::vector<float> t(p.size()), o(p.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            // Clamping repeats the border pixel instead of shrinking the window: with r = 1 at x =
            // 0 the sum is p[0] + p[0] + p[1]. The divisor therefore stays 2r + 1 even when the
            // radius exceeds the plane.
            for (int k = -r; k <= r; ++k) s += p[std::size_t(y) * w + std::clamp(x + k, 0, w - 1)];
            t[std::size_t(y) * w + x] = float(s / (2 * r + 1));
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int k = -r; k <= r; ++k) s += t[std::size_t(std::clamp(y + k, 0, h - 1)) * w + x];
            o[std::size_t(y) * w + x] = float(s / (2 * r + 1));
        }
    return o;
}

TEST(FlouBoite, MatchesTheClampedBoxMeanOnEveryShape) {
    struct Case {
        int w, h, r;
    };
    // The 20x15 plane with radius 40 has a window wider than the plane, and the one-pixel planes
    // make one of the two passes average a single repeated value.
    const Case cases[] = {{37, 23, 1}, {130, 9, 3}, {20, 15, 40}, {1, 31, 2}, {31, 1, 2}, {200, 70, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " r" << c.r);
        const std::vector<float> src = fbPlan(c.w, c.h);
        std::vector<float> p = src;
        flouBoite(p, c.w, c.h, c.r);
        const std::vector<float> ref = fbReference(src, c.w, c.h, c.r);
        for (std::size_t i = 0; i < p.size(); ++i) ASSERT_NEAR(p[i], ref[i], 2e-6) << i;
        // One participant gives the same bits as the shared pool.
        RowPool un(0);
        // The pool is declared before the scope that refers to it, so it is destroyed after it.
        ScopedRowPool scope(un);
        std::vector<float> q = src;
        flouBoite(q, c.w, c.h, c.r);
        EXPECT_EQ(p, q);
    }
}

// The detail layer written out with plain window means (float factor).
std::vector<float> fbDetailReference(const std::vector<float>& p, int w, int h, int r, float eps) {
    // The window sum is rounded to float and then multiplied by a float inverse, which rounds
    // differently from the division in fbReference.
    auto moyenne = [&](const std::vector<float>& src) {
        const float inv = 1.0f / float(2 * r + 1);
        std::vector<float> t(src.size()), o(src.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double s = 0;
                for (int k = -r; k <= r; ++k) s += src[std::size_t(y) * w + std::clamp(x + k, 0, w - 1)];
                t[std::size_t(y) * w + x] = inv * float(s);
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double s = 0;
                for (int k = -r; k <= r; ++k) s += t[std::size_t(std::clamp(y + k, 0, h - 1)) * w + x];
                o[std::size_t(y) * w + x] = inv * float(s);
            }
        return o;
    };
    std::vector<float> sq(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) sq[i] = p[i] * p[i];
    const std::vector<float> m = moyenne(p), s = moyenne(sq);
    std::vector<float> a(p.size()), b(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Mean of squares minus square of the mean is the local variance; float rounding can push
        // it just below zero on flat areas, hence the floor.
        const float v = std::max(s[i] - m[i] * m[i], 0.0f);
        // The ratio stays between 0 and 1 as long as eps is positive. With eps 0.0016, a variance
        // of 0.0001 gives 0.06 (texture, smoothed away into the base) and 0.0625 gives 0.975 (an
        // edge, kept in the base).
        a[i] = v / (eps + v);
        b[i] = m[i] * (1.0f - a[i]);
    }
    const std::vector<float> ma = moyenne(a), mb = moyenne(b);
    std::vector<float> d(p.size());
    // The base is ma * p + mb, and what it leaves out is the detail. The factor 1 - ma damps that
    // detail again near strong edges, which limits halos.
    for (std::size_t i = 0; i < p.size(); ++i) d[i] = (1.0f - ma[i]) * (p[i] - (ma[i] * p[i] + mb[i]));
    return d;
}

// Planes taller than the stream's band plus the window (the row sums are
// kept in a ring), wider than one column task, and one pixel thin: the
// means match the plain ones and every participant count gives the same bits.
TEST(FlouBoite, StreamedRingAndEverySplitAgree) {
    struct Case {
        int w, h, r;
    };
    const Case cases[] = {{40, 300, 2}, {7, 500, 30}, {600, 90, 4}, {1, 400, 9}, {400, 1, 9}, {300, 260, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " r" << c.r);
        const std::vector<float> src = fbPlan(c.w, c.h);
        std::vector<float> p = src;
        flouBoite(p, c.w, c.h, c.r);
        const std::vector<float> ref = fbReference(src, c.w, c.h, c.r);
        for (std::size_t i = 0; i < p.size(); ++i) ASSERT_NEAR(p[i], ref[i], 2e-6) << i;
        const std::vector<float> d = detailAttenue(src, c.w, c.h, c.r, 0.0016f, nullptr);
        const std::vector<float> dRef = fbDetailReference(src, c.w, c.h, c.r, 0.0016f);
        ASSERT_EQ(d.size(), dRef.size());
        // The tolerance is ten times that of the plain blur, since four means and a division feed
        // this result.
        for (std::size_t i = 0; i < d.size(); ++i) ASSERT_NEAR(d[i], dRef[i], 2e-5) << i;
        // The calling thread takes part as well, so 0 workers means one participant and 3 means
        // four.
        for (int workers : {0, 3}) {
            RowPool pool(workers);
            ScopedRowPool scope(pool);
            std::vector<float> q = src;
            flouBoite(q, c.w, c.h, c.r);
            EXPECT_EQ(p, q) << workers;
            EXPECT_EQ(d, detailAttenue(src, c.w, c.h, c.r, 0.0016f, nullptr)) << workers;
        }
    }
}

TEST(FlouBoite, RefusedSizesAndLongerPlanes) {
    const std::vector<float> src = fbPlan(10, 10);
    std::vector<float> p = src;
    // Radius 0 must return the input exactly, without a rounding pass.
    flouBoite(p, 10, 10, 0);
    EXPECT_EQ(p, src);
    // One value short of 10 x 10: the call has to leave the plane alone rather than read past its
    // end.
    std::vector<float> court(src.begin(), src.end() - 1);
    const std::vector<float> courtAvant = court;
    flouBoite(court, 10, 10, 2);
    EXPECT_EQ(court, courtAvant);
    std::vector<float> long_ = src;
    // Values beyond w * h are not part of the plane; the marker must survive while the first 100
    // are blurred normally.
    long_.push_back(42.f);
    flouBoite(long_, 10, 10, 2);
    EXPECT_EQ(long_.back(), 42.f);
    const std::vector<float> ref = fbReference(src, 10, 10, 2);
    for (int i = 0; i < 100; ++i) EXPECT_NEAR(long_[i], ref[i], 2e-6);
    std::vector<float> cst(64 * 48, 0.37f);
    flouBoite(cst, 64, 48, 9);
    for (float v : cst) ASSERT_NEAR(v, 0.37f, 1e-6);
}

TEST(FlouBoite, LuminanceRadiusAndAttenuatedDetail) {
    // The pairs fit 0.3 % of the side, rounded, with a minimum of 1: side 500 gives 1.5 and
    // expects 2, side 100 gives 0.3 and expects 1.
    const std::pair<int, int> rayons[] = {{100, 1}, {1000, 3}, {6000, 18}, {0, 1}, {500, 2}};
    for (const auto& [cote, r] : rayons) EXPECT_EQ(rayonRelief(cote), r) << cote;

    ImageF32 img(2, 1);
    img.data = {1, 0, 0, 0.5f, 0.5f, 1};
    const std::vector<float> l = planLuminance(img);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_NEAR(l[0], 0.2126f, 1e-6);
    EXPECT_NEAR(l[1], 0.5 * 0.2126 + 0.5 * 0.7152 + 0.0722, 1e-6);
    EXPECT_TRUE(planLuminance(ImageF32()).empty());

    const std::vector<float> cst(50 * 40, 0.6f);
    const std::vector<float> d0 = detailAttenue(cst, 50, 40, 3, 0.0016f, nullptr);
    ASSERT_EQ(d0.size(), cst.size());
    // Without variance a is 0 and b is the mean, so the base equals the input and no detail
    // remains.
    for (float v : d0) ASSERT_NEAR(v, 0.f, 1e-6);
    // A plane of 2000 values cannot fill 50 x 41. Refusal and cancellation both show up as an
    // empty vector, so a caller must test for that before indexing.
    EXPECT_TRUE(detailAttenue(cst, 50, 41, 3, 0.0016f, nullptr).empty());
    const CancelToken stop(true);
    EXPECT_TRUE(detailAttenue(cst, 50, 40, 3, 0.0016f, &stop).empty());

    // Fine texture of amplitude 0.01 is kept almost whole; a step of 0.5 is
    // damped: its detail is far below its size.
    std::vector<float> p(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) p[y * 64 + x] = (x < 32 ? 0.2f : 0.7f) + ((x + y) % 2 ? 0.01f : -0.01f);
    const std::vector<float> d = detailAttenue(p, 64, 64, 3, 0.0016f, nullptr);
    // Column 10 is too far from the step at 32 to feel it. With a near 0.06 the detail is about
    // 0.94 * 0.94 * 0.01 = 0.009.
    EXPECT_NEAR(std::fabs(d[10 * 64 + 10]), 0.01f, 0.003f);
    // Columns 31 and 32 touch the step, where the variance is about 0.06 and a is near 0.97.
    EXPECT_LT(std::fabs(d[10 * 64 + 31]), 0.05f);
    EXPECT_LT(std::fabs(d[10 * 64 + 32]), 0.05f);
}

}  // namespace
}  // namespace vantorel::engine::ops
