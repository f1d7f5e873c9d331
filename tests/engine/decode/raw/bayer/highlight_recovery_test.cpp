#include "engine/decode/raw/bayer/highlight_recovery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ops = vantorel::engine::ops;

namespace {

struct HlPlanes {
    int w, h;
    std::vector<float> r, g, b;
    HlPlanes(int w_, int h_) : w(w_), h(h_), r(size_t(w_) * h_), g(r.size()), b(r.size()) {}
    ops::RgbView view() { return ops::planarView(r.data(), g.data(), b.data(), w, h, 0); }
    void set(int x, int y, float R, float G, float B) {
        r[size_t(y) * w + x] = R;
        g[size_t(y) * w + x] = G;
        b[size_t(y) * w + x] = B;
    }
    bool operator==(const HlPlanes& o) const { return r == o.r && g == o.g && b == o.b; }
};

ops::HighlightRecoveryOptions hlBayerOptions(float cr = 1, float cg = 1, float cb = 1) {
    ops::HighlightRecoveryOptions o;
    o.clip[0] = cr;
    o.clip[1] = cg;
    o.clip[2] = cb;
    return o;  // the defaults are the Bayer road's values
}

// Skin-like gradient (G = t, R = 0.6 t, B = 0.4 t) with a disc where the
// true green 1.5 was clipped to 1, and a blue-sky band with a fully clipped
// white cloud.
HlPlanes hlScene() {
    HlPlanes p(96, 96);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const float t = 0.1f + 0.8f * float(x + y) / float(p.w + p.h);
            p.set(x, y, 0.6f * t, t, 0.4f * t);
            const float dx = x - 24.0f, dy = y - 24.0f;
            if (dx * dx + dy * dy < 36) p.set(x, y, 0.9f, 1.0f, 0.6f);
            if (y >= 60) {
                p.set(x, y, 0.2f, 0.4f, 0.8f);
                if (x >= 40 && x < 56 && y >= 70 && y < 86) p.set(x, y, 1.0f, 1.0f, 1.0f);
            }
        }
    return p;
}

}  // namespace

TEST(HighlightRecovery, InvalidInputLeavesTheImageAlone) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int width;
        bool nullGreen;
        float clipG;
    } cases[] = {{"zero width", 0, false, 1}, {"null channel", 8, true, 1}, {"clip 0", 8, false, 0},
                 {"clip NaN", 8, false, nan}, {"clip negative", 8, false, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HlPlanes p(8, 8);
        for (int i = 0; i < 64; ++i) p.set(i % 8, i / 8, 2.0f, 2.0f, 0.1f);
        const HlPlanes before = p;
        ops::RgbView v = p.view();
        v.width = c.width;
        if (c.nullGreen) v.g = nullptr;
        const auto r = ops::recoverHighlights(v, hlBayerOptions(1, c.clipG, 1));
        EXPECT_EQ(r.status, 2);
        EXPECT_FALSE(r.changed);
        EXPECT_EQ(r.flagged, 0);
        EXPECT_TRUE(p == before);
    }
}

TEST(HighlightRecovery, NothingToRebuild) {
    HlPlanes p(16, 16);
    for (int i = 0; i < 256; ++i) p.set(i % 16, i / 16, 0.99f, 0.5f, 0.2f);  // just under 0.995 x clip
    const HlPlanes before = p;
    auto r = ops::recoverHighlights(p.view(), hlBayerOptions());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.flagged + r.partial + r.full + r.channels, 0);
    EXPECT_TRUE(p == before);
    // Reaching the detection level yet no channel at the mask level cannot
    // happen with mask <= detect; with a mask above it, still nothing flagged.
    auto o = hlBayerOptions();
    o.maskFraction = 1.5f;
    for (int i = 0; i < 256; ++i) p.set(i % 16, i / 16, 1.2f, 0.5f, 0.2f);
    r = ops::recoverHighlights(p.view(), o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.flagged, 0);
}

