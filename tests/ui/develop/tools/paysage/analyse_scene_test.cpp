/*
 * Runs the landscape scene analysis on a fake panoptic model and checks the masks, the shares of
 * the image and the texts that come out. A task carries the segmenter, a stop flag, a base image
 * and the function that turns a plane of weights into a raster mask; executerAnalyseScene returns
 * a result that also holds the error or the cancelled mark. The fake's switches are changed
 * between runs, and its call count shows whether the model was reached. The class raster is tested
 * apart, on planes computed in the test, against the size search written out in full.
 */
#include "ui/develop/tools/paysage/analyse_scene.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/ops/masks/raster_mask_poids.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ai/masques_semantiques.h"

namespace vantorel {
namespace {

// A panoptic answer on a 32 x 24 grid: sky on the top third, vegetation on
// the bottom quarter (or none), two people in the middle.
class PanoptiqueDouble : public ai::SegmenteurSemantique {
public:
    bool vegetation = true;
    bool echoue = false;
    // Raised on entry, before the stop and failure checks, so 0 means that the model was not
    // called at all.
    int appels = 0;
    bool analyser(const ai::PlanF32& image, ai::AnalyseSemantique* a, ai::ArretSemantique* arret, std::atomic<int>*,
                  std::string* erreur) override {
        ++appels;
        *a = ai::AnalyseSemantique{};
        // A stop returns false with no error text, while a failure returns false with one; that
        // text is what separates the two for the caller.
        if (arret && arret->demande()) return false;
        if (echoue) {
            *erreur = "inférence du modèle des éléments du paysage : panne";
            return false;
        }
        // The answer keeps the size of the image received, but its masks live on their own 32 x 24
        // grid.
        a->largeur = image.width, a->hauteur = image.height, a->largeurMasques = 32, a->hauteurMasques = 24;
        for (auto& p : a->probabilites) p.assign(32 * 24, 0.0f);
        // Rows 0 to 7 of 24 at full probability in plane 0: a third of the image is sky. Rows 18
        // to 23 of plane 1 make the quarter of vegetation.
        for (int k = 0; k < 8 * 32; ++k) a->probabilites[0][std::size_t(k)] = 1.0f;
        if (vegetation)
            for (int k = 18 * 32; k < 24 * 32; ++k) a->probabilites[1][std::size_t(k)] = 1.0f;
        // The people stand on rows 10 to 15, at columns 8 to 11 and 20 to 23, so they touch
        // neither the sky nor the vegetation. The values are logits: 8 is a probability of about
        // 0.9997 and -8 of about 0.0003.
        for (int i = 0; i < 2; ++i) {
            std::vector<float> l(32 * 24, -8.0f);
            for (int y = 10; y < 16; ++y)
                for (int x = 8 + 12 * i; x < 12 + 12 * i; ++x) l[std::size_t(y) * 32 + x] = 8.0f;
            a->instances.push_back({1, 0.95f});
            a->logitsInstances.push_back(std::move(l));
        }
        return true;
    }
};

// Each call makes a new stop flag, so a stop asked of one task does not reach the next, even when
// both share a segmenter.
TacheAnalyseScene tacheScene(std::shared_ptr<ai::SegmenteurSemantique> s) {
    TacheAnalyseScene t;
    t.segmenteur = std::move(s);
    t.arret = std::make_shared<ai::ArretSemantique>();
    t.base = std::make_shared<ImageBuffer>();
    t.base->width = 640, t.base->height = 480;
    t.base->pixels.assign(std::size_t(640) * 480 * 3, 30000);
    // A direct reduction to 256 is enough here, as the edges of the fake's masks are not what
    // these tests measure.
    t.delimitation = [](const ai::PlanF32& m) {
        return engine::ops::rasterMaskFromWeights(m.data.data(), m.width, m.height, 256);
    };
    return t;
}

TEST(AnalyseScene, SkyAndVegetationMasksAndTheirText) {
    arl_dev::application();
    auto d = std::make_shared<PanoptiqueDouble>();
    const PaysageResult r = executerAnalyseScene(tacheScene(d));
    ASSERT_TRUE(r.erreur.isEmpty()) << r.erreur.toStdString();
    EXPECT_TRUE(r.paysage.analyse);
    EXPECT_FALSE(r.paysage.masqueCiel.weights.empty());
    EXPECT_FALSE(r.paysage.masqueVegetation.weights.empty());
    EXPECT_NEAR(r.partCiel, 1.0 / 3.0, 0.01);
    EXPECT_NEAR(r.partVegetation, 0.25, 0.01);
    // The analysis fills in the masks but leaves the sky setting at 0, so analysing does not
    // change the picture by itself.
    EXPECT_EQ(r.paysage.ciel, 0);
    EXPECT_EQ(r.segmenteur, d);

    const QString nb = QStringLiteral("\u00a0");
    PaysageResult t = r;
    // The measured duration varies from run to run, so it is replaced by a fixed one: 2500 ms
    // reads "2,5 s", and 1040 ms further down reads "1,0 s".
    t.dureeMs = 2500;
    EXPECT_EQ(texteSceneAnalysee(t), "Scène analysée en 2,5 s" + nb + ": ciel sur 33" + nb + "%, végétation sur 25" + nb + "%.");
    d->vegetation = false;
    PaysageResult sans = executerAnalyseScene(tacheScene(d));
    EXPECT_TRUE(sans.paysage.masqueVegetation.weights.empty());
    EXPECT_EQ(sans.partVegetation, 0);
    sans.dureeMs = 1040;
    EXPECT_EQ(texteSceneAnalysee(sans),
              "Scène analysée en 1,0 s" + nb + ": ciel sur 33" + nb + "%, aucune végétation détectée.");
}

TEST(AnalyseScene, StopFailureAndMissingModel) {
    arl_dev::application();
    auto d = std::make_shared<PanoptiqueDouble>();
    TacheAnalyseScene arretee = tacheScene(d);
    // The stop is asked before the run starts, which must give a cancelled result and not an
    // error.
    arretee.arret->demander();
    const PaysageResult a = executerAnalyseScene(arretee);
    EXPECT_TRUE(a.annulee);
    EXPECT_TRUE(a.erreur.isEmpty());
    EXPECT_FALSE(a.paysage.analyse);
    EXPECT_EQ(d->appels, 0);  // stopped before the render
    d->echoue = true;
    const PaysageResult e = executerAnalyseScene(tacheScene(d));
    EXPECT_EQ(e.erreur, "inférence du modèle des éléments du paysage : panne");
    TacheAnalyseScene sans = tacheScene(nullptr);
    // With no segmenter given and a store folder that does not exist, no model can be loaded: the
    // result carries an error and no segmenter.
    sans.racineMagasin = "/inexistant";
    const PaysageResult m = executerAnalyseScene(sans);
    EXPECT_FALSE(m.erreur.isEmpty());
    EXPECT_EQ(m.segmenteur, nullptr);

    engine::DevelopParams p;
    p.paysage.ciel = 40;
    p.paysage.analyse = true;
    p.relief.force = 30;
    p.exposure = 0.7;
    p.heals.emplace_back();
    // The scene is analysed without the landscape and relief settings, which go back to their
    // defaults, while the exposure and the heal spots are kept.
    const engine::DevelopParams q = reglagesPourAnalyseScene(p);
    EXPECT_EQ(q.paysage, engine::DevelopParams{}.paysage);
    EXPECT_EQ(q.relief, engine::DevelopParams{}.relief);
    EXPECT_EQ(q.exposure, 0.7);
    EXPECT_EQ(q.heals.size(), 1u);
}

// The stored raster of a class mask against its definition: the first
// size from 256 whose band widens at most 1.5 times, through the boundary
// mask of that size; soft edges qualify early, hard ones keep the plane's.
TEST(AnalyseScene, ClassRasterIsTheBoundaryMaskOfTheFirstFaithfulSize) {
    // The number of rows over which the weight falls from 1 to 0 across a wavy horizon. With 40,
    // at x = 0 where the edge is at row 400, the weight is 1 at row 380, 0.5 at 400 and 0 at 420;
    // with 0.2 the edge is practically a step.
    for (double douceur : {40.0, 8.0, 0.2}) {
        SCOPED_TRACE(douceur);
        ai::MasqueSemantique m;
        m.present = true;
        m.masque = {1024, 683, 1, std::vector<float>(1024 * 683)};
        for (int y = 0; y < 683; ++y)
            for (int x = 0; x < 1024; ++x)
                m.masque.data[std::size_t(y) * 1024 + x] =
                    std::clamp(float((400 + 80 * std::sin(x / 60.0) - y) / douceur + 0.5), 0.f, 1.f);
        const float* v = m.masque.data.data();
        // The plane's own width, kept when none of the smaller sizes holds the widening to 1.5.
        int cote = 1024;
        for (int taille : {256, 384, 512, 768})
            if (engine::ops::rasterMaskElargissementBande(v, 1024, 683, taille, 1.0f / 255) <= 1.5) {
                cote = taille;
                break;
            }
        const engine::ops::RasterMaskData attendu = engine::ops::rasterMaskPourDelimitation(v, 1024, 683, cote, 1.5);
        const engine::ops::RasterMaskData r = delimitationMasqueSemantique(m);
        EXPECT_EQ(r.width, attendu.width);
        EXPECT_EQ(r.height, attendu.height);
        EXPECT_EQ(r.weights, attendu.weights);
        if (douceur == 40.0) EXPECT_EQ(r.width, 256);
        if (douceur == 0.2) EXPECT_EQ(r.width, 1024);
    }
    // Left at its defaults, the mask is not marked present and must give an empty raster.
    ai::MasqueSemantique absent;
    EXPECT_TRUE(delimitationMasqueSemantique(absent).weights.empty());
}

}  // namespace
}  // namespace vantorel
