// Sharpness maps and fusion on generated frames: a noise texture, sharp or
// box-blurred by halves, so each half's truth is known.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "merge/stacking.h"

namespace vantorel::stacking {
namespace {

// Each sample is drawn on its own, so there is fine detail everywhere and a blurred area is less
// sharp wherever it lies.
merge::MergeImage bruit(int w, int h, unsigned graine) {
    merge::MergeImage m;
    m.width = w;
    m.height = h;
    m.pixels.resize(std::size_t(w) * h * 3);
    std::mt19937 gen(graine);
    std::uniform_real_distribution<float> d(0.05f, 0.95f);
    for (float& v : m.pixels) v = d(gen);
    return m;
}

// 7 × 7 box mean of the columns [x0, x1), the rest copied.
// Edges clamped; the seven rows summed per column first, then seven columns.
merge::MergeImage flouter(const merge::MergeImage& s, int x0, int x1) {
    // Starts as a full copy, so columns outside [x0, x1) stay bit-identical. The sums below read
    // s, not o, or rows already blurred would feed into the next ones.
    merge::MergeImage o = s;
    const int w = s.width, h = s.height;
    if (x0 >= x1) return o;
    // The horizontal window reaches 3 columns past each side, so their sums are needed too: for
    // [600, 1200) in a width of 1200, columns 597 to 1199.
    const int c0 = std::max(0, x0 - 3), c1 = std::min(w, x1 + 3);
    // Holds the vertical sums of one output row and is overwritten for the next; entries outside
    // [c0, c1) are not filled and must not be read.
    std::vector<float> colonnes(std::size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int sx = c0; sx < c1; ++sx)
            for (int c = 0; c < 3; ++c) {
                float t = 0;
                for (int dy = -3; dy <= 3; ++dy)
                    t += s.pixels[(std::size_t(std::clamp(y + dy, 0, h - 1)) * w + sx) * 3 + c];
                colonnes[std::size_t(sx) * 3 + c] = t;
            }
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c) {
                float t = 0;
                for (int dx = -3; dx <= 3; ++dx) t += colonnes[std::size_t(std::clamp(x + dx, 0, w - 1)) * 3 + c];
                // Clamping repeats edge samples instead of dropping them, so there are 49 terms at
                // the border too: at x = 0, column 0 counts four times.
                o.pixels[(std::size_t(y) * w + x) * 3 + c] = t / 49.0f;
            }
    }
    return o;
}

TEST(StackingFusion, OppositeHalvesKeepTheSharpDetailWithinTheSourceRange) {
    const merge::MergeImage net = bruit(1200, 800, 1);
    const merge::MergeImage gauche = flouter(net, 600, 1200);  // sharp on the left
    const merge::MergeImage droite = flouter(net, 0, 600);     // sharp on the right
    Accumulateur acc;
    // The first frame becomes the running image and its sharpness the score to beat; ajouter then
    // merges one frame at a time into both.
    acc.initialiser(gauche, OptionsFusion{});
    int bandes = 0;
    ASSERT_TRUE(acc.ajouter(droite, nullptr, nullptr, [&](int, int total) { bandes = total; }));
    // 800 rows in bands of 512 make two bands, so the result also crosses a band seam.
    EXPECT_EQ(2, bandes);
    // The regions stop 40 pixels short of the change at column 600, which leaves the transition
    // between the two frames out of the measure.
    const double detailGauche = netteteRegion(net, 0, 0, 560, 800);
    const double detailDroite = netteteRegion(net, 640, 0, 1200, 800);
    EXPECT_GE(netteteRegion(acc.image, 0, 0, 560, 800), 0.95 * detailGauche);
    EXPECT_GE(netteteRegion(acc.image, 640, 0, 1200, 800), 0.95 * detailDroite);
    // Blending over several levels can overshoot near strong edges, so each sample is held between
    // the two source values at the same place.
    for (std::size_t i = 0; i < acc.image.pixels.size(); ++i) {
        const float a = gauche.pixels[i], b = droite.pixels[i];
        ASSERT_GE(acc.image.pixels[i], std::min(a, b));
        ASSERT_LE(acc.image.pixels[i], std::max(a, b));
    }
}

