// The demosaic's vector passes against the algorithm written one pixel at a
// time: the same bits at every size, pattern and option.
#include "engine/decode/raw/bayer/demosaic_menon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace dm = vantorel::engine::demosaic;

namespace demosaic_menon_plain_test {
namespace {

// The green estimates read samples at j - 2 and j + 2 and the classifier windows reach as far, so
// a border of two covers them; a wider filter needs a wider border.
constexpr int kPad = 2;
constexpr float kThird = 0.33333334f;

// Reflects an index about the end samples without repeating them: for n = 5, -1 becomes 1 and 5
// becomes 3. Parity is kept, so a border sample has the Bayer colour its position calls for. The
// loop serves tiny planes, where one reflection can overshoot: for n = 2, 3 becomes -1, then 1. n
// must be at least 2, since with n = 1 an outside index would flip sign forever.
int mirror(int k, int n) {
    while (k < 0 || k >= n) {
        if (k < 0) k = -k;
        if (k >= n) k = 2 * (n - 1) - k;
    }
    return k;
}

// A plane of w x h samples with a border of kPad; at(i, j) for -kPad <= i, j.
struct Plane {
    int w, h, s;
    std::vector<float> v;
    // The initializer of v uses s, so s must stay declared before v.
    Plane(int w_, int h_) : w(w_), h(h_), s(w_ + 2 * kPad), v(size_t(s) * (h_ + 2 * kPad), 0.0f) {}
    float& at(int i, int j) { return v[size_t(i + kPad) * s + size_t(j + kPad)]; }
    // Copies from the interior as it is now, so the call has to be repeated when the interior has
    // changed and a later step reads the border.
    void mirrorBorder() {
        for (int i = -kPad; i < h + kPad; ++i)
            for (int j = -kPad; j < w + kPad; ++j)
                if (i < 0 || i >= h || j < 0 || j >= w) at(i, j) = at(mirror(i, h), mirror(j, w));
    }
    void zeroBorder() {
        for (int i = -kPad; i < h + kPad; ++i)
            for (int j = -kPad; j < w + kPad; ++j)
                if (i < 0 || i >= h || j < 0 || j >= w) at(i, j) = 0.0f;
    }
};

struct Plain {
    std::vector<float> rgb;
    std::vector<uint8_t> horizontal;
    std::vector<float> classifierH, classifierV;
};

// The published steps one pixel at a time.
Plain plainMenon(const std::vector<float>& mosaic, int w, int h, int rr, int rc, bool refine, bool symmetric) {
    Plane x(w, h), gh(w, h), gv(w, h), ch(w, h), cv(w, h), dh(w, h), dv(w, h), sh(w, h), sv(w, h), G(w, h),
        R(w, h), B(w, h), t1(w, h), t2(w, h);
    std::vector<uint8_t> dir(size_t(w) * h);
    // Column parity of the red or blue site in row i. With rr = 0 and rc = 1, row 0 gives 1 and
    // row 1 gives 0.
    auto ng = [&](int i) { return (i & 1) == rr ? rc : 1 - rc; };
    auto red = [&](int i) { return (i & 1) == rr; };
    auto site = [&](int i, int j) { return (j & 1) == ng(i); };
    auto hz = [&](int i, int j) { return dir[size_t(i) * w + j] != 0; };
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) x.at(i, j) = mosaic[size_t(i) * w + j];
    x.mirrorBorder();
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            const float c = x.at(i, j);
            // The weights sum to one for a flat area: 0.5c + 0.5(2c) - 0.25(2c) = c.
            const float eh = 0.5f * c + 0.5f * (x.at(i, j - 1) + x.at(i, j + 1)) - 0.25f * (x.at(i, j - 2) + x.at(i, j + 2));
            const float ev = 0.5f * c + 0.5f * (x.at(i - 1, j) + x.at(i + 1, j)) - 0.25f * (x.at(i - 2, j) + x.at(i + 2, j));
            gh.at(i, j) = site(i, j) ? eh : c;
            gv.at(i, j) = site(i, j) ? ev : c;
            // Measured colour minus estimated green. Green sites hold zero, which keeps them out
            // of the gradients below.
            ch.at(i, j) = site(i, j) ? c - eh : 0.0f;
            cv.at(i, j) = site(i, j) ? c - ev : 0.0f;
        }
    ch.mirrorBorder();
    cv.mirrorBorder();
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            // Two samples apart is the next site of the same colour. At the last columns and rows
            // this reads the border, so ch and cv must be mirrored first.
            dh.at(i, j) = std::fabs(ch.at(i, j) - ch.at(i, j + 2));
            dv.at(i, j) = std::fabs(cv.at(i, j) - cv.at(i + 2, j));
        }
    // Gradients outside the image count as zero in the classifier sums; they are not mirrored like
    // the samples.
    dh.zeroBorder();
    dv.zeroBorder();
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            auto a = [&](int di, int dj) { return dh.at(i + di, j + dj); };
            auto v = [&](int di, int dj) { return dv.at(i + di, j + dj); };
            float qh, qv;
            if (!symmetric) {
                // The gradient at column j spans j to j + 2 and the one at j - 2 spans j - 2 to j,
                // so the pair is centred on the pixel. qv is the same window with rows and columns
                // exchanged, in the same order of addition.
                qh = 3.0f * (a(0, 0) + a(0, -2)) + a(-1, -1) + a(1, -1) + a(-2, 0) + a(-2, -2) + a(2, 0) + a(2, -2);
                qv = 3.0f * (v(0, 0) + v(-2, 0)) + v(-1, -1) + v(-1, 1) + v(0, -2) + v(-2, -2) + v(0, 2) + v(-2, 2);
            } else {
                qh = 3.0f * (a(0, -2) + a(0, 0) + a(0, 2)) + a(-2, -2) + a(2, -2) + a(-2, 0) + a(2, 0) + a(-2, 2) +
                     a(2, 2) + a(-1, -1) + a(-1, 1) + a(1, -1) + a(1, 1);
                qv = 3.0f * (v(-2, 0) + v(0, 0) + v(2, 0)) + v(-2, -2) + v(-2, 2) + v(0, -2) + v(0, 2) + v(2, -2) +
                     v(2, 2) + v(-1, -1) + v(1, -1) + v(-1, 1) + v(1, 1);
            }
            sh.at(i, j) = qh;
            sv.at(i, j) = qv;
            // A tie goes to horizontal. At a green site the window meets green sites alone, so
            // both sums are zero and the flag is 1; gh and gv are equal there, so the choice does
            // not alter G.
            dir[size_t(i) * w + j] = qh <= qv ? 1 : 0;
            G.at(i, j) = qh <= qv ? gh.at(i, j) : gv.at(i, j);
        }
    G.mirrorBorder();
    for (int i = 0; i < h; ++i)
        for (int j = ng(i); j < w; j += 2) (red(i) ? R : B).at(i, j) = x.at(i, j);
    R.mirrorBorder();
    B.mirrorBorder();
    // Offsets (row, column) of the red and blue neighbours of a green site.
    for (int i = 0; i < h; ++i)
        for (int j = 1 - ng(i); j < w; j += 2) {
            // On a red row ri = 0 and rj = 1: red lies left and right, blue above and below. On a
            // blue row the two swap. The neighbours read are measured sites, which this loop does
            // not write.
            const int ri = red(i) ? 0 : 1, rj = 1 - ri;
            const float g = G.at(i, j);
            R.at(i, j) = g + (R.at(i - ri, j - rj) + R.at(i + ri, j + rj)) * 0.5f -
                         (G.at(i - ri, j - rj) + G.at(i + ri, j + rj)) * 0.5f;
            B.at(i, j) = g + (B.at(i - rj, j - ri) + B.at(i + rj, j + ri)) * 0.5f -
                         (G.at(i - rj, j - ri) + G.at(i + rj, j + ri)) * 0.5f;
        }
    // The green sites have just been filled, and the next loop reads them across the image edge.
    R.mirrorBorder();
    B.mirrorBorder();
    for (int i = 0; i < h; ++i)
        for (int j = ng(i); j < w; j += 2) {
            // The neighbours at distance one along the chosen direction are green sites, where
            // both red and blue are now known. The missing colour is the pixel's own colour plus
            // the mean difference of the two there.
            const int oi = hz(i, j) ? 0 : 1, oj = 1 - oi;
            Plane& out = red(i) ? B : R;
            Plane& own = red(i) ? R : B;
            out.at(i, j) = own.at(i, j) + (out.at(i - oi, j - oj) + out.at(i + oi, j + oj)) * 0.5f -
                           (own.at(i - oi, j - oj) + own.at(i + oi, j + oj)) * 0.5f;
        }
    if (refine) {
        R.mirrorBorder();
        B.mirrorBorder();
        auto differences = [&] {
            for (int i = 0; i < h; ++i)
                for (int j = 0; j < w; ++j) {
                    t1.at(i, j) = R.at(i, j) - G.at(i, j);
                    t2.at(i, j) = B.at(i, j) - G.at(i, j);
                }
            t1.mirrorBorder();
            t2.mirrorBorder();
        };
        // Three-tap average along the direction chosen earlier; the refining step does not
        // classify again.
        auto mean = [&](Plane& d, int i, int j) {
            const int oi = hz(i, j) ? 0 : 1, oj = 1 - oi;
            return kThird * d.at(i, j) + kThird * d.at(i - oi, j - oj) + kThird * d.at(i + oi, j + oj);
        };
        differences();
        Plane m(w, h);
        for (int i = 0; i < h; ++i)
            for (int j = ng(i); j < w; j += 2) m.at(i, j) = mean(red(i) ? t1 : t2, i, j);
        // Corrects green at red and blue sites; measured greens stay as they are.
        for (int i = 0; i < h; ++i)
            for (int j = ng(i); j < w; j += 2) G.at(i, j) = (red(i) ? R : B).at(i, j) - m.at(i, j);
        G.mirrorBorder();
        // G has changed at the red and blue sites, which are the very differences the next loop
        // reads.
        differences();
        for (int i = 0; i < h; ++i)
            for (int j = 1 - ng(i); j < w; j += 2) {
                const int ri = red(i) ? 0 : 1, rj = 1 - ri;
                R.at(i, j) = G.at(i, j) + (t1.at(i - ri, j - rj) + t1.at(i + ri, j + rj)) * 0.5f;
                B.at(i, j) = G.at(i, j) + (t2.at(i - rj, j - ri) + t2.at(i + rj, j + ri)) * 0.5f;
            }
        // t1 now holds R - B. It must be taken after the green sites were refined, because the
        // averages below read them as neighbours.
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j) t1.at(i, j) = R.at(i, j) - B.at(i, j);
        t1.mirrorBorder();
        for (int i = 0; i < h; ++i)
            for (int j = ng(i); j < w; j += 2) {
                const float d = mean(t1, i, j);
                if (red(i))
                    B.at(i, j) = R.at(i, j) - d;
                else
                    R.at(i, j) = B.at(i, j) + d;
            }
    }
    Plain p;
    p.horizontal = dir;
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            p.rgb.insert(p.rgb.end(), {R.at(i, j), G.at(i, j), B.at(i, j)});
            p.classifierH.push_back(sh.at(i, j));
            p.classifierV.push_back(sv.at(i, j));
        }
    return p;
}

