// Panorama joins and stitching. Fixtures: three 500-pixel-wide crops, 40 %
// overlapping, of one real photo (a Canon PowerShot S40 RAW of a printed card, decoded at half
// size), whose union is the stitching truth; synthetic correspondences
// through a known homography for the estimator.

#include "merge/features.h"
#include "merge/panorama.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

namespace vantorel::merge {
namespace pano_essai {

// Decoded once for all tests. After a failed decode the image is empty and the failure is recorded
// during the first call.
const MergeImage& photo() {
    static const MergeImage image = [] {
        std::string error;
        std::optional<DecodedExposure> d = decodeSource(
            std::string(ARL_TESTDATA_DIR) + "/raw/Canon_PowerShot_S40_CRW_0113.CRW", true, &error);
        EXPECT_TRUE(d.has_value()) << error;
        return d ? d->image : MergeImage{};
    }();
    return image;
}

// Copies a rectangle row by row, with x counting samples and not pixels. Nothing is checked
// against the source, so x0 + w and y0 + h must stay within it. With x0 = 300, each row starts 900
// samples into the source row.
MergeImage crop(const MergeImage& m, int x0, int y0, int w, int h) {
    MergeImage c;
    c.width = w;
    c.height = h;
    c.pixels.resize(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x)
            c.pixels[(std::size_t(y) * w) * 3 + x] = m.pixels[(std::size_t(y + y0) * m.width + x0) * 3 + x];
    return c;
}

// Crops begin at columns 0, 300 and 600, so neighbours share 200 of their 500 columns and the
// union is 1100 wide.
constexpr int kLargeur = 500, kPas = 300;

// Needs a photo at least 1100 pixels wide, since the last crop ends at column 1099.
std::vector<MergeImage> crops() {
    const MergeImage& p = photo();
    const int h = p.height;
    return {crop(p, 0, 0, kLargeur, h), crop(p, kPas, 0, kLargeur, h), crop(p, 2 * kPas, 0, kLargeur, h)};
}

TEST(PanoStitch, ThreeCropsGiveTheirUnion) {
    // Has to come before crops(), which would read past the rows of a narrower photo.
    ASSERT_GE(photo().width, 2 * kPas + kLargeur);
    std::vector<std::string> etapes;
    const PanoResult r = mergePanorama(crops(), {}, [&](const std::string& s, int32_t, int32_t) {
        // A stage may report several times, so consecutive repeats are folded and only the order
        // of stages is compared.
        if (etapes.empty() || etapes.back() != s) etapes.push_back(s);
    }, nullptr);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(etapes, (std::vector<std::string>{"Detection des points", "Estimation des raccords",
                                                "Projection sur le canevas", "Fusion multi-bande",
                                                "Panorama termine"}));
    // One count for each pair of neighbours, so three images give two. Four matches are the fewest
    // that determine a homography.
    ASSERT_EQ(r.seamInliers.size(), 2u);
    for (int n : r.seamInliers) EXPECT_GE(n, 4);
    const int largeur = 2 * kPas + kLargeur, hauteur = photo().height;
    EXPECT_NEAR(r.image.width, largeur, 0.01 * largeur);
    EXPECT_NEAR(r.image.height, hauteur, 0.01 * hauteur);
    // The crop keeps a covered rectangle a pixel or two inside the union:
    // compared where it lies best, 16 px inside the border (the coarse
    // pyramid levels fade there, where the canvas stops).
    const MergeImage& p = photo();
    double meilleur = 1e30;
    // The trimmed result does not say where its corner lies in the photo, so all 16 offsets from 0
    // to 3 pixels are tried and the best one is kept.
    for (int oy = 0; oy <= 3; ++oy)
        for (int ox = 0; ox <= 3; ++ox) {
            double ecart = 0, total = 0;
            // The common size shrinks with the offset, so neither image is read beyond its edge.
            const int w = std::min(r.image.width, largeur - ox), h = std::min(r.image.height, hauteur - oy);
            // The inner bounds count samples: 48 is 16 pixels of three channels, the same margin
            // as for the rows.
            for (int y = 16; y < h - 16; ++y)
                for (int x = 48; x < (w - 16) * 3; ++x) {
                    const float v = p.pixels[(std::size_t(y + oy) * p.width + ox) * 3 + x];
                    ecart += std::fabs(r.image.pixels[std::size_t(y) * r.image.width * 3 + x] - v);
                    total += v;
                }
            // Summed difference over summed truth, a relative error in which dark samples weigh
            // little.
            meilleur = std::min(meilleur, ecart / total);
        }
    EXPECT_LT(meilleur, 0.01);
    EXPECT_LT(r.seamError, 0.01);
}

TEST(PanoStitch, TooFewCommonPointsNameThePair) {
    // A crop beside a featureless frame: no corner to match.
    std::vector<MergeImage> c = crops();
    MergeImage gris = c[1];
    std::fill(gris.pixels.begin(), gris.pixels.end(), 0.4f);
    // Images are joined in list order and the message counts from 1. The grey frame in the middle
    // breaks the first pair; placed last, as below, it breaks the second.
    const PanoResult r = mergePanorama({c[0], gris, c[1]}, {}, {}, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "recouvrement insuffisant entre les images 1 et 2 (pas assez de points communs)");
    EXPECT_TRUE(r.image.pixels.empty());
    const PanoResult s = mergePanorama({c[0], c[1], gris}, {}, {}, nullptr);
    EXPECT_EQ(s.error, "recouvrement insuffisant entre les images 2 et 3 (pas assez de points communs)");
}

TEST(PanoStitch, CropsThatDoNotOverlapAreRefusedNotStitched) {
    // The first and third crops share no column: their chance matches and
    // a four-point consensus must not make a seam.
    std::vector<MergeImage> c = crops();
    // The first two images cover columns 0 to 499 and 600 to 1099. The last one overlaps both, but
    // only neighbours in the list are joined, so it cannot rescue them.
    const PanoResult r = mergePanorama({c[0], c[2], c[1]}, {}, {}, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "recouvrement insuffisant entre les images 1 et 2 (pas assez de points communs)");
    EXPECT_TRUE(r.image.pixels.empty());
}

TEST(PanoStitch, CancelAtEachStageGivesAnnule) {
    for (const char* etape : {"Detection des points", "Estimation des raccords", "Projection sur le canevas",
                              "Fusion multi-bande"}) {
        // Each stage gets its own token, because a raised one stays raised.
        CancelToken jeton;
        const PanoResult r = mergePanorama(crops(), {}, [&](const std::string& s, int32_t, int32_t) {
            if (s == etape) jeton.cancel();
        }, &jeton);
        EXPECT_FALSE(r.ok) << etape;
        EXPECT_EQ(r.error, "annule") << etape;
        EXPECT_TRUE(r.image.pixels.empty());
    }
}

TEST(PanoStitch, Refusals) {
    MergeImage vide;
    const std::vector<MergeImage> c = crops();
    struct Cas {
        std::vector<MergeImage> photos;
        const char* texte;
    };
    std::vector<Cas> cas;
    cas.push_back({{c[0]}, "le panorama demande au moins deux images"});
    // One bad image among good ones is enough to refuse the whole set.
    cas.push_back({{c[0], vide}, "image de panorama invalide"});
    for (Cas& k : cas) {
        const MergeOutput o = fusePanorama(std::move(k.photos), {}, {}, nullptr);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.error, k.texte);
    }
}

TEST(PanoCanvas, ExtentAndAreaAreBounded) {
    struct Cas {
        double ex, ey, sources;
        const char* texte;  // null: accepted
    };
    const char* horsLimites = "canevas de panorama hors limites (raccords incoherents)";
    const char* tropGrand = "panorama trop grand (raccords incoherents ?)";
    // The first case covers 660,000 pixels from 900,000 source pixels. Twice the source area is
    // still accepted in the last case, but 4000 × 4000 is over five times its 3e6 and is refused.
    // NaN compares false with everything, so a check written only as "too large" or "negative"
    // would let it through.
    for (const Cas& k : {Cas{1099, 599, 3 * 500 * 600, nullptr}, Cas{1e12, 10, 1e6, horsLimites},
                         Cas{-1, 10, 1e6, horsLimites}, Cas{NAN, 10, 1e6, horsLimites},
                         Cas{-2e18, 10, 1e6, horsLimites}, Cas{59999, 59999, 1e9, tropGrand},
                         Cas{4000, 4000, 3e6, tropGrand}, Cas{2000, 1000, 1e6, nullptr}}) {
        std::string e;
        EXPECT_EQ(panoramaCanvasFits(k.ex, k.ey, k.sources, &e), k.texte == nullptr) << k.ex;
        // The message is compared on refusals only.
        if (k.texte != nullptr) {
            EXPECT_EQ(e, k.texte);
        }
    }
}

TEST(PanoCanvas, LargestCoveredRectangle) {
    // 6 × 4, two equal largest rectangles: the first met is kept.
    const std::vector<uint8_t> m = {0, 1, 1, 0, 1, 1,  //
                                    0, 1, 1, 0, 1, 1,  //
                                    1, 1, 1, 0, 1, 1,  //
                                    0, 0, 0, 0, 0, 0};
    int x0, y0, x1, y1;
    largestCoveredRectangle(m, 6, 4, &x0, &y0, &x1, &y1);
    // The far corner is exclusive: x from 1 to 3 means columns 1 and 2.
    EXPECT_EQ((std::vector<int>{x0, y0, x1, y1}), (std::vector<int>{1, 0, 3, 3}));
    largestCoveredRectangle(std::vector<uint8_t>(12, 0), 4, 3, &x0, &y0, &x1, &y1);
    // With nothing covered, the rectangle comes back with zero width, which callers can test for.
    EXPECT_EQ(x1 - x0, 0);
}

TEST(PanoFeatures, SmallImagesAndPlateaus) {
    MergeImage petit;
    petit.width = 8;
    petit.height = 8;
    petit.pixels.assign(8 * 8 * 3, 0.5f);
    EXPECT_TRUE(detectHarris(petit, {}).empty());
    const std::vector<FeaturePoint> pts = detectHarris(photo(), {});
    ASSERT_GT(pts.size(), 50u);
    EXPECT_LE(pts.size(), 800u);
    // Strongest corners come first, so keeping the head of the list keeps the best ones.
    for (std::size_t i = 1; i < pts.size(); ++i) EXPECT_GE(pts[i - 1].response, pts[i].response);
    EXPECT_EQ(pts.front().descriptor.size(), 81u);
    // Matching a list with itself pairs corners with themselves only.
    const std::vector<FeatureMatch> m = matchFeatures(pts, pts, 0.85f);
    ASSERT_GT(m.size(), 10u);
    for (const FeatureMatch& f : m) EXPECT_EQ(f.indexA, f.indexB);
}

// Point pairs with their known answer: apart from the deliberate outliers, vraie maps src[i] to
// dst[i] up to float rounding.
struct Donnees {
    PointList src, dst;
    Homography vraie;
};

Donnees correspondances(double partFausses) {
    Donnees d;
    d.vraie = Homography{1.02, 0.03, -180, -0.02, 0.99, 12, 2e-5, -1e-5, 1};
    // A fixed seed makes each call with the same argument return the same points.
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> u(0, 1000);
    for (int i = 0; i < 200; ++i) {
        const float x = u(gen), y = u(gen);
        double mx, my;
        // The return value can be ignored here: over 0..1000 the denominator stays between 0.99
        // and 1.02, so the mapping always exists.
        d.vraie.map(x, y, &mx, &my);
        d.src.emplace_back(x, y);
        // The outliers come first in the list. A share of 0.3 makes 60 of the 200 pairs false,
        // with a random destination.
        if (i < int(200 * partFausses)) {
            d.dst.emplace_back(u(gen), u(gen));
        } else {
            d.dst.emplace_back(float(mx), float(my));
        }
    }
    return d;
}

TEST(PanoRansac, RepeatableAndAccurateWithOutliers) {
    const Donnees d = correspondances(0.3);
    const HomographyFit a = ransacHomography(d.src, d.dst, 3.0, 2000, 12345);
    const HomographyFit b = ransacHomography(d.src, d.dst, 3.0, 2000, 12345);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.inliers, b.inliers);
    // Equal arguments, seed included, must give the same bits, which is stricter than close
    // values.
    EXPECT_EQ(std::memcmp(&a.homography, &b.homography, sizeof(Homography)), 0);
    // 140 is the number of true pairs, so none of them may be lost.
    EXPECT_GE(a.inliers, 140);
    // Tested at the corners of the point area, where an error in the perspective terms shows most.
    for (const auto& [x, y] : PointList{{0, 0}, {1000, 0}, {0, 1000}, {1000, 1000}}) {
        double ex, ey, gx, gy;
        d.vraie.map(x, y, &ex, &ey);
        ASSERT_TRUE(a.homography.map(x, y, &gx, &gy));
        EXPECT_NEAR(gx, ex, 0.5);
        EXPECT_NEAR(gy, ey, 0.5);
    }
}

