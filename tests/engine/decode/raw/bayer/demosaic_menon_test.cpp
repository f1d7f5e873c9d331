/*
 * Checks the demosaic on synthetic pictures whose full colours are known. A scene is painted in
 * RGB, reduced to one sample per pixel by the Bayer colour rule, rebuilt by the library and scored
 * against the scene, a bilinear baseline or another run. Other tests pin the pattern decoding, the
 * refusal codes, the choice of direction, and exact agreement between thread counts, output
 * layouts and ways of applying gains. Tests share helpers but no state, so they can run in any
 * order.
 */
#include "engine/decode/raw/bayer/demosaic_menon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace dm = vantorel::engine::demosaic;

namespace {

// The ground truth: rgb has w * h * 3 floats, row by row.
struct MenonScene {
    int w, h;
    std::vector<float> rgb;  // interleaved
};

// Soft colour gradients, a disc and a diagonal with hard edges, and bands of
// 2, 3 and 4 pixel stripes in both directions.
MenonScene menonScene(int w, int h) {
    MenonScene s{w, h, std::vector<float>(size_t(w) * h * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float r = 0.2f + 0.5f * x / w, g = 0.3f + 0.4f * y / h, b = 0.6f - 0.3f * (x + y) / (w + h);
            const float dx = x - w * 0.3f, dy = y - h * 0.3f;
            // The shapes are painted in sequence, and each condition overwrites or scales what
            // lies beneath it, so reordering them changes the picture and the scores measured on
            // it.
            if (dx * dx + dy * dy < (w * 0.15f) * (w * 0.15f)) { r = 0.85f; g = 0.2f; b = 0.1f; }
            if (x > y + w / 3) { r *= 0.3f; g *= 0.5f; b = 0.9f; }
            if (y > h * 2 / 3) {
                const int period = 2 * (2 + (x * 3 / w));  // stripes 2, 3 and 4 pixels wide
                // For w = 192 and x = 100, x * 3 / w is 1 and the period is 6; 100 / 3 = 33 is
                // odd, so the column is bright. Dark stripes keep a fifth of the colour beneath.
                if ((x / (period / 2)) % 2) { r = 0.9f; g = 0.9f; b = 0.8f; } else { r *= 0.2f; g *= 0.2f; b *= 0.2f; }
            }
            if (x < w / 5 && y < h * 2 / 3 && ((y / 3) % 2)) { r = 0.1f; g = 0.7f; b = 0.3f; }
            float* p = &s.rgb[(size_t(y) * w + x) * 3];
            p[0] = r; p[1] = g; p[2] = b;
        }
    return s;
}

// Returns the channel measured at a pixel: 0 red, 1 green, 2 blue. rr and rc are the parities of
// red's row and column. With both zero, (0, 0) is red, (1, 1) is blue and (0, 1) is green.
int menonCfaColour(int y, int x, int rr, int rc) {
    if ((y & 1) == rr && (x & 1) == rc) return 0;
    if ((y & 1) != rr && (x & 1) != rc) return 2;
    return 1;
}

// Keeps one of the three channels per pixel; the parities must describe the same pattern that is
// then passed to the demosaic.
std::vector<float> menonMosaic(const MenonScene& s, int rr, int rc) {
    std::vector<float> m(size_t(s.w) * s.h);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) m[size_t(y) * s.w + x] = s.rgb[(size_t(y) * s.w + x) * 3 + menonCfaColour(y, x, rr, rc)];
    return m;
}

// The obvious reference: each missing colour the mean of its nearest sites.
std::vector<float> menonBilinear(const std::vector<float>& m, int w, int h) {
    std::vector<float> out(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int yy = y + dy, xx = x + dx;
                        // Neighbours outside the image are dropped, not mirrored, so n shrinks at
                        // the edges: blue at pixel (0, 0) comes from (1, 1) alone.
                        if (yy < 0 || xx < 0 || yy >= h || xx >= w || menonCfaColour(yy, xx, 0, 0) != c) continue;
                        // Green uses the four direct neighbours; red and blue may also use the
                        // diagonal ones, as red does at a blue site.
                        if (c == 1 && dx != 0 && dy != 0) continue;
                        sum += m[size_t(yy) * w + xx];
                        ++n;
                    }
                if (menonCfaColour(y, x, 0, 0) == c) { sum = m[size_t(y) * w + x]; n = 1; }
                out[(size_t(y) * w + x) * 3 + c] = float(sum / n);
            }
    return out;
}