TEST(StackingFusion, AFrameEqualToTheReferenceChangesNothing) {
    // The reference has both sharp and blurred columns, so the tie is tested in each.
    const merge::MergeImage ref = flouter(bruit(300, 200, 2), 100, 200);
    Accumulateur acc;
    acc.initialiser(ref, OptionsFusion{});
    // Copied before ajouter, which updates the sharpness in place.
    const std::vector<float> nettete = acc.nettete.valeurs;
    ASSERT_TRUE(acc.ajouter(ref, nullptr, nullptr, {}));
    EXPECT_EQ(ref.pixels, acc.image.pixels);
    EXPECT_EQ(nettete, acc.nettete.valeurs);
}

TEST(StackingFusion, AFrameSharperEverywhereReplacesTheImage) {
    const merge::MergeImage net = bruit(256, 160, 3);
    const merge::MergeImage flou = flouter(net, 0, 256);
    Accumulateur acc;
    acc.initialiser(flou, OptionsFusion{});
    ASSERT_TRUE(acc.ajouter(net, nullptr, nullptr, {}));
    // The tolerance leaves room for float rounding in the blend. Border pixels are included, so
    // the new frame must win right up to the edge.
    for (std::size_t i = 0; i < net.pixels.size(); ++i) ASSERT_NEAR(net.pixels[i], acc.image.pixels[i], 1e-4f);
}

TEST(StackingFusion, MaskedPixelsKeepTheirValuesAndSharpness) {
    // The running image is blurred throughout, so without the mask the sharper frame would also
    // replace the first 60 columns.
    const merge::MergeImage flou = flouter(bruit(200, 120, 4), 0, 200);
    const merge::MergeImage net = bruit(200, 120, 5);
    Accumulateur acc;
    acc.initialiser(flou, OptionsFusion{});
    const std::vector<float> nettete = acc.nettete.valeurs;
    std::vector<uint8_t> masque(200 * 120, 1);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 60; ++x) masque[std::size_t(y) * 200 + x] = 0;
    ASSERT_TRUE(acc.ajouter(net, &masque, nullptr, {}));
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 60; ++x) {
            const std::size_t k = std::size_t(y) * 200 + x;
            // Sharpness has to stay along with the pixels: if a masked pixel raised the score,
            // later frames would be compared with detail the image does not hold.
            ASSERT_EQ(nettete[k], acc.nettete.valeurs[k]);
            for (int c = 0; c < 3; ++c) ASSERT_EQ(flou.pixels[3 * k + c], acc.image.pixels[3 * k + c]);
        }
}

TEST(StackingFusion, AWrongFrameOrARaisedTokenChangesNothing) {
    const merge::MergeImage ref = bruit(64, 48, 6);
    Accumulateur acc;
    acc.initialiser(ref, OptionsFusion{});
    merge::MergeImage autre = bruit(63, 48, 7);
    EXPECT_FALSE(acc.ajouter(autre, nullptr, nullptr, {}));
    merge::MergeImage court = bruit(64, 48, 7);
    // The size fields match but one of the 9216 samples is missing, so checking width and height
    // alone would let the frame through and read past its end.
    court.pixels.pop_back();
    EXPECT_FALSE(acc.ajouter(court, nullptr, nullptr, {}));
    CancelToken arret(true);
    EXPECT_FALSE(acc.ajouter(bruit(64, 48, 8), nullptr, &arret, {}));
    EXPECT_EQ(ref.pixels, acc.image.pixels);
}

TEST(StackingFusion, ATokenRaisedDuringTheBandsStopsTheFrame) {
    const merge::MergeImage ref = bruit(100, 1200, 9);
    Accumulateur acc;
    OptionsFusion o;
    o.hauteurBande = 200;
    acc.initialiser(ref, o);
    CancelToken arret;
    int vues = 0;
    // The token is raised from the progress call of the first band. One call in total shows that
    // it is looked at between bands, not just on entry.
    EXPECT_FALSE(acc.ajouter(flouter(ref, 0, 100), nullptr, &arret, [&](int, int) {
        ++vues;
        arret.cancel();
    }));
    EXPECT_EQ(1, vues);
}