TEST(PanoRansac, FourThreeAndDegenerateCorrespondences) {
    const Donnees d = correspondances(0);
    const PointList s4(d.src.begin(), d.src.begin() + 4), d4(d.dst.begin(), d.dst.begin() + 4);
    // Four pairs give eight equations for eight unknowns, so the fit must pass through each point.
    const HomographyFit quatre = ransacHomography(s4, d4, 3.0, 2000, 1);
    ASSERT_TRUE(quatre.ok);
    EXPECT_EQ(quatre.inliers, 4);
    for (int i = 0; i < 4; ++i) {
        double x, y;
        quatre.homography.map(s4[i].first, s4[i].second, &x, &y);
        EXPECT_NEAR(x, d4[i].first, 1e-3);
        EXPECT_NEAR(y, d4[i].second, 1e-3);
    }
    const PointList s3(s4.begin(), s4.begin() + 3), d3(d4.begin(), d4.begin() + 3);
    const HomographyFit trois = ransacHomography(s3, d3, 3.0, 2000, 1);
    EXPECT_FALSE(trois.ok);
    EXPECT_EQ(trois.inliers, 0);
    // A failed fit carries the identity, which looks like a valid homography; callers have to read
    // ok first.
    EXPECT_EQ(trois.homography.h0, 1);
    EXPECT_EQ(trois.homography.h2, 0);
    // Points on one line give no join at all, never the identity reported as one.
    PointList ligne, image;
    // All twenty pairs agree with a plain shift of 3 pixels, but points on a line leave the
    // homography undetermined, so a high count of agreeing pairs is not enough.
    for (int i = 0; i < 20; ++i) {
        ligne.emplace_back(float(10 * i), float(5 * i));
        image.emplace_back(float(10 * i + 3), float(5 * i));
    }
    EXPECT_FALSE(ransacHomography(ligne, image, 3.0, 500, 9).ok);
}

