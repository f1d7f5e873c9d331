/*
 * Checks the drawing of face-region masks and the measures taken from them, with no model
 * involved. Polygons become coverage masks, masks are united or subtracted, and the regions of a
 * synthetic `Visage` (teeth, lips, oval, irises, under-eye crescents) are compared with areas and
 * pixels worked out by hand. Masks are one-channel `PlanF32` planes stored row by row, with values
 * from 0 to 1. Landmarks are read straight from `v.points`, three floats each, x first and then y.
 * The small helpers at the top read, sum or build masks without checking bounds or sizes, so
 * callers must pass points inside the plane.
 */
#include "ai/face_regions.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>
#include <string>

#include "tests/support/visage_synthetique.h"

namespace vantorel::ai {
namespace {

using Polygone = std::vector<std::pair<float, float>>;

// Row-major index: on a plane 4 wide, x 1 and y 2 read element 9. The product is done in `size_t`,
// so a negative coordinate would wrap to a huge index.
float valeurMasque(const PlanF32& m, int x, int y) { return m.data[std::size_t(y) * m.width + x]; }

// The 0.0 start value makes the running sum a double; an integer 0 would truncate after each pixel
// and lose all partial coverage.
double aireMasque(const PlanF32& m) { return std::accumulate(m.data.begin(), m.data.end(), 0.0); }

// The length of `v` is not compared with w x h, which lets a test build a deliberately short
// plane.
PlanF32 planUnCanal(int w, int h, std::vector<float> v) { return PlanF32{w, h, 1, std::move(v)}; }

// Pixel holding the given point.
float valeurAuPoint(const PlanF32& m, float x, float y) {
    // `floor` comes before the cast because a bare cast rounds towards zero and would place -0.5
    // in column 0.
    return valeurMasque(m, int(std::floor(x)), int(std::floor(y)));
}

// Each value is the share of the pixel that the polygon covers, so the sum of a mask is the
// polygon's area inside the plane.
TEST(FaceRegions, PolygonRasterisationOnSmallGrids) {
    struct Case {
        const char* nom;
        Polygone poly;
        int w, h;
        double aire;                  // sum of the mask
        std::vector<float> attendu;   // whole mask when not empty
    };
    // The square from 0.5 to 1.5 covers a quarter of four pixels, 4 x 0.25 = 1. The sliver covers
    // half of six pixels, which gives 3, and the triangle gives 8 x 8 / 2 = 32. A polygon that is
    // outside, has two vertices or has a NaN vertex still yields a full-size plane of zeros.
    const Case cases[] = {
        {"square on whole pixels", {{1, 1}, {3, 1}, {3, 3}, {1, 3}}, 4, 4, 4,
         {0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0}},
        {"square on pixel centres", {{0.5f, 0.5f}, {1.5f, 0.5f}, {1.5f, 1.5f}, {0.5f, 1.5f}}, 3, 3, 1,
         {0.25f, 0.25f, 0, 0.25f, 0.25f, 0, 0, 0, 0}},
        {"clockwise or not, same fill", {{1, 3}, {3, 3}, {3, 1}, {1, 1}}, 4, 4, 4,
         {0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0}},
        {"clipped at the top-left corner", {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}}, 4, 4, 4,
         {1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"clipped at the bottom-right corner", {{3, 3}, {9, 3}, {9, 9}, {3, 9}}, 4, 4, 1,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"wholly outside", {{10, 10}, {12, 10}, {12, 12}}, 4, 4, 0, {}},
        {"right triangle, exact area", {{0, 0}, {8, 0}, {0, 8}}, 8, 8, 32, {}},
        {"thin sliver, half a pixel high", {{0, 1.25f}, {6, 1.25f}, {6, 1.75f}, {0, 1.75f}}, 6, 3, 3, {}},
        {"two vertices", {{0, 0}, {4, 4}}, 4, 4, 0, {}},
        {"non-finite vertex", {{0, 0}, {4, NAN}, {0, 4}}, 4, 4, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        const PlanF32 m = rasteriserPolygone(c.poly, c.w, c.h);
        ASSERT_EQ(m.width, c.w);
        ASSERT_EQ(m.height, c.h);
        ASSERT_EQ(m.channels, 1);
        // Fatal on purpose: the loop over `attendu` below indexes `m.data` and must not run on a
        // shorter plane.
        ASSERT_EQ(m.data.size(), std::size_t(c.w * c.h));
        EXPECT_NEAR(aireMasque(m), c.aire, 1e-4);
        // Does nothing when `attendu` is empty; those cases rest on the area and the range alone.
        for (std::size_t i = 0; i < c.attendu.size(); ++i) EXPECT_NEAR(m.data[i], c.attendu[i], 1e-6) << i;
        for (float v : m.data) {
            EXPECT_GE(v, 0.f);
            EXPECT_LE(v, 1.f);
        }
    }
    // A size that is zero or negative gives a plane with no channels and no data, unlike a bad
    // polygon on a valid size, which gives zeros.
    for (auto [w, h] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-1, -1}}) {
        const PlanF32 vide = rasteriserPolygone({{0, 0}, {1, 0}, {0, 1}}, w, h);
        EXPECT_EQ(vide.width, 0);
        EXPECT_EQ(vide.channels, 0);
        EXPECT_TRUE(vide.data.empty());
    }
}

TEST(FaceRegions, EvenOddLeavesTheStarCentreEmpty) {
    Polygone etoile;
    for (int i = 0; i < 5; ++i) {
        // Stepping two fifths of a turn at a time, from the top vertex at (32, 2), makes the edges
        // cross and wraps the outline twice around the centre.
        const double a = -M_PI / 2 + double(i * 2 % 5) * 2 * M_PI / 5;
        etoile.emplace_back(32 + 30 * float(std::cos(a)), 32 + 30 * float(std::sin(a)));
    }
    const PlanF32 m = rasteriserPolygone(etoile, 64, 64);
    // Two windings are an even count, hence 0; a non-zero winding rule would fill this pixel with
    // 1.
    EXPECT_EQ(valeurMasque(m, 32, 33), 0.f);
    EXPECT_EQ(valeurMasque(m, 32, 8), 1.f);  // inside the top point
}

TEST(FaceRegions, MaskCombinations) {
    const PlanF32 a = planUnCanal(2, 2, {0.2f, 0.8f, 1.f, 0.f});
    const PlanF32 b = planUnCanal(2, 2, {0.5f, 0.3f, 0.f, 0.4f});
    // Union keeps the larger value of each pair, so 0.2 with 0.5 gives 0.5. The exact comparison
    // holds because no arithmetic touches the values.
    EXPECT_EQ(unirMasques(a, b).data, (std::vector<float>{0.5f, 0.8f, 1.f, 0.4f}));
    // Subtraction is a - b floored at 0: 0.8 - 0.3 = 0.5, while 0.2 - 0.5 and 0 - 0.4 both end at
    // 0.
    const PlanF32 d = soustraireMasques(a, b);
    ASSERT_EQ(d.data.size(), 4u);
    EXPECT_FLOAT_EQ(d.data[0], 0.f);
    EXPECT_FLOAT_EQ(d.data[1], 0.5f);
    EXPECT_FLOAT_EQ(d.data[2], 1.f);
    EXPECT_FLOAT_EQ(d.data[3], 0.f);

    struct Case {
        const char* nom;
        PlanF32 autre;
    };
    // The 4 x 1 plane holds four values, as many as `a`, so comparing data lengths alone would not
    // refuse it.
    const Case refus[] = {
        {"other width", planUnCanal(4, 1, {0, 0, 0, 0})},
        {"three channels", PlanF32{2, 2, 3, std::vector<float>(12, 0.f)}},
        {"short data", planUnCanal(2, 2, {0, 0, 0})},
        {"empty plane", PlanF32{}},
    };
    for (const Case& c : refus) {
        SCOPED_TRACE(c.nom);
        // Both argument orders are tried, since a refusal must not depend on which operand is the
        // bad one.
        for (const PlanF32& r : {unirMasques(a, c.autre), unirMasques(c.autre, a), soustraireMasques(a, c.autre),
                                 soustraireMasques(c.autre, a)}) {
            EXPECT_EQ(r.width, 0);
            EXPECT_EQ(r.height, 0);
            EXPECT_EQ(r.channels, 0);
            EXPECT_TRUE(r.data.empty());
        }
    }
}

TEST(FaceRegions, NamesAndIndexLists) {
    EXPECT_STREQ(nomDeRegion(RegionVisage::OeilGauche), "oeil gauche");
    EXPECT_STREQ(nomDeRegion(RegionVisage(8)), "region inconnue");
    // Addresses are compared, not contents: an out-of-range region, above or below the enum,
    // returns a reference to the oval's own list.
    EXPECT_EQ(&indicesDeRegion(RegionVisage(8)), &indicesDeRegion(RegionVisage::OvaleVisage));
    EXPECT_EQ(&indicesDeRegion(RegionVisage(-1)), &indicesDeRegion(RegionVisage::OvaleVisage));
    const std::vector<int>& ovale = indicesDeRegion(RegionVisage::OvaleVisage);
    // The size is asserted before entry 18 is read. Entries 0 and 18 sit half an outline apart:
    // landmark 10 at the forehead and 152 at the chin.
    ASSERT_EQ(ovale.size(), 36u);
    EXPECT_EQ(ovale[0], 10);
    EXPECT_EQ(ovale[18], 152);
    EXPECT_EQ(indicesDeRegion(RegionVisage::OeilDroit)[8], 133);
    EXPECT_EQ(indicesDeRegion(RegionVisage::OeilGauche)[8], 362);
    EXPECT_EQ(indicesDeRegion(RegionVisage::IrisGauche)[0], 473);
    ASSERT_EQ(indicesInterieurDesLevres().size(), 20u);
    EXPECT_EQ(indicesInterieurDesLevres()[5], 14);
}

// A face whose inner mouth is 100 px wide (78 to 308) and `ouverture` px open.
Visage boucheMesuree(float ouverture) {
    Visage v = tests::visageSynthetique({});
    // With an opening of 8, points 13 and 14 land at y 146 and 154, so opening over width is 8 /
    // 100 = 0.08. Only these four points move; the rest of the face keeps its default shape.
    tests::poserPointSynthetique(v, 78, 50, 150);
    tests::poserPointSynthetique(v, 308, 150, 150);
    tests::poserPointSynthetique(v, 13, 100, 150 - ouverture / 2);
    tests::poserPointSynthetique(v, 14, 100, 150 + ouverture / 2);
    return v;
}

TEST(FaceRegions, OpenMouthThreshold) {
    struct Case {
        float ouverture;
        bool ouverte;
    };
    // The pair 7.9 and 8 brackets the limit: a ratio of 0.079 is closed and 0.08 is already open.
    for (const Case& c : {Case{0, false}, Case{7.9f, false}, Case{8, true}, Case{30, true}}) {
        SCOPED_TRACE(c.ouverture);
        const Visage v = boucheMesuree(c.ouverture);
        EXPECT_NEAR(ouvertureBouche(v), c.ouverture / 100.f, 1e-6);
        EXPECT_EQ(boucheOuverte(v), c.ouverte);
    }
    // Moving point 308 onto point 78 leaves a 20 px gap over a width of zero. The ratio is then
    // defined as 0, so the mouth counts as closed.
    Visage sansLargeur = boucheMesuree(20);
    tests::poserPointSynthetique(sansLargeur, 308, 50, 150);
    EXPECT_EQ(ouvertureBouche(sansLargeur), 0.f);
    EXPECT_FALSE(boucheOuverte(sansLargeur));
}

TEST(FaceRegions, TeethMaskFollowsTheMouth) {
    tests::FormeVisage ferme;
    const Visage v = tests::visageSynthetique(ferme);
    // A closed mouth gives a full-size plane of zeros, not an empty plane. Unequal sides would
    // reveal width and height being swapped.
    const PlanF32 rien = masqueDents(v, 37, 23);
    ASSERT_EQ(rien.width, 37);
    ASSERT_EQ(rien.height, 23);
    ASSERT_EQ(rien.data.size(), 37u * 23u);
    EXPECT_EQ(aireMasque(rien), 0.0);

    tests::FormeVisage ouvert;
    ouvert.ouverture = 0.3f;
    const Visage o = tests::visageSynthetique(ouvert);
    const PlanF32 dents = masqueDents(o, 200, 200);
    // Mouth centre: half of the 55 px half-height below the face centre at 100, which is y 127.5.
    const float mx = 100, my = 100 + 0.5f * 55;
    EXPECT_EQ(valeurAuPoint(dents, mx, my), 1.f);
    // An ellipse of half-axes 9.6 and 2.88 px; its 20-sided outline is a little smaller.
    const double ellipse = M_PI * 9.6 * 2.88;
    // Twenty evenly spaced points on an ellipse enclose about 98 % of it, roughly 85.4 of 86.9 px,
    // so the 0.9 factor leaves room.
    EXPECT_GT(aireMasque(dents), 0.9 * ellipse);
    EXPECT_LT(aireMasque(dents), ellipse);
    // The lips leave the opening out.
    const PlanF32 levres = masqueDeRegion(o, RegionVisage::Levres, 200, 200);
    EXPECT_EQ(valeurAuPoint(levres, mx, my), 0.f);
    EXPECT_EQ(valeurAuPoint(levres, mx, my + 6), 1.f);
    // Along the inner lip line a pixel is shared by both masks, and the two shares may not add up
    // to more than the whole pixel.
    for (std::size_t i = 0; i < levres.data.size(); ++i) EXPECT_LE(levres.data[i] + dents.data[i], 1.f + 1e-5f);
}

TEST(FaceRegions, FaceOvalForeheadExtension) {
    const tests::FormeVisage f;  // forehead at y 45, chin at y 155
    const Visage v = tests::visageSynthetique(f);
    const PlanF32 simple = masqueDeRegion(v, RegionVisage::OvaleVisage, 200, 240, 0.f);
    const PlanF32 etendu = masqueDeRegion(v, RegionVisage::OvaleVisage, 200, 240, 0.3f);
    // An unknown region falls back to the oval but does not get the 0.3 extension, so it must
    // equal the plain oval exactly.
    const PlanF32 inconnu = masqueDeRegion(v, RegionVisage(9), 200, 240, 0.3f);
    const PlanF32 negatif = masqueDeRegion(v, RegionVisage::OvaleVisage, 200, 240, -0.5f);
    EXPECT_EQ(inconnu.data, simple.data);
    EXPECT_EQ(negatif.data, simple.data);

    auto premiereLigne = [](const PlanF32& m) {
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x)
                if (valeurMasque(m, x, y) > 0) return y;
        return -1;
    };
    // The top point moves by 0.3 of the 110 px from chin to forehead: 45 - 33 = 12.
    EXPECT_EQ(premiereLigne(simple), 45);
    EXPECT_EQ(premiereLigne(etendu), 12);
    // Points 8 and 28 of the outline stay, and everything from them to the chin.
    const float y8 = v.points[3 * 454 + 1], y28 = v.points[3 * 234 + 1];
    // Starts one row past the lower of the two points, so that no compared row is touched by an
    // outline edge that moved.
    for (int y = int(std::ceil(std::max(y8, y28))) + 1; y < 240; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(valeurMasque(simple, x, y), valeurMasque(etendu, x, y)) << x << "," << y;
    EXPECT_GT(aireMasque(etendu), aireMasque(simple) + 500);
}

TEST(FaceRegions, IrisesStayInsideTheirEyes) {
    const Visage v = tests::visageSynthetique({});
    for (auto [iris, oeil] : {std::pair{RegionVisage::IrisDroit, RegionVisage::OeilDroit},
                              std::pair{RegionVisage::IrisGauche, RegionVisage::OeilGauche}}) {
        SCOPED_TRACE(nomDeRegion(iris));
        const PlanF32 mi = masqueDeRegion(v, iris, 200, 200);
        const PlanF32 mo = masqueDeRegion(v, oeil, 200, 200);
        const int c = indicesDeRegion(iris)[0];
        // The first index of an iris list is its centre, which must be fully covered.
        EXPECT_EQ(valeurAuPoint(mi, v.points[3 * c], v.points[3 * c + 1]), 1.f);
        // The disc (radius 6 px) is taller than the eye (half-height 5 px): cut by the lids.
        EXPECT_EQ(valeurAuPoint(mi, v.points[3 * c], v.points[3 * c + 1] - 5.8f), 0.f);
        EXPECT_LT(aireMasque(mi), M_PI * 6.05 * 6.05);
        // Compared pixel by pixel, as an area test alone would miss an iris spilling over one lid.
        for (std::size_t i = 0; i < mi.data.size(); ++i) ASSERT_LE(mi.data[i], mo.data[i] + 1e-6f);
    }
}

TEST(FaceRegions, UnderEyeCrescentsLieTowardsTheChin) {
    struct Case {
        const char* nom;
        float angle;
    };
    // At the turned angles, a crescent drawn down the image instead of towards the chin would
    // fail.
    for (const Case& c : {Case{"upright", 0.f}, Case{"turned a quarter", float(M_PI / 2)},
                          Case{"upside down", float(M_PI)}}) {
        SCOPED_TRACE(c.nom);
        tests::FormeVisage f;
        f.angle = c.angle;
        const Visage v = tests::visageSynthetique(f);
        const PlanF32 m = masqueCernes(v, 200, 200);
        const float H = 110;  // chin to forehead
        // Landmarks 10 and 152 are H apart, so dividing by H gives a unit vector pointing from
        // chin to forehead, whatever the angle.
        const float ux = (v.points[3 * 10] - v.points[3 * 152]) / H,
                    uy = (v.points[3 * 10 + 1] - v.points[3 * 152 + 1]) / H;
        for (int n : {145, 374}) {  // middle of each lower lid (j = 4)
            const float x = v.points[std::size_t(3 * n)], y = v.points[std::size_t(3 * n + 1)];
            // Positive `d` goes from the lid towards the chin in fractions of H: 0.05 is 5.5 px,
            // and -0.03 goes 3.3 px into the eye.
            auto le = [&](float d) { return valeurAuPoint(m, x - d * H * ux, y - d * H * uy); };
            EXPECT_EQ(le(0.05f), 1.f) << n;   // inside the crescent (1.5 % .. 9 %)
            EXPECT_EQ(le(0.f), 0.f) << n;     // on the lid
            EXPECT_EQ(le(-0.03f), 0.f) << n;  // inside the eye
            EXPECT_EQ(le(0.11f), 0.f) << n;   // below the crescent
        }
        // Each crescent spans 8 segments of a 0..7.5 % sine over the lid's 17.6 px.
        EXPECT_GT(aireMasque(m), 2 * 0.6 * 17.6 * 0.075 * H);
        EXPECT_LT(aireMasque(m), 2 * 1.0 * 17.6 * 0.075 * H);
    }
}

TEST(FaceRegions, IrisRedness) {
    const Visage v = tests::visageSynthetique({});
    using Px = std::array<float, 4>;
    // The columns left of 100 (the right eye) in one colour, the rest in another.
    auto image = [](int canaux, Px gauche, Px droite) {
        // Only the first `canaux` entries of a `Px` are used, so the fourth value matters only to
        // the four-channel image.
        PlanF32 p{200, 200, canaux, std::vector<float>(std::size_t(200 * 200 * canaux))};
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                for (int k = 0; k < canaux; ++k)
                    p.data[std::size_t((y * 200 + x) * canaux + k)] = (x < 100 ? gauche : droite)[std::size_t(k)];
        return p;
    };
    const Px gris{0.5f, 0.5f, 0.5f, 0}, rouge{0.8f, 0.1f, 0.1f, 1};
    struct Case {
        const char* nom;
        PlanF32 img;
        float attendu;
    };
    // The result is the share of iris pixels that are red, so one red eye of two gives 0.5. Red
    // 0.7 is just 1.4 times green 0.5 and does not count: the ratio must be exceeded. Four
    // channels or short data give 0.
    const Case cases[] = {
        {"grey", image(3, gris, gris), 0.f},
        {"red everywhere", image(3, rouge, rouge), 1.f},
        {"red on the right eye only", image(3, rouge, gris), 0.5f},
        {"too dark to count", image(3, Px{0.14f, 0, 0, 0}, Px{0.14f, 0, 0, 0}), 0.f},
        {"red but not 1.4 times green", image(3, Px{0.7f, 0.5f, 0.1f, 0}, Px{0.7f, 0.5f, 0.1f, 0}), 0.f},
        {"four channels", image(4, rouge, rouge), 0.f},
        {"inconsistent plane", PlanF32{200, 200, 3, std::vector<float>(10, 1.f)}, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        EXPECT_NEAR(rougeurIris(c.img, v), c.attendu, 0.02);  // both irises cover about as many pixels
    }
    // Irises outside the image: no iris pixel.
    tests::FormeVisage loin;
    // The all-red image would score 1 if a single iris pixel were found; with none, the result is
    // 0 and not 0 / 0.
    loin.cx = -500;
    EXPECT_EQ(rougeurIris(cases[1].img, tests::visageSynthetique(loin)), 0.f);
}

TEST(FaceRegions, ModelsAreMissingWithoutARuntime) {
    // Starts with two faces to show that a failed detection empties the list instead of leaving
    // old results in it.
    std::vector<Visage> faces(2);
    std::string erreur;
    PlanF32 image{8, 8, 3, std::vector<float>(192, 0.5f)};
    EXPECT_FALSE(detecteurVisageProgramme().detecter(image, &faces, &erreur, 4));
    EXPECT_TRUE(faces.empty());
    EXPECT_EQ(erreur, messageModelesVisageAbsents());
    EXPECT_FALSE(erreur.empty());
}

}  // namespace
}  // namespace vantorel::ai