// Decibels for a peak of 1.0: a mean squared error of 0.0001 gives 40. Pixels within border of an
// edge are left out, and some must remain or the mean is 0 / 0. Identical images give infinity,
// which passes a greater-than check.
double menonPsnr(const std::vector<float>& a, const std::vector<float>& b, int w, int h, int border) {
    double se = 0;
    size_t n = 0;
    for (int y = border; y < h - border; ++y)
        for (int x = border; x < w - border; ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = a[(size_t(y) * w + x) * 3 + c] - b[(size_t(y) * w + x) * 3 + c];
                se += d * d;
                ++n;
            }
    return 10 * std::log10(1.0 / (se / n));
}

}  // namespace

TEST(MenonDemosaic, PatternFromCfa) {
    // cfa holds colour numbers by row and column: 0 red, 1 green, 2 blue. For refused layouts p is
    // a filler that is not compared.
    struct Case {
        uint32_t cfa[2][2];
        bool ok;
        dm::BayerPattern p;
    } cases[] = {
        {{{0, 1}, {1, 2}}, true, dm::RGGB}, {{{2, 1}, {1, 0}}, true, dm::BGGR},
        {{{1, 0}, {2, 1}}, true, dm::GRBG}, {{{1, 2}, {0, 1}}, true, dm::GBRG},
        {{{1, 1}, {0, 2}}, false, dm::RGGB},  // greens on a row
        {{{0, 1}, {2, 1}}, false, dm::RGGB},  // greens on a column
        {{{0, 1}, {1, 1}}, false, dm::RGGB},  // no blue
        {{{0, 3}, {1, 2}}, false, dm::RGGB},  // out of range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cfa[0][0] << c.cfa[0][1] << c.cfa[1][0] << c.cfa[1][1]);
        // Starts from a known value so that a refused layout can be seen to leave the output
        // alone.
        dm::BayerPattern p = dm::BGGR;
        EXPECT_EQ(dm::bayerPatternFromCfa(c.cfa, &p), c.ok);
        EXPECT_EQ(p, c.ok ? c.p : dm::BGGR);  // untouched on refusal
    }
    EXPECT_FALSE(dm::bayerPatternFromCfa(nullptr, nullptr));
}

TEST(MenonDemosaic, SizesAndMissingBuffers) {
    // Sixteen samples suit the 1 x 16, 16 x 1 and 4 x 4 calls alike. The outputs start at -1, a
    // value the 0.5 mosaic does not contain, to show whether a refused call wrote to them.
    std::vector<float> m(16, 0.5f), r(16, -1), g(16, -1), b(16, -1);
    const dm::MenonOptions o;
    // The codes are distinct: 1 for a side shorter than two, 2 for a missing input or output
    // buffer.
    EXPECT_EQ(dm::demosaicMenon2007Planar(m.data(), 1, 16, dm::RGGB, o, r.data(), g.data(), b.data()), 1);
    EXPECT_EQ(r[0], -1.0f);
    EXPECT_EQ(dm::demosaicMenon2007Planar(m.data(), 16, 1, dm::RGGB, o, r.data(), g.data(), b.data()), 1);
    EXPECT_EQ(dm::demosaicMenon2007Planar(m.data(), 4, 4, dm::RGGB, o, r.data(), nullptr, b.data()), 2);
    EXPECT_EQ(dm::demosaicMenon2007Planar(nullptr, 4, 4, dm::RGGB, o, r.data(), g.data(), b.data()), 2);
    EXPECT_EQ(dm::demosaicMenon2007(m.data(), 4, 4, dm::RGGB, o, nullptr), 2);
    // A 2 x 2 mosaic is demosaiced.
    const float tiny[4] = {0.8f, 0.4f, 0.4f, 0.2f};
    float rgb[12];
    ASSERT_EQ(dm::demosaicMenon2007(tiny, 2, 2, dm::RGGB, o, rgb), 0);
    // Interleaved index is pixel * 3 + channel: green of pixel 1 is 4 and blue of pixel 3 is 11.
    EXPECT_FLOAT_EQ(rgb[0], 0.8f);     // red at its own site
    EXPECT_FLOAT_EQ(rgb[4], 0.4f);     // green at its own site
    EXPECT_FLOAT_EQ(rgb[11], 0.2f);    // blue at its own site
    for (float v : rgb) EXPECT_TRUE(std::isfinite(v));
}