// Stricter than comparing floats: 0.0 and -0.0 differ here, and NaNs with equal bits match. The
// size test comes first so that memcmp stays inside both buffers.
bool sameBytes(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Widths around the vector lengths (tails of every length), all four
// patterns, both classifiers, with and without the refining step; a noisy
// mosaic with edges, negative and large samples.
TEST(MenonDemosaic, VectorPassesGiveTheBitsOfThePlainForm) {
    struct Size {
        int w, h;
    } sizes[] = {{2, 2}, {5, 3}, {3, 4}, {8, 6}, {13, 9}, {31, 17}, {64, 12}, {10, 37}, {17, 50}};
    std::mt19937 gen(135);
    std::uniform_real_distribution<float> u(-0.05f, 1.3f);
    for (const Size& z : sizes) {
        std::vector<float> m(size_t(z.w) * z.h);
        // Samples right of a diagonal are four times brighter, which gives a hard edge that is
        // neither horizontal nor vertical. Images narrower than five columns have no bright part.
        for (int i = 0; i < z.h; ++i)
            for (int j = 0; j < z.w; ++j) m[size_t(i) * z.w + j] = (j > i + 3 ? 4.0f : 1.0f) * u(gen);
        // Red row and column parity, indexed by the number cast to BayerPattern, so the rows must
        // follow the order of that enum.
        const int site[4][2] = {{0, 0}, {1, 1}, {0, 1}, {1, 0}};
        for (int p = 0; p < 4; ++p)
            for (int k = 0; k < 4; ++k) {
                const bool refine = (k & 1) != 0, symmetric = (k & 2) != 0;
                SCOPED_TRACE(testing::Message() << z.w << " x " << z.h << " pattern " << p << " refine " << refine
                                                << " symmetric " << symmetric);
                dm::MenonOptions o;
                o.refiningStep = refine;
                o.symmetricClassifier = symmetric;
                std::vector<float> rgb(m.size() * 3);
                dm::MenonTrace trace;
                ASSERT_EQ(dm::demosaicMenon2007Whole(m.data(), z.w, z.h, dm::BayerPattern(p), o, rgb.data(), &trace), 0);
                const Plain plain = plainMenon(m, z.w, z.h, site[p][0], site[p][1], refine, symmetric);
                EXPECT_TRUE(sameBytes(rgb, plain.rgb));
                EXPECT_EQ(trace.horizontal, plain.horizontal);
                EXPECT_TRUE(sameBytes(trace.classifierH, plain.classifierH));
                EXPECT_TRUE(sameBytes(trace.classifierV, plain.classifierV));
            }
    }
}

}  // namespace
}  // namespace demosaic_menon_plain_test
