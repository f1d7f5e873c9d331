/*
 * Runs face analysis on synthetic pictures and checks what it writes into the portrait settings
 * (box, scale, masks, blemishes) and into the report beside them. Synthetic landmark sets go in
 * through a scripted runner that plays both detector and hair segmenter, or straight into
 * regionsPortrait where detection doesn't matter. Expected numbers come from the oval's geometry,
 * or from the same regions redrawn at image size with the ai tools. Masks are mostly read at pixel
 * centres, so such a check doesn't depend on the stored size. Failed and cancelled runs are
 * compared with settings filled beforehand, so a partial write shows up.
 */
#include "engine/ops/masks/raster_mask_sample.h"
#include "engine/ops/retouch/portrait_analysis.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ai/face_regions.h"
#include "engine/ops/retouch/portrait.h"
#include "engine/ops/masks/raster_mask_poids.h"
#include "tests/support/visage_synthetique.h"

namespace vantorel::engine::ops {
namespace {

// Test double of the face models: hands out hand-made landmark sets and
// hair planes, and records what it was asked.
class FakeFaceRunner final : public ai::DetecteurVisage, public ai::SegmenteurCheveux {
public:
    std::vector<ai::Visage> visages;
    bool echoue = false;
    std::string message;
    int maxDemande = -1;

    std::vector<ai::PlanF32> cheveux;  // one per face, in order; missing ones fail
    int appelsCheveux = 0;
    ai::OptionsCheveux optionsVues;
    CancelToken* arretPendantCheveux = nullptr;  // set by the first hair call

    bool detecter(const ai::PlanF32&, std::vector<ai::Visage>* out, std::string* erreur, int maxVisages) override {
        // The limit is noted and the list emptied before the failure branch, so a failing call
        // also leaves both in a known state. A value of -1 means the detector was not called.
        maxDemande = maxVisages;
        out->clear();
        if (echoue) {
            if (erreur != nullptr) *erreur = message;
            return false;
        }
        // Faces past the limit are dropped from the end: five offered under a limit of 4 leave the
        // first four.
        for (const ai::Visage& v : visages)
            if (int(out->size()) < maxVisages) out->push_back(v);
        return true;
    }

