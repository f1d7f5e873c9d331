// Frame registration on procedural textures: the frame is the same
// continuous texture seen through a known similarity, so the truth is exact.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "merge/stacking.h"

namespace vantorel::stacking {
namespace {

// Smooth lattice noise over three periods: continuous, with corners at every scale.
struct Texture {
    // Three random lattices, filled once from a fixed seed so that each run sees the same texture.
    std::vector<float> grille[3];
    // Lattice spacing in pixels. The finest lattice repeats after 512 * 4 = 2048 pixels, the width
    // of the largest view used here, so a smaller taille would repeat detail inside that view and
    // could give false matches.
    int pas[3] = {23, 9, 4};
    int taille = 512;
    Texture() {
        std::mt19937 gen(7);
        std::uniform_real_distribution<float> d(0.0f, 1.0f);
        for (auto& g : grille) {
            g.resize(std::size_t(taille) * taille);
            for (float& v : g) v = d(gen);
        }
    }
    // Maps 0 to 0 and 1 to 1 with zero slope at both ends, so neighbouring lattice cells join
    // without a crease that could pass for a corner.
    static float lisse(float t) { return t * t * (3 - 2 * t); }
    float operator()(double x, double y) const {
        float s = 0;
        // The weights sum to 1, which keeps the texture within the 0 to 1 range of the lattice
        // values.
        const float poids[3] = {0.5f, 0.3f, 0.2f};
        for (int k = 0; k < 3; ++k) {
            const double gx = x / pas[k] + 200, gy = y / pas[k] + 200;
            // floor rather than a plain cast, because coordinates do go negative: x = -1001 at
            // spacing 4 gives -50.25, so the cell is -51 and the fraction 0.75. A cast would give
            // cell -50 and a negative fraction.
            const int ix = int(std::floor(gx)), iy = int(std::floor(gy));
            const float fx = lisse(float(gx - ix)), fy = lisse(float(gy - iy));
            const auto at = [&](int i, int j) {
                // In C++ the remainder keeps the sign of the dividend, so taille is added before
                // the second remainder: -51 becomes 461.
                return grille[k][std::size_t(((j % taille) + taille) % taille) * taille + ((i % taille) + taille) % taille];
            };
            s += poids[k] * ((1 - fy) * ((1 - fx) * at(ix, iy) + fx * at(ix + 1, iy)) +
                             fy * ((1 - fx) * at(ix, iy + 1) + fx * at(ix + 1, iy + 1)));
        }
        return s;
    }
};

const Texture& texture() {
    // Built on first use and shared, so the reference and the moved view sample the same lattices.
    static const Texture t;
    return t;
}

// The plane of size w × h whose centred point Q shows the texture at S⁻¹(Q).
Plan vueDe(int w, int h, const Similitude& S) {
    Plan p;
    p.largeur = w;
    p.hauteur = h;
    p.valeurs.resize(std::size_t(w) * h);
    // The squared scale. The inverse of the rotation and scale is its transpose divided by this,
    // so S must not have a and b both zero.
    const double d = S.a * S.a + S.b * S.b;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Coordinates are taken from the image centre, (w - 1) / 2, so rotation and scale
            // leave the centre in place. With scale 1.03, no angle and tx = 12, the centred x =
            // 115 becomes 103 and shows the texture at 100.
            const double X = x - (w - 1) * 0.5 - S.tx, Y = y - (h - 1) * 0.5 - S.ty;
            const double px = (S.a * X + S.b * Y) / d, py = (-S.b * X + S.a * Y) / d;
            p.valeurs[std::size_t(y) * w + x] = texture()(px, py);
        }
    return p;
}

Similitude depuis(double echelle, double degres, double tx, double ty) {
    const double t = degres * M_PI / 180.0;
    // The scale is folded into a and b, so it comes back as the length of (a, b): 1.03 at 1.5
    // degrees gives about 1.0296 and 0.0270.
    return {echelle * std::cos(t), echelle * std::sin(t), tx, ty};
}

TEST(StackingAlignement, RecoversScaleAngleAndShiftBitIdenticallyTwice) {
    const Similitude verite = depuis(1.03, 1.5, 12, -7);
    const Plan ref = vueDe(2048, 1365, {});
    // A texture point at P in the reference appears at verite(P) in this view, so the estimate
    // must map reference to frame; the inverse would fail on the signs of the angle and shift.
    const Plan vue = vueDe(2048, 1365, verite);
    const OptionsAlignement o;
    const EstimationSimilitude e1 = estimerSimilitude(ref, vue, o, {}, nullptr);
    const EstimationSimilitude e2 = estimerSimilitude(ref, vue, o, {}, nullptr);
    ASSERT_TRUE(e1.valide);
    EXPECT_GE(e1.appariements, 6);
    // At the side edge, 1024 pixels from the centre, an error of 0.001 in scale or 0.05 degrees
    // moves a point by about one pixel.
    EXPECT_NEAR(e1.similitude.echelle(), 1.03, 0.001);
    EXPECT_NEAR(e1.similitude.angleDegres(), 1.5, 0.05);
    EXPECT_NEAR(e1.similitude.tx, 12, 0.2);
    EXPECT_NEAR(e1.similitude.ty, -7, 0.2);
    // memcmp compares bits, so even a difference in the last digit between the two runs fails.
    EXPECT_EQ(0, std::memcmp(&e1.similitude, &e2.similitude, sizeof(Similitude)));
    EXPECT_EQ(e1.appariements, e2.appariements);
    EXPECT_EQ(0, std::memcmp(&e1.residu, &e2.residu, sizeof(double)));
}

TEST(StackingAlignement, ItselfGivesTheIdentityWithAResidualNearZero) {
    const Plan ref = vueDe(600, 400, {});
    const EstimationSimilitude e = estimerSimilitude(ref, ref, {}, {}, nullptr);
    ASSERT_TRUE(e.valide);
    EXPECT_NEAR(e.similitude.a, 1, 1e-6);
    EXPECT_NEAR(e.similitude.b, 0, 1e-6);
    EXPECT_NEAR(e.similitude.tx, 0, 1e-4);
    EXPECT_NEAR(e.similitude.ty, 0, 1e-4);
    EXPECT_LT(e.residu, 1e-4);
}

// Flat planes give no corner and no solvable step, so the start passes
// through the pyramid untouched; a 16-px frame under a 400-px reference
// skips the two coarsest of the four levels, and the shift must come out
// at its own scale.
TEST(StackingAlignement, SkippedLevelsKeepTheTranslationScale) {
    Plan ref;
    ref.largeur = ref.hauteur = 400;
    ref.valeurs.assign(400 * 400, 0.5f);
    Plan vue;
    vue.largeur = vue.hauteur = 16;
    vue.valeurs.assign(16 * 16, 0.5f);
    const Similitude depart{1.0, 0.0, 3.0, -2.0};
    const EstimationSimilitude e = estimerSimilitude(ref, vue, {}, depart, nullptr);
    // The result is valid with no match at all, so valide alone does not say that matches were
    // found.
    EXPECT_TRUE(e.valide);
    EXPECT_EQ(0, e.appariements);
    EXPECT_EQ(3.0, e.similitude.tx);
    EXPECT_EQ(-2.0, e.similitude.ty);
}

TEST(StackingAlignement, APlaneFifteenWideKeepsTheStartUnchanged) {
    // Fifteen is one below the 16-pixel side accepted in the previous test; the height of 40 does
    // not make up for the narrow width.
    const Plan petit = vueDe(15, 40, {});
    const Similitude depart{1.01, 0.02, 3, 4};
    const EstimationSimilitude e = estimerSimilitude(petit, petit, {}, depart, nullptr);
    EXPECT_FALSE(e.valide);
    EXPECT_EQ(0, e.appariements);
    EXPECT_EQ(0, std::memcmp(&e.similitude, &depart, sizeof(Similitude)));
}

TEST(StackingAlignement, ARaisedTokenReturnsTheStart) {
    const Plan ref = vueDe(300, 200, {});
    CancelToken arret(true);
    const Similitude depart{1, 0, 2, 1};
    const EstimationSimilitude e = estimerSimilitude(ref, ref, {}, depart, &arret);
    EXPECT_FALSE(e.valide);
    // An interrupted estimate hands back the start bit for bit, not a half-refined similarity, so
    // a caller can keep using the value it passed in.
    EXPECT_EQ(0, std::memcmp(&e.similitude, &depart, sizeof(Similitude)));
}

merge::MergeImage imageAleatoire(int w, int h, unsigned graine) {
    merge::MergeImage m;
    m.width = w;
    m.height = h;
    m.pixels.resize(std::size_t(w) * h * 3);
    std::mt19937 gen(graine);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    for (float& v : m.pixels) v = d(gen);
    return m;
}

TEST(StackingAlignement, WarpWithTheIdentityIsExactWithAFullMask) {
    const merge::MergeImage src = imageAleatoire(37, 23, 3);
    std::vector<uint8_t> masque;
    const merge::MergeImage out = recaler(src, {}, 37, 23, &masque);
    // Exact equality on floats: under the identity each output pixel lands on a source pixel, so
    // interpolation must take nothing from the neighbours.
    EXPECT_EQ(src.pixels, out.pixels);
    ASSERT_EQ(masque.size(), std::size_t(37 * 23));
    for (uint8_t m : masque) ASSERT_EQ(1, m);
}

TEST(StackingAlignement, HalfWidthShiftMasksTheUncoveredHalfAndRepeatsTheEdge) {
    const merge::MergeImage src = imageAleatoire(40, 10, 4);
    std::vector<uint8_t> masque;
    const merge::MergeImage out = recaler(src, {1, 0, 20, 0}, 40, 10, &masque);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x) {
            // The similarity maps output to source: output x reads source x + 20, so x = 19 reads
            // the last column, 39, and x = 20 is the first one outside.
            const bool dedans = x + 20 <= 39;
            ASSERT_EQ(dedans ? 1 : 0, masque[std::size_t(y) * 40 + x]) << x << "," << y;
            if (dedans) continue;
            // Outside the source, the pixel repeats column 39 of its own row; the mask, not the
            // value, tells it is uncovered.
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(src.pixels[(std::size_t(y) * 40 + 39) * 3 + c], out.pixels[(std::size_t(y) * 40 + x) * 3 + c]);
        }
}