TEST(PanoRansac, MapAndInvertRefuseDegenerateCases) {
    // The denominator of this mapping is x itself, so any point with x = 0 goes to infinity. The
    // outputs then keep their earlier values.
    const Homography h{1, 0, 0, 0, 1, 0, 1, 0, 0};
    double x = 7, y = 8;
    EXPECT_FALSE(h.map(0, 5, &x, &y));
    EXPECT_EQ(x, 7);
    Homography inv{2, 0, 0, 0, 2, 0, 0, 0, 2};
    // The second row is twice the first, so the determinant is 0. The destination must be left as
    // it was.
    EXPECT_FALSE(invertHomography(Homography{1, 2, 3, 2, 4, 6, 0, 0, 1}, &inv));
    EXPECT_EQ(inv.h0, 2);
    const Homography a{1.1, 0.1, 5, -0.2, 0.9, 3, 1e-4, 2e-4, 1};
    ASSERT_TRUE(invertHomography(a, &inv));
    const Homography id = compose(a, inv);
    // A homography is defined up to a factor, so the product is compared with the identity after
    // dividing by h8.
    EXPECT_NEAR(id.h0 / id.h8, 1, 1e-12);
    EXPECT_NEAR(id.h2 / id.h8, 0, 1e-12);
}

TEST(PanoHdr, PositionsAreFusedThenTheRowIsNormalised) {
    std::vector<MergeImage> c = crops();
    std::vector<std::vector<DecodedExposure>> positions(2);
    // Each position holds a single exposure: unlike a plain HDR merge, which asks for two, this
    // path accepts one.
    for (int i = 0; i < 2; ++i) {
        DecodedExposure e;
        e.image = c[std::size_t(i)];
        e.make = i == 0 ? "Canon" : "";
        positions[std::size_t(i)].push_back(std::move(e));
    }
    std::vector<std::string> etapes;
    const MergeOutput o = fuseHdrPanorama(positions, {}, {}, [&](const std::string& s, int32_t, int32_t) {
        etapes.push_back(s);
    }, nullptr);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.reference.make, "Canon");
    EXPECT_EQ(etapes.front(), "Fusion HDR par position");
    EXPECT_EQ(etapes.back(), "HDR-panorama termine");
    std::vector<float> l;
    for (std::size_t i = 0; i < o.image.pixels.size(); i += 3)
        l.push_back(0.2126f * o.image.pixels[i] + 0.7152f * o.image.pixels[i + 1] + 0.0722f * o.image.pixels[i + 2]);
    // The finished row is scaled as a whole, so its 99.5 % luminance must be 1. Scaling each
    // position by itself would leave brightness steps between neighbours.
    const std::size_t k = std::size_t(std::floor(float(l.size() - 1) * 0.995f));
    std::nth_element(l.begin(), l.begin() + k, l.end());
    EXPECT_NEAR(l[k], 1.0f, 1e-3f);
    EXPECT_GT(o.dynamicRangeEv, 1.0);

    std::vector<std::vector<DecodedExposure>> un(1);
    // The only group is empty too, yet the message is about the number of groups: that check comes
    // first.
    EXPECT_EQ(fuseHdrPanorama(un, {}, {}, {}, nullptr).error,
              "l'HDR-panorama demande au moins deux positions (groupes)");
    std::vector<std::vector<DecodedExposure>> troue(2);
    troue[0] = positions[0];
    EXPECT_EQ(fuseHdrPanorama(troue, {}, {}, {}, nullptr).error, "position de panorama sans pose");
}

}  // namespace pano_essai
}  // namespace vantorel::merge
