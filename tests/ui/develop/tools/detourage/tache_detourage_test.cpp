#include "ui/develop/tools/detourage/tache_detourage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/ops/masks/raster_mask_sample.h"
#include "tests/ui/develop/core_support.h"

namespace vantorel {
namespace {

// Distances are taken from pixel centres, hence the 0.5. The two levels are deliberately neither 0
// nor 1: a background of 0.05 lets a test tell a pixel cleared by the zone from one the matte had
// already left empty.
ai::PlanF32 disque(int w, int h, double cx, double cy, double r) {
    ai::PlanF32 p{w, h, 1, std::vector<float>(std::size_t(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.data[std::size_t(y) * w + x] = std::hypot(x + 0.5 - cx, y + 0.5 - cy) < r ? 0.9f : 0.05f;
    return p;
}

// The bounds are half-open, so x1 and y1 stay outside and the square covers (x1 - x0) * (y1 - y0)
// cells, given in the zone's own resolution.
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
    // At the matte's scale this square spans x 30 to 90 and y 20 to 70, so it cuts off the top and
    // bottom of the disc, which reaches from y 15 to 75.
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
            // The window is clipped at the image edges and n counts only the pixels inside, so the
            // mean is not darkened there: at pixel (0, 0) it covers 3 x 3 pixels and n is 9.
            for (int j = std::max(0, y - rayon); j <= std::min(h - 1, y + rayon); ++j)
                for (int i = std::max(0, x - rayon); i <= std::min(w - 1, x + rayon); ++i, ++n) s += z[std::size_t(j) * w + i];
            const std::size_t k = std::size_t(y) * w + x;
            // Doubling the mean gives full weight once half the window is covered, while a mean of
            // 0.3 on a pixel outside the zone gives 0.6. Taking the maximum with z protects the
            // corners inside the square: with 9 of 25 pixels covered the doubled mean is only
            // 0.72, yet the pixel keeps its full weight.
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
    // The matte holds only its 0.05 background here, so a plain product could not exceed 0.05. A
    // value of 1 shows that the zone's weight has replaced the matte.
    EXPECT_FLOAT_EQ(r.data[75 * 100 + 75], 1.0f);
    EXPECT_FLOAT_EQ(r.data[20 * 100 + 20], 0.0f);
    // A zone without pixels, or a plane that does not have exactly one channel as below, hands the
    // matte back unchanged.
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
    // This point is about 1100 pixels from the centre, far beyond the radius of 400, so shrinking
    // must not have spread the disc this far.
    EXPECT_NEAR(engine::ops::sampleRasterMask(m, 0.05f, 0.05f), 0.0f, 1e-3);
    // A small matte keeps its own size.
    const auto petit = delimitationPlanMasque(disque(200, 100, 100, 50, 30));
    EXPECT_EQ(petit.width, 200);
    EXPECT_EQ(petit.height, 100);
    // A three-channel plane is refused with an empty mask, which callers recognise by its zero
    // width.
    EXPECT_EQ(delimitationPlanMasque(ai::PlanF32{2, 2, 3, std::vector<float>(12)}).width, 0);
}

TEST(DetourageZone, FrenchTextsOfTheCutOut) {
    const QString nb = QStringLiteral("\u00a0");
    struct Case {
        double part, duree;
        bool objet;
        QString texte;
    };
    // The share is rounded to one decimal with a French comma. The duration is in milliseconds and
    // is left out when it is zero, and also for an object, even when one is given as in the last
    // row.
    const Case cases[] = {
        {0.4237, 2500, false, "Sujet détouré" + nb + ": 42,4" + nb + "% de l'image, en 2,5 s."},
        {0.4237, 0, false, "Sujet détouré" + nb + ": 42,4" + nb + "% de l'image."},
        {0.05, 1234, true, "Objet détouré" + nb + ": 5,0" + nb + "% de l'image."},
    };
    for (const Case& c : cases) EXPECT_EQ(texteSujetDetoure(c.part, c.duree, c.objet), c.texte);
    // Sizes are shown in units of 1048576 bytes: 86000000 gives 82.02 and 172000000 gives 164.03.
    // With a total of zero, no amounts are shown.
    EXPECT_EQ(texteProgressionInstallation("Téléchargement", 86000000, 172000000),
              "Téléchargement" + nb + ": 82 Mo sur 164");
    EXPECT_EQ(texteProgressionInstallation("Vérification", 5, 0), QStringLiteral("Vérification…"));
}

// Mattes an ellipse holding the chosen share of the image.
class DetoureurEllipse : public ai::Detoureur {
public:
    double part = 0.3;
    bool echoue = false;
    // The output is reset first, so a cancelled or failed call leaves no former matte behind.
    // Cancellation is tested before the failure switch and writes no error text. The step counter
    // is ignored here.
    bool detourer(const ai::PlanF32& image, ai::MasqueDetourage* m, const ai::ArretDetourage* arret,
                  std::atomic<int>*, std::string* erreur) override {
        *m = ai::MasqueDetourage{};
        if (arret && arret->demande) return false;
        if (echoue) {
            *erreur = "inférence du modèle de détourage : panne";
            return false;
        }
        const int w = image.width, h = image.height;
        m->plan = ai::PlanF32{w, h, 1, std::vector<float>(std::size_t(w) * h, 0.0f)};
        // The share must stay between 0 and 1, as n indexes the sorted pixels below. On 500 x 400
        // pixels, 0.002 gives exactly 400 pixels.
        const std::size_t n = std::size_t(std::llround(part * w * h));
        // Fill whole pixels, centre outwards, so the share is exact.
        std::vector<std::pair<double, std::size_t>> ordre;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ordre.push_back({std::hypot((x - w / 2.0) / w, (y - h / 2.0) / h), std::size_t(y) * w + x});
        // Pixels at equal distance are ordered by their index, so the same pixels are chosen on
        // each run.
        std::sort(ordre.begin(), ordre.end());
        for (std::size_t i = 0; i < n; ++i) m->plan.data[ordre[i].second] = 1.0f;
        m->partSujet = ai::partAuDessusDeMoitie(m->plan);
        return true;
    }
};

// The zone stays empty, so the whole image is matted unless a test sets one. The engine may be
// null.
TacheDetourage tache(std::shared_ptr<ai::Detoureur> d) {
    TacheDetourage t;
    t.detoureur = std::move(d);
    t.etape = std::make_shared<std::atomic<int>>(0);
    t.annulation = std::make_shared<TacheDetourage::Annulation>();
    t.base = std::make_shared<ImageBuffer>();
    t.base->width = 500, t.base->height = 400;
    t.base->pixels.assign(std::size_t(500) * 400 * 3, 18000);
    return t;
}

TEST(DetourageTache, SubjectThresholdsFailuresAndCancel) {
    arl_dev::application();
    auto d = std::make_shared<DetoureurEllipse>();
    struct Case {
        double part;
        bool masque;
    };
    // The two lowest rows bracket the smallest accepted subject: 0.1 % is refused and 0.2 % is
    // kept. The measured share is reported in both cases.
    for (const Case c : {Case{0.001, false}, Case{0.002, true}, Case{0.3, true}}) {
        SCOPED_TRACE(c.part);
        d->part = c.part;
        TacheDetourage t = tache(d);
        const DetourageResult r = executerDetourage(t);
        EXPECT_NEAR(r.part, c.part, 1e-5);
        EXPECT_EQ(!r.masque.weights.empty(), c.masque);
        EXPECT_EQ(r.erreur, c.masque ? QString() : QStringLiteral("Aucun sujet détecté dans cette photo."));
        EXPECT_EQ(r.detoureur, d);
        EXPECT_EQ(t.etape->load(), 12);
        EXPECT_GT(r.dureeMs, 0);  // the matting ran to its end
    }
    d->part = 0.3;
    TacheDetourage t = tache(d);
    t.annulation->arret.demande = true;
    DetourageResult a = executerDetourage(t);
    EXPECT_TRUE(a.annule);
    EXPECT_TRUE(a.erreur.isEmpty());
    d->echoue = true;
    DetourageResult e = executerDetourage(tache(d));
    EXPECT_EQ(e.erreur, "inférence du modèle de détourage : panne");
    // With no engine supplied and no such store directory, the run must end in an error text; its
    // wording is left open.
    TacheDetourage sansModele = tache(nullptr);
    sansModele.racineMagasin = "/inexistant";
    EXPECT_FALSE(executerDetourage(sansModele).erreur.isEmpty());
}

TEST(DetourageTache, AZoneRestrictsTheMatteAndKeepsItsPatches) {
    arl_dev::application();
    auto d = std::make_shared<DetoureurEllipse>();
    d->part = 0.1;
    TacheDetourage t = tache(d);
    t.zone = zoneCarree(100, 80, 0, 0, 30, 30);  // the top-left corner, outside the ellipse
    engine::ops::RasterRustine p{{0.1, 0.1, 0.2, 0.2}, 2, 2, {255, 255, 255, 255}};
    t.zone.rustines.push_back(p);
    const DetourageResult r = executerDetourage(t);
    // The matte misses the zone: the zone itself is cut out.
    ASSERT_FALSE(r.masque.weights.empty());
    // The zone covers 30/100 of the width and 30/80 of the height, so 0.1125 of the image. The
    // ellipse's own share of 0.1 falls outside the tolerance, so returning the unrestricted matte
    // would fail here.
    EXPECT_NEAR(r.part, 0.3 * 0.375, 0.01);
    ASSERT_EQ(r.masque.rustines.size(), 1u);
    EXPECT_EQ(r.masque.rustines[0], p);
}

}  // namespace
}  // namespace vantorel