// A constant mosaic has no colour differences to interpolate, so any direction, pattern or
// classifier must return the constant. The comparison allows a few units in the last place for
// rounding.
TEST(MenonDemosaic, FlatMosaicGivesThreeEqualPlanesInEveryPattern) {
    const int w = 40, h = 30;
    std::vector<float> m(size_t(w) * h, 0.37f), r(m.size()), g(m.size()), b(m.size());
    for (int p = 0; p < 5; ++p) {  // 4: out of range, read as RGGB
        for (bool sym : {false, true}) {
            SCOPED_TRACE(testing::Message() << "pattern " << p << " symmetric " << sym);
            dm::MenonOptions o;
            o.symmetricClassifier = sym;
            // Smaller than both sides, so the flat result must also hold across tile seams.
            o.tileSize = 16;
            ASSERT_EQ(dm::demosaicMenon2007Planar(m.data(), w, h, dm::BayerPattern(p), o, r.data(), g.data(), b.data()), 0);
            for (size_t i = 0; i < m.size(); ++i) {
                ASSERT_FLOAT_EQ(r[i], 0.37f);
                ASSERT_FLOAT_EQ(g[i], 0.37f);
                ASSERT_FLOAT_EQ(b[i], 0.37f);
            }
        }
    }
    // Equal classifier sums choose the horizontal estimate.
    dm::MenonTrace trace;
    // The two directional estimates are equal on flat data, so the sums tie at each pixel.
    std::vector<float> rgb(m.size() * 3);
    ASSERT_EQ(dm::demosaicMenon2007Whole(m.data(), w, h, dm::RGGB, dm::MenonOptions{}, rgb.data(), &trace), 0);
    ASSERT_EQ(trace.horizontal.size(), m.size());
    for (uint8_t d : trace.horizontal) ASSERT_EQ(d, 1);
}