TEST(HighlightRecovery, WithoutLearningPixelsSlopesAreOne) {
    // Every pixel has green clipped: nothing to learn from, so green becomes
    // the mean of red and blue when that is higher, capped at 4 x clip.
    HlPlanes p(8, 8);
    for (int i = 0; i < 64; ++i) p.set(i % 8, i / 8, 0.5f, 1.0f, 0.3f);
    p.set(2, 2, 3.0f, 1.0f, 2.0f);
    p.set(5, 5, 3.9f, 1.0f, 3.9f);
    const auto r = ops::recoverHighlights(p.view(), hlBayerOptions(4, 1, 4));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.partial, 64);
    EXPECT_EQ(r.full, 0);
    EXPECT_EQ(r.channels, 2);
    EXPECT_FLOAT_EQ(p.g[2 * 8 + 2], 2.5f);
    EXPECT_FLOAT_EQ(p.g[5 * 8 + 5], 3.9f);
    EXPECT_FLOAT_EQ(p.g[0], 1.0f);  // mean 0.4 is lower: left alone
    EXPECT_FLOAT_EQ(p.r[2 * 8 + 2], 3.0f);
}

TEST(HighlightRecovery, ClippedGreenAndCloudFromTheirSurroundings) {
    HlPlanes p = hlScene();
    const HlPlanes before = p;
    const auto r = ops::recoverHighlights(p.view(), hlBayerOptions());
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.full, 16 * 16);
    EXPECT_GT(r.partial, 0);
    EXPECT_EQ(r.flagged, r.full + r.partial);
    EXPECT_EQ(r.channels, 7);
    // The clipped green of the disc follows the learned skin relation
    // (G = R / 0.6 = B / 0.4 = 1.5), never above 4 x clip.
    const float g = p.g[24 * 96 + 24];
    EXPECT_NEAR(g, 1.5f, 0.08f);
    EXPECT_LE(g, 4.0f);
    EXPECT_FLOAT_EQ(p.r[24 * 96 + 24], 0.9f);
    // The cloud takes the blue sky's shares (1 : 2 : 4), scaled so that every
    // channel reaches its clip level.
    const size_t c = 78 * 96 + 48;
    EXPECT_NEAR(p.r[c], 1.0f, 1e-4f);
    EXPECT_NEAR(p.g[c], 2.0f, 1e-3f);
    EXPECT_NEAR(p.b[c], 4.0f, 1e-3f);
    // Values are only raised.
    for (size_t i = 0; i < p.r.size(); ++i) {
        ASSERT_GE(p.r[i], before.r[i]);
        ASSERT_GE(p.g[i], before.g[i]);
        ASSERT_GE(p.b[i], before.b[i]);
    }
    // Without the fill the cloud stays as it was.
    HlPlanes q = hlScene();
    auto o = hlBayerOptions();
    o.fillFullyClipped = false;
    ops::recoverHighlights(q.view(), o);
    EXPECT_EQ(q.r[c], 1.0f);
    EXPECT_EQ(q.g[c], 1.0f);
    EXPECT_EQ(q.b[c], 1.0f);
}

TEST(HighlightRecovery, ThreadCountAndLayoutDoNotChangeTheResult) {
    HlPlanes ref = hlScene();
    auto o = hlBayerOptions();
    o.threads = 1;
    const auto r1 = ops::recoverHighlights(ref.view(), o);
    for (int threads : {2, 3, 8, 0}) {
        SCOPED_TRACE(threads);
        HlPlanes p = hlScene();
        o.threads = threads;
        const auto r = ops::recoverHighlights(p.view(), o);
        EXPECT_TRUE(p == ref);
        EXPECT_EQ(r.changed, r1.changed);  // gathered from every worker after the join
        EXPECT_EQ(r.partial, r1.partial);
    }
    // The interleaved view of the same pixels gives the same values.
    HlPlanes src = hlScene();
    vantorel::engine::ImageF32 img(src.w, src.h);
    for (size_t i = 0; i < src.r.size(); ++i) {
        img.data[i * 3] = src.r[i];
        img.data[i * 3 + 1] = src.g[i];
        img.data[i * 3 + 2] = src.b[i];
    }
    o.threads = 4;
    EXPECT_EQ(ops::recoverHighlights(ops::interleavedView(img), o).status, 0);
    for (size_t i = 0; i < src.r.size(); ++i) {
        ASSERT_EQ(img.data[i * 3], ref.r[i]);
        ASSERT_EQ(img.data[i * 3 + 1], ref.g[i]);
        ASSERT_EQ(img.data[i * 3 + 2], ref.b[i]);
    }
    vantorel::engine::ImageF32 vide;
    EXPECT_EQ(ops::recoverHighlights(ops::interleavedView(vide), o).status, 2);
}