TEST(StackingAlignement, WarpedValuesStayWithinTheirFourNeighboursNextToABrightPoint) {
    merge::MergeImage src;
    src.width = 20;
    src.height = 20;
    src.pixels.assign(20 * 20 * 3, 0.1f);
    // A single point fifty times brighter than its surroundings makes an interpolation with
    // negative weights overshoot, which would show as a dark or bright ring.
    for (int c = 0; c < 3; ++c) src.pixels[(10 * 20 + 10) * 3 + c] = 5.0f;
    const Similitude s = depuis(1.1, 7, 0.37, -0.21);
    const merge::MergeImage out = recaler(src, s, 20, 20, nullptr);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            double u, v;
            // Repeats the mapping of the warp: centre on (20 - 1) / 2 = 9.5, apply, move back and
            // clamp to the edge. After the clamp the values are not negative, so the casts below
            // round down.
            s.appliquer(x - 9.5, y - 9.5, &u, &v);
            u = std::clamp(u + 9.5, 0.0, 19.0);
            v = std::clamp(v + 9.5, 0.0, 19.0);
            const int x0 = int(u), y0 = int(v);
            float lo = 1e9f, hi = -1e9f;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const float p = src.pixels[(std::size_t(std::min(y0 + dy, 19)) * 20 + std::min(x0 + dx, 19)) * 3];
                    lo = std::min(lo, p);
                    hi = std::max(hi, p);
                }
            const float o = out.pixels[(std::size_t(y) * 20 + x) * 3];
            ASSERT_GE(o, lo);
            ASSERT_LE(o, hi);
        }
}