TEST(MenonDemosaic, ChoosesTheDirectionAlongEdges) {
    // Vertical stripes of 3 pixels: colour differences change along rows, so
    // the vertical estimate wins away from the stripe edges' reach.
    const int w = 48, h = 48;
    MenonScene s{w, h, std::vector<float>(size_t(w) * h * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool on = (x / 3) % 2;
            float* p = &s.rgb[(size_t(y) * w + x) * 3];
            // Down a column nothing changes, so the vertical estimate is exact. At a red site in a
            // bright stripe it is 0.5 * 0.9 + 0.5 * (0.5 + 0.5) - 0.25 * (0.9 + 0.9) = 0.5, the
            // stripe's own green.
            p[0] = on ? 0.9f : 0.1f; p[1] = on ? 0.5f : 0.2f; p[2] = on ? 0.2f : 0.6f;
        }
    const auto m = menonMosaic(s, 0, 0);
    dm::MenonTrace trace;
    std::vector<float> rgb(m.size() * 3);
    ASSERT_EQ(dm::demosaicMenon2007Whole(m.data(), w, h, dm::RGGB, dm::MenonOptions{}, rgb.data(), &trace), 0);
    int vertical = 0, sites = 0;
    for (int y = 4; y < h - 4; ++y)
        for (int x = 4; x < w - 4; ++x)
            if (menonCfaColour(y, x, 0, 0) != 1) {
                // Green sites are left out of the count: their classifier sums are both zero, and
                // the tie marks them horizontal whatever the picture holds.
                ++sites;
                vertical += trace.horizontal[size_t(y) * w + x] == 0;
            }
    // The 40 x 40 interior has 800 red and blue sites, so more than 720 must be vertical.
    EXPECT_GT(vertical, sites * 9 / 10);
    // Along the stripes the green plane is rebuilt exactly in the interior.
    for (int y = 4; y < h - 4; ++y)
        for (int x = 4; x < w - 4; ++x)
            ASSERT_NEAR(rgb[(size_t(y) * w + x) * 3 + 1], s.rgb[(size_t(y) * w + x) * 3 + 1], 1e-5f) << x << "," << y;
}

TEST(MenonDemosaic, BeatsBilinearOnEdgesAndStripes) {
    const int w = 192, h = 192;
    const MenonScene s = menonScene(w, h);
    // The parities are zero because the bilinear reference assumes RGGB.
    const auto m = menonMosaic(s, 0, 0);
    std::vector<float> rgb(m.size() * 3);
    ASSERT_EQ(dm::demosaicMenon2007(m.data(), w, h, dm::RGGB, dm::MenonOptions{}, rgb.data()), 0);
    const double menon = menonPsnr(rgb, s.rgb, w, h, 4);
    const double bilinear = menonPsnr(menonBilinear(m, w, h), s.rgb, w, h, 4);
    // Three decibels mean about half the mean squared error of the bilinear result.
    EXPECT_GE(menon, bilinear + 3.0) << "menon " << menon << " dB, bilinear " << bilinear << " dB";
}

TEST(MenonDemosaic, TilesThreadsAndPatternsAgree) {
    const int w = 203, h = 157;  // odd sizes: partial tiles, tile origins off the pattern
    const MenonScene s = menonScene(w, h);
    struct Case {
        int rr, rc;
        dm::BayerPattern p;
    } cases[] = {{0, 0, dm::RGGB}, {1, 1, dm::BGGR}, {0, 1, dm::GRBG}, {1, 0, dm::GBRG}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        const auto m = menonMosaic(s, c.rr, c.rc);
        auto run = [&](int tile, int threads) {
            std::vector<float> rgb(m.size() * 3);
            dm::MenonOptions o;
            o.tileSize = tile;
            o.threads = threads;
            // EXPECT rather than ASSERT, since a fatal assertion returns without a value and
            // cannot be used in a lambda that returns one.
            EXPECT_EQ(dm::demosaicMenon2007(m.data(), w, h, c.p, o, rgb.data()), 0);
            return rgb;
        };
        const auto t64x1 = run(64, 1);
        // Exact equality: the thread count must not change a single sample, so no tile may depend
        // on another's output or on the order of work.
        EXPECT_EQ(t64x1, run(64, 4));
        EXPECT_EQ(run(63, 3), t64x1);  // odd sizes are raised by one
        // Tile size 0 means no tiling, as the comparison with the Whole form below confirms.
        const auto whole = run(0, 4);
        EXPECT_EQ(run(4096, 4), whole);  // a tile larger than the image: one piece
        std::vector<float> wholeRgb(m.size() * 3);
        ASSERT_EQ(dm::demosaicMenon2007Whole(m.data(), w, h, c.p, dm::MenonOptions{}, wholeRgb.data(), nullptr), 0);
        EXPECT_EQ(wholeRgb, whole);
        // Tiles differ from the whole image only near their seams.
        EXPECT_GT(menonPsnr(t64x1, whole, w, h, 0), 60.0);
        // Planar and interleaved forms agree.
        std::vector<float> r(m.size()), g(m.size()), b(m.size());
        dm::MenonOptions o;
        o.tileSize = 64;
        ASSERT_EQ(dm::demosaicMenon2007Planar(m.data(), w, h, c.p, o, r.data(), g.data(), b.data()), 0);
        for (size_t i = 0; i < m.size(); ++i) {
            ASSERT_EQ(r[i], t64x1[i * 3]);
            ASSERT_EQ(g[i], t64x1[i * 3 + 1]);
            ASSERT_EQ(b[i], t64x1[i * 3 + 2]);
        }
        // Every pattern reconstructs the scene about equally well.
        EXPECT_GT(menonPsnr(whole, s.rgb, w, h, 4), 25.0);
    }
}

TEST(MenonDemosaic, GainsAppliedWhileLoadingEqualAGainedMosaic) {
    const int w = 131, h = 97;  // odd: tiles start on every parity
    const MenonScene s = menonScene(w, h);
    const auto m = menonMosaic(s, 1, 0);
    // Indexed by the parity of the pixel's row and column in the image. The four values differ, so
    // a tile that starts on an odd row or column and counted parity from its own corner would pick
    // other gains and fail. In GBRG the two greens have separate gains, 1.7 and 2.3.
    const float gains[2][2] = {{1.7f, 0.9f}, {1.0f, 2.3f}};
    std::vector<float> gained(m.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) gained[size_t(y) * w + x] = m[size_t(y) * w + x] * gains[y & 1][x & 1];
    dm::MenonOptions o;
    o.tileSize = 32;
    o.threads = 3;
    std::vector<float> r1(m.size()), g1(m.size()), b1(m.size()), r2(m.size()), g2(m.size()), b2(m.size());
    ASSERT_EQ(dm::demosaicMenon2007Planar(gained.data(), w, h, dm::GBRG, o, r1.data(), g1.data(), b1.data()), 0);
    ASSERT_EQ(dm::detail::demosaicMenon2007PlanarGains(m.data(), w, h, dm::GBRG, o, gains, r2.data(), g2.data(), b2.data()), 0);
    // Bitwise agreement needs the gain multiplied into each sample before any filtering; scaling
    // the finished planes would round differently and could not treat the two greens apart.
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(g1, g2);
    EXPECT_EQ(b1, b2);
}