TEST(StackingFusion, BandGeometry) {
    struct Cas {
        int w, h, niveaux, rayon, n, u, v, bandes;
    };
    // A band count is the height divided by the band height, rounded up: 4000 / 512 gives 8. The
    // requested level count is an upper limit: 80 × 50 gets three of five and 7 × 7 gets one. The
    // margin follows the levels, from 16 at one to 40 at three and 160 at five.
    const Cas cas[] = {
        {6000, 4000, 5, 10, 5, 160, 512, 8},
        {600, 400, 5, 2, 5, 160, 512, 1},
        {80, 50, 5, 2, 3, 40, 512, 1},
        {7, 7, 5, 2, 1, 16, 512, 1},
        {9, 7, 2, 2, 1, 16, 512, 1},
        {100, 100, 1, 2, 1, 16, 512, 1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        OptionsFusion o;
        o.niveaux = c.niveaux;
        EXPECT_EQ(c.rayon, rayonAutomatique(c.w, c.h, o));
        const GeometrieBandes g = geometrieBandes(c.w, c.h, o, c.rayon);
        EXPECT_EQ(c.n, g.niveaux);
        EXPECT_EQ(c.u, g.marge);
        EXPECT_EQ(c.v, g.hauteur);
        EXPECT_EQ(c.bandes, g.bandes);
    }
    // These cases fit the short side divided by 400, rounded down, with at least 2: 1199 gives 2,
    // 1200 gives 3 and 4000 gives 10. The long side of 2000 has no effect.
    EXPECT_EQ(2, rayonAutomatique(1199, 2000, OptionsFusion{}));
    EXPECT_EQ(3, rayonAutomatique(1200, 2000, OptionsFusion{}));
}

TEST(StackingFusion, ASevenPixelFrameFusesAtOneLevel) {
    const merge::MergeImage net = bruit(7, 7, 10);
    const merge::MergeImage flou = flouter(net, 0, 7);
    Accumulateur acc;
    acc.initialiser(flou, OptionsFusion{});
    EXPECT_TRUE(acc.ajouter(net, nullptr, nullptr, {}));
}

TEST(StackingFusion, SharpnessMapMaskAndScales) {
    Plan p;
    p.largeur = 30;
    p.hauteur = 20;
    p.valeurs.resize(600);
    std::mt19937 gen(11);
    for (float& v : p.valeurs) v = std::uniform_real_distribution<float>(0, 1)(gen);
    const std::vector<uint8_t> zeros(600, 0);
    // A masked pixel gets -1, which keeps it apart from a covered pixel without detail. The loop
    // is valid on a temporary because binding to its member keeps the whole plane alive until the
    // end.
    for (float v : carteNettete(p, 3, &zeros).valeurs) ASSERT_EQ(-1.0f, v);
    // Radius 0 acts as radius 1, and the next check shows that a larger radius does change the
    // map.
    EXPECT_EQ(carteNettete(p, 1, nullptr).valeurs, carteNettete(p, 0, nullptr).valeurs);
    EXPECT_NE(carteNettete(p, 1, nullptr).valeurs, carteNettete(p, 3, nullptr).valeurs);
}

TEST(StackingFusion, RegionSharpnessInsideTheBorderIsZero) {
    const merge::MergeImage m = bruit(20, 20, 12);
    // Sharpness needs neighbours on each side, so a region made only of column 0 or column 19 has
    // no pixel to measure and must give 0 rather than a division by zero.
    EXPECT_EQ(0.0, netteteRegion(m, 0, 0, 1, 20));
    EXPECT_EQ(0.0, netteteRegion(m, 19, 0, 20, 20));
    EXPECT_GT(netteteRegion(m, 0, 0, 20, 20), 0.0);
}

TEST(StackingFusion, GuidedFilterKeepsAConstantInput) {
    Plan guide;
    guide.largeur = 40;
    guide.hauteur = 30;
    guide.valeurs.resize(1200);
    std::mt19937 gen(13);
    for (float& v : guide.valeurs) v = std::uniform_real_distribution<float>(0, 1)(gen);
    Plan un = guide;
    std::fill(un.valeurs.begin(), un.valeurs.end(), 1.0f);
    // With a constant input the covariance with the guide is zero, so the slope is 0 and the
    // offset 1 whatever the guide holds. A window divided by its full size where the border clips
    // it would fall below 1 there.
    for (float v : filtreGuide(guide, un, 3, 0.001f).valeurs) ASSERT_NEAR(1.0f, v, 1e-5f);
}

// Mean of the (2r + 1)² window clipped to the plane, summed directly in double.
std::vector<double> moyenneDirecte(const std::vector<double>& v, int w, int h, int r) {
    // Averaging rows and then columns equals the mean over the square, because a clipped window is
    // still a rectangle.
    std::vector<double> rows(v.size()), o(v.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            const int a = std::max(0, x - r), b = std::min(w - 1, x + r);
            for (int k = a; k <= b; ++k) s += v[std::size_t(y) * w + k];
            // Divides by the samples really summed: at x = 0 with r = 3 the window is 0 to 3, four
            // samples rather than seven.
            rows[std::size_t(y) * w + x] = s / (b - a + 1);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            const int a = std::max(0, y - r), b = std::min(h - 1, y + r);
            for (int k = a; k <= b; ++k) s += rows[std::size_t(k) * w + x];
            o[std::size_t(y) * w + x] = s / (b - a + 1);
        }
    return o;
}

TEST(StackingFusion, GuidedFilterMatchesADirectDoubleSum) {
    // Rows longer than several running-sum segments, one cut short; radii
    // below and above a segment's margin.
    struct Cas {
        int w, h, r;
    };
    for (const Cas c : {Cas{1300, 90, 10}, Cas{600, 70, 3}, Cas{37, 25, 12}}) {
        Plan guide, entree;
        guide.largeur = entree.largeur = c.w;
        guide.hauteur = entree.hauteur = c.h;
        std::mt19937 gen(unsigned(c.w));
        std::uniform_real_distribution<float> d(0, 1);
        for (int i = 0; i < c.w * c.h; ++i) {
            guide.valeurs.push_back(d(gen));
            // The input is a hard 0 or 1, so windows mix both values and the slopes are not
            // trivially zero.
            entree.valeurs.push_back(d(gen) < 0.5f ? 0.0f : 1.0f);
        }
        const double eps = 0.001;
        const auto plan = [](const Plan& p) { return std::vector<double>(p.valeurs.begin(), p.valeurs.end()); };
        std::vector<double> I = plan(guide), P = plan(entree), IP(I.size()), II(I.size());
        // Products are formed per pixel before averaging; the covariance and variance below are
        // the mean of products minus the product of means.
        for (std::size_t k = 0; k < I.size(); ++k) IP[k] = I[k] * P[k], II[k] = I[k] * I[k];
        const auto mI = moyenneDirecte(I, c.w, c.h, c.r), mP = moyenneDirecte(P, c.w, c.h, c.r),
                   mIP = moyenneDirecte(IP, c.w, c.h, c.r), mII = moyenneDirecte(II, c.w, c.h, c.r);
        std::vector<double> A(I.size()), B(I.size());
        for (std::size_t k = 0; k < I.size(); ++k) {
            // Slope of the local linear fit of input on guide. eps keeps the divisor above zero
            // where the guide is flat and pulls weak slopes towards 0.
            A[k] = (mIP[k] - mI[k] * mP[k]) / (eps + mII[k] - mI[k] * mI[k]);
            B[k] = mP[k] - A[k] * mI[k];
        }
        // Each pixel lies in many windows, each with its own fit, so the coefficients are averaged
        // again before being applied to the guide.
        const auto mA = moyenneDirecte(A, c.w, c.h, c.r), mB = moyenneDirecte(B, c.w, c.h, c.r);
        const Plan o = filtreGuide(guide, entree, c.r, float(eps));
        double ecart = 0;
        for (std::size_t k = 0; k < I.size(); ++k) ecart = std::max(ecart, std::abs(o.valeurs[k] - (mA[k] * I[k] + mB[k])));
        // The bound covers the float arithmetic of the filter against double sums. Error that
        // builds up along a running sum would show first in the 1300-wide case.
        EXPECT_LT(ecart, 2e-5) << c.w << "x" << c.h << " r " << c.r;
    }
}

}  // namespace
}  // namespace vantorel::stacking