    bool masqueCheveux(const ai::PlanF32&, const ai::Visage&, const ai::OptionsCheveux& options,
                       ai::MasqueCheveux* sortie, std::string* erreur) override {
        optionsVues = options;
        *sortie = {};
        // The call goes on to succeed after cancelling, so the caller can learn of the stop from
        // the token alone and not from a failed segmentation.
        if (arretPendantCheveux != nullptr) arretPendantCheveux->cancel();
        // The counter moves before the range check, so failed calls are counted too. With an empty
        // list the first call takes index 0, finds no plane and fails.
        const std::size_t i = std::size_t(appelsCheveux++);
        if (i >= cheveux.size()) {
            if (erreur != nullptr) *erreur = "segmentation impossible";
            return false;
        }
        sortie->masque = cheveux[i];
        return true;
    }
};

// A flat skin tone.
ai::PlanF32 apImage(int w, int h) {
    // Three interleaved floats per pixel: pixel (x, y) starts at (y * w + x) * 3, the index used
    // wherever a test paints into such a plane.
    ai::PlanF32 p{w, h, 3, std::vector<float>(std::size_t(w) * h * 3)};
    for (std::size_t i = 0; i < p.data.size(); i += 3) p.data[i] = 0.8f, p.data[i + 1] = 0.6f, p.data[i + 2] = 0.5f;
    return p;
}

ai::PlanF32 apPlan(int w, int h, float v) { return {w, h, 1, std::vector<float>(std::size_t(w) * h, v)}; }

// Settings holding amounts and an older analysis, to show what changes.
PortraitSettings apAncien() {
    // Built afresh on each call, so a test can hand one copy to the analysis and compare it with
    // another. Box, scale and a blemish are filled along with the amounts, so clearing any of them
    // too early breaks the equality.
    PortraitSettings p;
    p.lissage = 40;
    p.eclairer = 25;
    p.visages = 3;
    p.echelle = 0.9;
    p.boite = {0.2, 0.2, 0.3, 0.3};
    p.taches = {PortraitSettings::Tache{0.5, 0.5, 0.01, 0.02, 0, 0.7}};
    return p;
}

// Turns a pixel index into a relative position at the pixel's centre: x = 100 of 200 gives 100.5 /
// 200 = 0.5025. W and H are the image's size, not the mask's, so a reduced mask is read at the
// same place.
float apEchantillon(const RasterMaskData& m, float x, float y, int W, int H) {
    return sampleRasterMask(m, (x + 0.5f) / float(W), (y + 0.5f) / float(H));
}

// A failed detection returns false with the detector's message; a detection that finds nobody
// returns true with an empty one. Both end before the hair step and keep the older analysis in the
// settings.
TEST(PortraitAnalysis, DetectorFailuresAndNoFaceLeaveTheSettings) {
    const ai::PlanF32 image = apImage(64, 64);
    struct Case {
        const char* nom;
        bool programme;  // the program's own detector
        bool echoue;
        bool resultat;
        std::string message;
    };
    const Case cases[] = {
        {"no runtime", true, false, false, ai::messageModelesVisageAbsents()},
        {"runner failure", false, true, false, "le detecteur a echoue"},
        {"no face", false, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        FakeFaceRunner runner;
        runner.echoue = c.echoue;
        runner.message = c.message;
        ai::DetecteurVisage& d = c.programme ? ai::detecteurVisageProgramme() : runner;
        PortraitSettings p = apAncien();
        // The report starts with stale values, so the zeros checked below must have been written
        // by the call. Progress stands at 3 in these cases, against 7 for a run that finishes.
        InfosAnalysePortrait infos{2, true, true, 0.5f, 4};
        std::string erreur;
        std::atomic<int> progres{0};
        EXPECT_EQ(analyserPortrait(image, d, &runner, &p, &infos, &erreur, nullptr, &progres), c.resultat);
        EXPECT_EQ(erreur, c.message);
        EXPECT_EQ(p, apAncien());
        EXPECT_EQ(infos.visages, 0);
        EXPECT_FALSE(infos.cheveuxRetires);
        EXPECT_EQ(infos.taches, 0);
        EXPECT_EQ(progres.load(), 3);
        EXPECT_EQ(runner.appelsCheveux, 0);
    }
}

TEST(PortraitAnalysis, OneFaceFillsTheRegionsRetouchingReads) {
    const int W = 200, H = 200;
    const ai::PlanF32 image = apImage(W, H);
    FakeFaceRunner runner;
    runner.visages = {tests::visageSynthetique({})};  // centre (100, 100), oval 80 x 110
    PortraitSettings p = apAncien();
    InfosAnalysePortrait infos;
    std::atomic<int> progres{0};
    // The hair segmenter, error string and cancel token may be null. Without a segmenter the hair
    // step takes nothing out, yet progress still reaches 7.
    ASSERT_TRUE(analyserPortrait(image, runner, nullptr, &p, &infos, nullptr, nullptr, &progres));
    EXPECT_EQ(runner.maxDemande, 4);
    EXPECT_EQ(progres.load(), 7);

    // The analysis replaces its own results, so the count goes from 3 to 1 and the old blemish
    // disappears, while the amounts 40 and 25 come through unchanged.
    EXPECT_EQ(p.visages, 1);
    EXPECT_FALSE(p.boucheOuverte);
    EXPECT_EQ(p.lissage, 40);
    EXPECT_EQ(p.eclairer, 25);
    // Face size 1.3 x 110; oval columns 60..139, rows 12 (forehead raised by
    // 0.3 x 110) to 154; margin 0.08 x 143.
    const double S = 143, A = 0.08 * S;
    // Scale: 143 / 200 = 0.715. With A = 11.44 the box runs from 48.56 / 200 = 0.2428 to 151.44 /
    // 200 = 0.7572 across, and from 0.56 / 200 = 0.0028 to 166.44 / 200 = 0.8322 down. The far
    // edges use 140 and 155, one past the last covered column and row.
    EXPECT_NEAR(p.echelle, S / H, 1e-5);
    EXPECT_NEAR(p.boite[0], (60 - A) / W, 1e-4);
    EXPECT_NEAR(p.boite[1], (12 - A) / H, 1e-4);
    EXPECT_NEAR(p.boite[2], (140 + A) / W, 1e-4);
    EXPECT_NEAR(p.boite[3], (155 + A) / H, 1e-4);
    EXPECT_TRUE(p.taches.empty());  // flat skin
    EXPECT_EQ(infos.visages, 1);
    EXPECT_FALSE(infos.cheveuxRetires);
    EXPECT_EQ(infos.rougeurIris, 0.f);

    // Full-size masks (no hair taken out, so no reduction).
    for (const RasterMaskData* m : {&p.peau, &p.visage, &p.blancs, &p.masqueIris, &p.masqueCernes}) {
        EXPECT_EQ(m->width, W);
        EXPECT_EQ(m->height, H);
    }
    // A closed mouth stores an empty teeth mask, not a full-size one of zeros.
    EXPECT_TRUE(rasterMaskVide(p.masqueDents));

    struct Point {
        const char* nom;
        float x, y;
        float peau, visage, blancs, iris, cernes;
    };
    // Skin is the face less brows, eyes and lips, so those points read 0 in peau but 1 in visage.
    // The white of the eye excludes the iris, while the area under the eye remains skin as well,
    // so two masks overlap there.
    const Point points[] = {
        {"cheek", 75, 125, 1, 1, 0, 0, 0},
        {"forehead above the mesh", 100, 35, 1, 1, 0, 0, 0},
        {"outside", 20, 20, 0, 0, 0, 0, 0},
        {"iris centre", 84, 91, 0, 1, 0, 1, 0},
        {"eye white", 76, 92, 0, 1, 1, 0, 0},
        {"eyebrow", 84, 79, 0, 1, 0, 0, 0},
        {"lips", 100, 132, 0, 1, 0, 0, 0},
        {"under the eye", 84, 102, 1, 1, 0, 0, 1},
    };
    for (const Point& q : points) {
        SCOPED_TRACE(q.nom);
        EXPECT_NEAR(apEchantillon(p.peau, q.x, q.y, W, H), q.peau, 0.02);
        EXPECT_NEAR(apEchantillon(p.visage, q.x, q.y, W, H), q.visage, 0.02);
        EXPECT_NEAR(apEchantillon(p.blancs, q.x, q.y, W, H), q.blancs, 0.02);
        EXPECT_NEAR(apEchantillon(p.masqueIris, q.x, q.y, W, H), q.iris, 0.02);
        EXPECT_NEAR(apEchantillon(p.masqueCernes, q.x, q.y, W, H), q.cernes, 0.02);
    }

    // Red-eye: the right iris red, the left one grey.
    ai::PlanF32 rouge = image;
    // The patch spans columns 70 to 99 and rows 80 to 103, around the iris centre at (84, 91). The
    // untouched skin tone scored 0 above, so one red iris out of two brings the report to about
    // 0.5.
    for (int y = 80; y < 104; ++y)
        for (int x = 70; x < 100; ++x) {
            float* o = rouge.data.data() + (std::size_t(y) * W + x) * 3;
            o[0] = 0.7f, o[1] = 0.1f, o[2] = 0.1f;
        }
    PortraitSettings q;
    ASSERT_TRUE(analyserPortrait(rouge, runner, nullptr, &q, &infos, nullptr, nullptr, nullptr));
    EXPECT_NEAR(infos.rougeurIris, 0.5f, 0.02f);
}

TEST(PortraitAnalysis, SeveralFacesSpanTheBoxAndKeepTheLargestScale) {
    struct Case {
        const char* nom;
        std::vector<tests::FormeVisage> formes;
        int visages;
        bool bouche;
    };
    // The small face keeps the default shape, the 80 x 110 oval at (100, 100). The fields
    // demiLargeur and demiHauteur are half sizes: 50 and 70 give an oval of 100 x 140.
    tests::FormeVisage petit, grand, ouvert;
    grand.cx = 300, grand.cy = 140, grand.demiLargeur = 50, grand.demiHauteur = 70;
    ouvert = grand;
    ouvert.ouverture = 0.25f;
    const Case cases[] = {
        {"two faces, mouths closed", {petit, grand}, 2, false},
        {"the second mouth open", {petit, ouvert}, 2, true},
        {"five offered, four analysed", {petit, grand, grand, grand, grand}, 4, false},
    };
    const int W = 400, H = 240;
    const ai::PlanF32 image = apImage(W, H);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        FakeFaceRunner runner;
        for (const auto& f : c.formes) runner.visages.push_back(tests::visageSynthetique(f));
        PortraitSettings p;
        InfosAnalysePortrait infos;
        ASSERT_TRUE(analyserPortrait(image, runner, nullptr, &p, &infos, nullptr, nullptr, nullptr));
        EXPECT_EQ(p.visages, c.visages);
        EXPECT_EQ(infos.visages, c.visages);
        // The larger face: 1.3 x 140. Box: columns 60..349, rows 12 (the
        // small face's raised forehead) to 209, widened by 0.08 S.
        const double S = 1.3 * 140, A = 0.08 * S;
        // S = 182 and A = 14.56, so the scale is 182 / 240 = 0.758 and the left edge 45.44 / 400 =
        // 0.1136. The scale follows the larger face although the small one comes first in the
        // list.
        EXPECT_NEAR(p.echelle, S / H, 1e-5);
        EXPECT_NEAR(p.boite[0], (60 - A) / W, 1e-4);
        // The margin would put the top at 12 - 14.56, above the image, so the edge is held at 0
        // and can be compared exactly.
        EXPECT_EQ(p.boite[1], 0.0);
        EXPECT_NEAR(p.boite[2], (350 + A) / W, 1e-4);
        EXPECT_NEAR(p.boite[3], (210 + A) / H, 1e-4);
        EXPECT_EQ(p.boucheOuverte, c.bouche);
        EXPECT_EQ(infos.boucheOuverte, c.bouche);
        EXPECT_EQ(rasterMaskVide(p.masqueDents), !c.bouche);
        // Both faces are in the face mask.
        EXPECT_GT(apEchantillon(p.visage, 100, 120, W, H), 0.98f);
        EXPECT_GT(apEchantillon(p.visage, 300, 170, W, H), 0.98f);
        // The probe lies 35 px below the centre of the large face, inside its open mouth: teeth
        // there, and therefore no skin.
        if (c.bouche) {
            EXPECT_GT(apEchantillon(p.masqueDents, 300, 140 + 35, W, H), 0.98f);
            EXPECT_LT(apEchantillon(p.peau, 300, 140 + 35, W, H), 0.02f);
        }
    }
}

TEST(PortraitAnalysis, HairComesOutOfTheFaceWhenItFits) {
    const int W = 200, H = 200;
    const ai::PlanF32 image = apImage(W, H);
    // Hair over the rows above 40 (the raised forehead).
    ai::PlanF32 frange = apPlan(W, H, 0.f);
    std::fill(frange.data.begin(), frange.data.begin() + 40 * W, 1.f);
    struct Case {
        const char* nom;
        std::vector<ai::PlanF32> cheveux;
        bool retires;
    };
    // A hair plane is used if it has one channel and the image's size. Anything else is treated
    // like a failed segmentation: the analysis still succeeds and the hair simply stays in the
    // face.
    const Case cases[] = {
        {"image-sized plane", {frange}, true},
        {"plane of another size", {apPlan(100, 100, 1.f)}, false},
        {"three-channel plane", {ai::PlanF32{W, H, 3, std::vector<float>(std::size_t(W) * H * 3, 1.f)}}, false},
        {"segmenter fails", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        FakeFaceRunner runner;
        runner.visages = {tests::visageSynthetique({})};
        runner.cheveux = c.cheveux;
        PortraitSettings p;
        InfosAnalysePortrait infos;
        std::atomic<int> progres{0};
        ASSERT_TRUE(analyserPortrait(image, runner, &runner, &p, &infos, nullptr, nullptr, &progres));
        EXPECT_EQ(runner.appelsCheveux, 1);
        EXPECT_FALSE(runner.optionsVues.cheveuxLongs);
        EXPECT_TRUE(runner.optionsVues.recadrerTete);
        EXPECT_FLOAT_EQ(runner.optionsVues.tailleRecadrage, 1.9f);
        EXPECT_FLOAT_EQ(runner.optionsVues.decalageRecadrage, 0.2f);
        EXPECT_FLOAT_EQ(runner.optionsVues.scoreMinimal, 0.5f);
        EXPECT_EQ(infos.cheveuxRetires, c.retires);
        EXPECT_EQ(progres.load(), 7);
        const float attendu = c.retires ? 0.f : 1.f;
        // Row 30 lies in the raised forehead (rows 12 to 44) and under the fringe, so it reads 0
        // once the hair is out and 1 otherwise. The cheek at row 125 is below the fringe and must
        // not change.
        EXPECT_NEAR(apEchantillon(p.visage, 100, 30, W, H), attendu, 0.02);
        EXPECT_NEAR(apEchantillon(p.peau, 100, 30, W, H), attendu, 0.02);
        EXPECT_GT(apEchantillon(p.peau, 75, 125, W, H), 0.98f);
        // The box still spans the whole oval.
        EXPECT_NEAR(p.boite[1], (12 - 0.08 * 143) / H, 1e-4);
    }

    // Hair of two faces: both planes count; a plane of the wrong size does
    // not wipe out the other face's hair.
    tests::FormeVisage droite;
    droite.cx = 300;
    ai::PlanF32 gauche = apPlan(400, 200, 0.f), aDroite = apPlan(400, 200, 0.f);
    // The first plane marks hair over columns 0 to 199, the second over 200 to 399, each above its
    // own face. Removing both therefore needs the two planes joined, not the last one kept.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            gauche.data[std::size_t(y) * 400 + x] = 1.f, aDroite.data[std::size_t(y) * 400 + x + 200] = 1.f;
    struct Paire {
        const char* nom;
        std::vector<ai::PlanF32> cheveux;
        bool gaucheRetire;
    };
    const Paire paires[] = {
        {"both fit", {gauche, aDroite}, true},
        {"the first of another size", {apPlan(200, 100, 1.f), aDroite}, false},
    };
    for (const Paire& c : paires) {
        SCOPED_TRACE(c.nom);
        FakeFaceRunner deux;
        deux.visages = {tests::visageSynthetique({}), tests::visageSynthetique(droite)};
        deux.cheveux = c.cheveux;
        PortraitSettings p;
        InfosAnalysePortrait infos;
        ASSERT_TRUE(analyserPortrait(apImage(400, 200), deux, &deux, &p, &infos, nullptr, nullptr, nullptr));
        EXPECT_TRUE(infos.cheveuxRetires);
        EXPECT_NEAR(apEchantillon(p.visage, 100, 30, 400, 200), c.gaucheRetire ? 0.f : 1.f, 0.02f);
        EXPECT_LT(apEchantillon(p.visage, 300, 30, 400, 200), 0.02f);
        EXPECT_GT(apEchantillon(p.visage, 300, 50, 400, 200), 0.98f);
    }
}

TEST(PortraitAnalysis, UnusableInputAndCancellationChangeNothing) {
    const ai::PlanF32 image = apImage(200, 200);
    tests::FormeVisage dehors;
    dehors.cx = -300;
    const ai::Visage visage = tests::visageSynthetique({});
    struct Case {
        const char* nom;
        ai::PlanF32 image;
        std::vector<ai::Visage> visages;
        bool arret;
    };
    // regionsPortrait returns false for an empty face list, whereas analyserPortrait reports
    // success when nobody is found. The oval centred at -300 covers columns -340 to -261, so
    // nothing of it is in the image. The inconsistent plane announces 200 x 200 x 3 = 120000
    // floats but holds 30, and has to be refused before its pixels are read.
    const Case cases[] = {
        {"oval wholly outside", image, {tests::visageSynthetique(dehors)}, false},
        {"no face", image, {}, false},
        {"grey plane", apPlan(200, 200, 0.5f), {visage}, false},
        {"inconsistent plane", ai::PlanF32{200, 200, 3, std::vector<float>(30, 0.5f)}, {visage}, false},
        {"cancelled", image, {visage}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        PortraitSettings p = apAncien();
        InfosAnalysePortrait infos;
        const CancelToken arret(c.arret);
        EXPECT_FALSE(regionsPortrait(c.image, c.visages, nullptr, &p, &infos, &arret, nullptr));
        EXPECT_EQ(p, apAncien());
        EXPECT_EQ(infos.visages, 0);
    }
    // Without settings to fill, the call returns false even though image and face are usable.
    EXPECT_FALSE(regionsPortrait(image, {visage}, nullptr, nullptr, nullptr, nullptr, nullptr));

    // Cancelled while the hair is segmented.
    FakeFaceRunner runner;
    runner.visages = {visage};
    runner.cheveux = {apPlan(200, 200, 0.f)};
    CancelToken arret;
    runner.arretPendantCheveux = &arret;
    PortraitSettings p = apAncien();
    std::atomic<int> progres{0};
    // The hair plane fits and the segmenter succeeds, so the stop has to be noticed after that
    // call. Progress ends at 4, one step past the 3 reached when detection finds nobody, and the
    // face already found must not reach the settings.
    EXPECT_FALSE(analyserPortrait(image, runner, &runner, &p, nullptr, nullptr, &arret, &progres));
    EXPECT_EQ(p, apAncien());
    EXPECT_EQ(progres.load(), 4);
}

TEST(PortraitAnalysis, BlemishesOfTheSkinAreStored) {
    const int W = 400, H = 400;
    ai::PlanF32 image = apImage(W, H);
    // A dark, slightly red dip on the right cheek and another outside the face.
    for (auto [sx, sy] : {std::pair{150, 250}, std::pair{20, 380}})
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // A Gaussian dip with a standard deviation of 3 px, since 2 x 3 x 3 = 18. At its
                // centre k = 0.3, so red falls by 15 % and green and blue by 30 %: (0.8, 0.6, 0.5)
                // becomes (0.68, 0.42, 0.35).
                const float k = 0.3f * std::exp(-float((x - sx) * (x - sx) + (y - sy) * (y - sy)) / 18.f);
                float* o = image.data.data() + (std::size_t(y) * W + x) * 3;
                o[0] *= 1 - 0.5f * k, o[1] *= 1 - k, o[2] *= 1 - k;
            }
    tests::FormeVisage f;
    f.cx = 200, f.cy = 210, f.demiLargeur = 120, f.demiHauteur = 150;
    FakeFaceRunner runner;
    runner.visages = {tests::visageSynthetique(f)};
    PortraitSettings p;
    InfosAnalysePortrait infos;
    ASSERT_TRUE(analyserPortrait(image, runner, nullptr, &p, &infos, nullptr, nullptr, nullptr));
    // The oval covers columns 80 to 319, so the dip at column 150 counts and the one at column 20
    // doesn't. The stored position is relative and points at the pixel's centre, hence 150.5 and
    // 250.5.
    ASSERT_EQ(p.taches.size(), 1u);
    EXPECT_EQ(infos.taches, 1);
    EXPECT_NEAR(p.taches[0].cx * W, 150.5, 1.5);
    EXPECT_NEAR(p.taches[0].cy * H, 250.5, 1.5);
}

TEST(PortraitAnalysis, HairTakenOutLetsTheFaceMasksShrink) {
    struct Case {
        int cote;
        bool frangeDouce;  // hair fading out over a tenth of the image, else no hair at all
        bool reduit;       // a standard size below the long side passes
    };
    for (const Case& c : {Case{300, false, false}, Case{1000, true, true}}) {
        SCOPED_TRACE(c.cote);
        const int cote = c.cote;
        tests::FormeVisage f;
        f.cx = f.cy = cote / 2.f;
        f.demiLargeur = 0.3f * cote;
        f.demiHauteur = 0.4f * cote;
        const ai::PlanF32 image = apImage(cote, cote);
        const std::vector<ai::Visage> visages = {tests::visageSynthetique(f)};
        ai::PlanF32 cheveux = apPlan(cote, cote, 0.f);
        // For a side of 1000 the hair is full down to row 350, one half at row 400 and gone from
        // row 450. The soft edge is what allows a smaller mask to pass.
        if (c.frangeDouce)
            for (int y = 0; y < cote; ++y)
                std::fill_n(cheveux.data.begin() + std::ptrdiff_t(y) * cote, cote,
                            std::clamp((0.45f * cote - float(y)) / (0.1f * cote), 0.f, 1.f));
        PortraitSettings p;
        InfosAnalysePortrait infos;
        ASSERT_TRUE(regionsPortrait(image, visages, &cheveux, &p, &infos, nullptr, nullptr));
        // True in the first case as well, where the plane is all zeros: a plane of the right size
        // counts as taken out whatever it holds.
        EXPECT_TRUE(infos.cheveuxRetires);
        // The skin itself, to judge the stored size against.
        ai::PlanF32 peau = ai::soustraireMasques(
            ai::masqueDeRegion(visages[0], ai::RegionVisage::OvaleVisage, cote, cote, 0.3f), cheveux);
        for (int r : {0, 1, 2, 3, 6})
            peau = ai::soustraireMasques(peau, ai::masqueDeRegion(visages[0], ai::RegionVisage(r), cote, cote));
        std::vector<std::pair<float, float>> interieur;
        // Landmarks are stored as three floats each, with x at 3n and y at 3n + 1.
        for (int n : ai::indicesInterieurDesLevres())
            interieur.emplace_back(visages[0].points[std::size_t(3 * n)], visages[0].points[std::size_t(3 * n + 1)]);
        peau = ai::soustraireMasques(peau, ai::rasteriserPolygone(interieur, cote, cote));
        // Sizes are tried from the smallest up, and the first whose band widening is at most 1.5
        // wins; if none passes, the full side stays. For a side of 300 only 256 is tried, as 384
        // is already too large.
        int attendu = cote;
        for (int s : {256, 384, 512, 768}) {
            if (s >= cote) break;
            if (rasterMaskElargissementBande(peau.data.data(), cote, cote, s, 1.f / 255) <= 1.5) {
                attendu = s;
                break;
            }
        }
        // Guards the test data: the case must really shrink, or really not, before the stored size
        // is compared.
        ASSERT_EQ(attendu < cote, c.reduit);
        EXPECT_EQ(std::max(p.peau.width, p.peau.height), attendu);
        EXPECT_LE(std::max(p.visage.width, p.visage.height), cote);
        // Masks without hair taken out stay at the analysed size.
        EXPECT_EQ(p.blancs.width, cote);
        EXPECT_EQ(p.masqueCernes.width, cote);
    }
}

// The stored masks against the same regions drawn at the image's size with
// the face-region tools, for faces turned, upside down or partly outside.
TEST(PortraitAnalysis, StoredMasksMatchWholeImageRegions) {
    struct Case {
        const char* nom;
        float cx, cy, angle, ouverture;
    };
    const Case cases[] = {
        {"upright, mouth open", 120, 110, 0, 0.3f},
        {"turned", 120, 110, 0.6f, 0.3f},
        {"upside down", 120, 110, float(M_PI), 0.02f},
        {"across the left edge", 15, 110, 0.2f, 0.3f},
        {"chin below the image", 120, 215, -0.3f, 0.3f},
    };
    // Width and height differ, so swapping them would show.
    const int W = 240, H = 230;
    const ai::PlanF32 image = apImage(W, H);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        tests::FormeVisage forme;
        forme.cx = c.cx, forme.cy = c.cy, forme.angle = c.angle, forme.ouverture = c.ouverture;
        const ai::Visage f = tests::visageSynthetique(forme);
        PortraitSettings p;
        ASSERT_TRUE(regionsPortrait(image, {f}, nullptr, &p, nullptr, nullptr, nullptr));

        using R = ai::RegionVisage;
        auto region = [&](R r) { return ai::masqueDeRegion(f, r, W, H, 0.3f); };
        const ai::PlanF32 visage = region(R::OvaleVisage);
        ai::PlanF32 exclu = ai::unirMasques(region(R::SourcilDroit), region(R::SourcilGauche));
        for (R r : {R::OeilDroit, R::OeilGauche, R::Levres}) exclu = ai::unirMasques(exclu, region(r));
        std::vector<std::pair<float, float>> interieur;
        for (int n : ai::indicesInterieurDesLevres())
            interieur.emplace_back(f.points[std::size_t(3 * n)], f.points[std::size_t(3 * n + 1)]);
        exclu = ai::unirMasques(exclu, ai::rasteriserPolygone(interieur, W, H));
        const ai::PlanF32 iris = ai::unirMasques(region(R::IrisDroit), region(R::IrisGauche));
        const ai::PlanF32 yeux = ai::unirMasques(region(R::OeilDroit), region(R::OeilGauche));
        struct Paire {
            const char* nom;
            // Refers to the mask inside p, which has to outlive this table; the reference plane
            // beside it is held by value.
            const RasterMaskData& stocke;
            ai::PlanF32 plan;
        };
        const Paire paires[] = {
            {"peau", p.peau, ai::soustraireMasques(visage, exclu)},
            {"visage", p.visage, visage},
            {"blancs", p.blancs, ai::soustraireMasques(yeux, iris)},
            {"iris", p.masqueIris, iris},
            {"dents", p.masqueDents, ai::masqueDents(f, W, H)},
            {"cernes", p.masqueCernes, ai::masqueCernes(f, W, H)},
        };
        for (const Paire& q : paires) {
            SCOPED_TRACE(q.nom);
            // The reference goes through the same conversion to 8-bit weights as a stored mask, so
            // the comparison is between integer levels and one level of rounding is allowed.
            const RasterMaskData attendu = rasterMaskFromWeights(q.plan.data.data(), W, H, 0);
            // A closed mouth, or one outside the image, stores no mask.
            if (std::none_of(q.plan.data.begin(), q.plan.data.end(), [](float v) { return v > 0; })) {
                EXPECT_TRUE(rasterMaskVide(q.stocke));
                continue;
            }
            ASSERT_EQ(q.stocke.width, W);
            ASSERT_EQ(q.stocke.height, H);
            ASSERT_EQ(q.stocke.weights.size(), attendu.weights.size());
            int ecart = 0;
            for (std::size_t i = 0; i < attendu.weights.size(); ++i)
                ecart = std::max(ecart, std::abs(int(q.stocke.weights[i]) - int(attendu.weights[i])));
            EXPECT_LE(ecart, 1);
        }
    }
}

TEST(PortraitAnalysis, RetouchingUsesTheAnalysisAtAnotherSize) {
    // Analysed on a 200 px preview, rendered at 400 px.
    FakeFaceRunner runner;
    runner.visages = {tests::visageSynthetique({})};
    PortraitSettings p;
    ASSERT_TRUE(analyserPortrait(apImage(200, 200), runner, nullptr, &p, nullptr, nullptr, nullptr, nullptr));
    // The amount is set after the analysis, which supplies just the masks, box and scale. These
    // are relative to the image, so they carry over from 200 px to 400 px.
    p.eclairer = 100;
    ImageF32 img(400, 400);
    for (std::size_t i = 0; i < img.data.size(); i += 3)
        img.data[i] = 0.8f, img.data[i + 1] = 0.6f, img.data[i + 2] = 0.5f;
    appliquerPortrait(img, p, nullptr);
    // Pixel (150, 250) is the cheek point (75, 125) of the preview. The box starts at 0.2428 x 400
    // = 97, so column 20 is outside and stays exact, while column 100 is inside but left of the
    // oval, which starts at 120.
    const float* joue = img.row(250) + 3 * 150;   // cheek
    const float* coin = img.row(20) + 3 * 20;     // outside the box
    const float* dehors = img.row(200) + 3 * 100;  // in the box, 20 px left of the oval
    EXPECT_GT(joue[1], 0.7f);
    EXPECT_EQ(coin[1], 0.6f);
    EXPECT_NEAR(dehors[1], 0.6f, 0.01f);
}

}  // namespace
}  // namespace vantorel::engine::ops
