/*
 * Checks the cut-out helpers of the develop view on small synthetic mattes and zones. One builder
 * makes a soft disc and another a rectangular weight mask; the tests pass them to the functions
 * under test and compare pixels, sizes or texts. The zone blend is recomputed by brute force, the
 * plan-to-mask conversion is probed by sampling, and the French labels are compared whole,
 * non-breaking spaces included. The tests share no state.
 */
#include "ui/develop/develop_view_detourage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/ops/masks/raster_mask_sample.h"

namespace vantorel {
namespace {

// Distances are taken from pixel centres, hence the 0.5. The background is 0.05 rather than 0, so
// a test can tell a matte that was really cleared from one left untouched.
ai::PlanF32 disque(int w, int h, double cx, double cy, double r) {
    ai::PlanF32 p{w, h, 1, std::vector<float>(std::size_t(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.data[std::size_t(y) * w + x] = std::hypot(x + 0.5 - cx, y + 0.5 - cy) < r ? 0.9f : 0.05f;
    return p;
}

// The box is half-open: x1 and y1 are the first column and row left at 0.
engine::ops::RasterMaskData zoneCarree(int w, int h, int x0, int y0, int x1, int y1) {
    engine::ops::RasterMaskData z;
    z.width = w, z.height = h;
    z.weights.assign(std::size_t(w) * h, 0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) z.weights[std::size_t(y) * w + x] = 255;
    return z;
}

TEST(DetourageZone, MatteInTheZoneAgainstABruteForceBox) {
    const int w = 130, h = 90;  // r = max(2, round(1.56)) = 2
    const ai::PlanF32 matte = disque(w, h, 60, 45, 30);
    // In matte pixels this box covers x 30 to 90 and y 20 to 70, so it holds the disc's centre but
    // cuts its top and bottom.
    const auto zone = zoneCarree(65, 45, 15, 10, 45, 35);  // half resolution
    const ai::PlanF32 r = matteDansLaZone(matte, zone);
    ASSERT_EQ(r.width, w);
    ASSERT_EQ(r.data.size(), matte.data.size());
    std::vector<float> z(matte.data.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            z[std::size_t(y) * w + x] = engine::ops::sampleRasterMask(zone, (x + 0.5f) / w, (y + 0.5f) / h);
    const int rayon = 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            int n = 0;
            // The window is clipped at the borders and n counts just the pixels visited: 25 inside
            // the image, 9 in a corner.
            for (int j = std::max(0, y - rayon); j <= std::min(h - 1, y + rayon); ++j)
                for (int i = std::max(0, x - rayon); i <= std::min(w - 1, x + rayon); ++i, ++n) s += z[std::size_t(j) * w + i];
            const std::size_t k = std::size_t(y) * w + x;
            // Doubling the mean gives full weight once half the window lies in the zone: a mean of
            // 0.5 gives 1, and 0.2 gives 0.4 unless the pixel's own weight is higher.
            const float attendu = matte.data[k] * std::clamp(std::max(2.0f * float(s / n), z[k]), 0.0f, 1.0f);
            ASSERT_NEAR(r.data[k], attendu, 1e-5) << x << "," << y;
        }
    // Well outside the zone the matte is gone; inside it is kept.
    EXPECT_EQ(r.data[5 * w + 5], 0.0f);
    EXPECT_FLOAT_EQ(r.data[45 * w + 60], 0.9f);
}

TEST(DetourageZone, MatteMissingTheZoneGivesTheZoneAndBadInputIsKept) {
    const ai::PlanF32 matte = disque(100, 100, 20, 20, 10);
    const auto zone = zoneCarree(100, 100, 60, 60, 90, 90);
    const ai::PlanF32 r = matteDansLaZone(matte, zone);
    EXPECT_FLOAT_EQ(r.data[75 * 100 + 75], 1.0f);
    EXPECT_FLOAT_EQ(r.data[20 * 100 + 20], 0.0f);
    // A mask without pixels, or a matte with three channels, comes back unchanged.
    EXPECT_EQ(matteDansLaZone(matte, engine::ops::RasterMaskData{}).data, matte.data);
    const ai::PlanF32 rgb{2, 2, 3, std::vector<float>(12, 1.f)};
    EXPECT_EQ(matteDansLaZone(rgb, zone).data, rgb.data);
}

TEST(DetourageZone, BoundaryMaskSizes) {
    // A sharp disc on 2048 x 1365 keeps a narrow band when shrunk: a small raster.
    ai::PlanF32 net{2048, 1365, 1, std::vector<float>(std::size_t(2048) * 1365)};
    for (int y = 0; y < net.height; ++y)
        for (int x = 0; x < net.width; ++x)
            net.data[std::size_t(y) * net.width + x] = std::hypot(x - 1024.0, y - 682.0) < 400 ? 1.f : 0.f;
    const auto m = delimitationPlanMasque(net);
    ASSERT_GE(m.width, 1);
    EXPECT_LE(std::max(m.width, m.height), 2048);
    EXPECT_EQ(m.weights.size(), std::size_t(m.width) * m.height);
    EXPECT_NEAR(engine::ops::sampleRasterMask(m, 0.5f, 0.5f), 1.0f, 1e-3);
    EXPECT_NEAR(engine::ops::sampleRasterMask(m, 0.05f, 0.05f), 0.0f, 1e-3);
    // A small matte keeps its own size.
    const auto petit = delimitationPlanMasque(disque(200, 100, 100, 50, 30));
    EXPECT_EQ(petit.width, 200);
    EXPECT_EQ(petit.height, 100);
    EXPECT_EQ(delimitationPlanMasque(ai::PlanF32{2, 2, 3, std::vector<float>(12)}).width, 0);
}

TEST(DetourageZone, FrenchTextsOfTheCutOut) {
    const QString nb = QStringLiteral("\u00a0");
    struct Case {
        double part, duree;
        bool objet;
        QString texte;
    };
    // The share is rounded to one decimal, 42.37 to 42,4. The time clause goes away for a zero
    // duration and in the object case, even with 1234 ms given.
    const Case cases[] = {
        {0.4237, 2500, false, "Sujet détouré" + nb + ": 42,4" + nb + "% de l'image, en 2,5 s."},
        {0.4237, 0, false, "Sujet détouré" + nb + ": 42,4" + nb + "% de l'image."},
        {0.05, 1234, true, "Objet détouré" + nb + ": 5,0" + nb + "% de l'image."},
    };
    for (const Case& c : cases) EXPECT_EQ(texteSujetDetoure(c.part, c.duree, c.objet), c.texte);
    // Sizes are counted in units of 1,048,576 bytes: 86,000,000 gives 82 and 172,000,000 gives
    // 164. A total of zero yields the label alone.
    EXPECT_EQ(texteProgressionInstallation("Téléchargement", 86000000, 172000000),
              "Téléchargement" + nb + ": 82 Mo sur 164");
    EXPECT_EQ(texteProgressionInstallation("Vérification", 5, 0), QStringLiteral("Vérification…"));
}

}  // namespace
}  // namespace vantorel