TEST(StackingAlignement, InvalidFrameOrSizeGivesZeros) {
    merge::MergeImage faux;
    faux.width = 4;
    faux.height = 4;
    // A 4 × 4 image needs 48 values and has 5, so its size fields cannot be relied on for reading.
    // The output keeps the requested size, filled with zeros and masked out.
    faux.pixels.assign(5, 1.0f);
    std::vector<uint8_t> masque;
    const merge::MergeImage out = recaler(faux, {}, 6, 5, &masque);
    EXPECT_EQ(6, out.width);
    for (float v : out.pixels) ASSERT_EQ(0.0f, v);
    for (uint8_t m : masque) ASSERT_EQ(0, m);
    EXPECT_TRUE(recaler(imageAleatoire(4, 4, 1), {}, 0, 5, &masque).pixels.empty());
}

TEST(StackingAlignement, ReducedLuminanceReadsOnlyFullBlocks) {
    merge::MergeImage m = imageAleatoire(10, 7, 9);
    const Plan p = luminanceReduite(m, 3);
    // 10 × 7 at factor 3 leaves three blocks by two; column 9 and row 6 belong to no full block
    // and are dropped.
    ASSERT_EQ(3, p.largeur);
    ASSERT_EQ(2, p.hauteur);
    const Plan l = luminance(m);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            double s = 0;
            for (int dy = 0; dy < 3; ++dy)
                for (int dx = 0; dx < 3; ++dx) s += l.valeurs[std::size_t(3 * y + dy) * 10 + 3 * x + dx];
            EXPECT_NEAR(s / 9, p.valeurs[std::size_t(y) * 3 + x], 1e-6);
        }
    int f = 0;
    const Plan a = imageAnalyse(m, 4, &f);
    // Factor 3 brings the width of 10 down to 3, within the 4 asked for, where factor 2 would
    // leave 5.
    EXPECT_EQ(3, f);
    EXPECT_EQ(p.valeurs, a.valeurs);
    // Exact equality: both routes to the reduced plane must give the same bits, so a change to the
    // arithmetic of one has to be made in the other.
    EXPECT_EQ(p.valeurs, reduireBoite(l, 3).valeurs);
}

}  // namespace
}  // namespace vantorel::stacking
