// The render's GPU residency policy, with a fake GPU backend that records
// when the residency opens, waits and closes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/compute/compute_backend.h"
#include "engine/render/pipeline.h"
#include "tests/engine/support/stage_runs.h"
#include "engine/render/render_cache.h"
#include "engine/render/render_residency.h"
#include "engine/render/stages.h"

namespace vantorel::engine {
namespace {

// Takes every resident stage (doing nothing) unless told otherwise, so that
// only the render's own waits show as flushes.
class ResidenceGpuFactice final : public compute::Backend {
public:
    // Empty handle: the fake keeps no pixels, so work it accepts leaves the caller's image as it
    // was.
    struct Poignee : compute::ResidentImage {};
    // Openings, waits, display encodings and closings, in call order since the last clear. The
    // other resident stages are accepted without an entry.
    std::vector<std::string> appels;
    bool accepteAffichage = true;
    bool toneV7 = true;

    int kind() const override { return 1; }
    std::string name() const override { return "factice"; }
    void gaussianBlur(const float*, float*, int, int, float) override {}
    void luminanceDenoise(const float*, float*, int, int, float) override {}
    void rgbToLuminance(const float*, float*, int, int) override {}
    // The detail and presence overloads on plain CPU pixels decline; only their resident versions
    // accept work.
    bool detailStage(float*, int, int, const compute::DetailStageParams&) override { return false; }
    bool presenceStage(float*, int, int, const compute::PresenceStageParams&) override { return false; }
    // The handle belongs to the caller until endResident deletes it, so each opening needs exactly
    // one closing.
    compute::ResidentImage* beginResident(float*, int, int) override {
        appels.push_back("ouverture");
        return new Poignee;
    }
    void endResident(compute::ResidentImage* image) override {
        appels.push_back("fermeture");
        delete image;
    }
    // Reports success without copying anything back, since the tests count the waits and do not
    // look for returned pixels.
    bool flushResident(compute::ResidentImage*) override {
        appels.push_back("attente");
        return true;
    }
    bool detailStage(compute::ResidentImage*, const compute::DetailStageParams&) override { return true; }
    bool presenceStage(compute::ResidentImage*, const compute::PresenceStageParams&) override { return true; }
    bool hslMixStage(compute::ResidentImage*, const compute::HslMixStageParams&) override { return true; }
    bool satVibStage(compute::ResidentImage*, const compute::SatVibStageParams&) override { return true; }
    bool bwMixStage(compute::ResidentImage*, const compute::BwMixStageParams&) override { return true; }
    bool exposureStage(compute::ResidentImage*, const compute::ExposureStageParams&) override { return true; }
    bool toneStage(compute::ResidentImage*, const compute::ToneStageParams&) override { return true; }
    bool supportsToneShoulders() const override { return true; }
    bool supportsToneV7() const override { return toneV7; }
    bool sigmoidStage(compute::ResidentImage*, const compute::SigmoidStageParams&) override { return true; }
    bool epauleStage(compute::ResidentImage*, const compute::EpauleStageParams&) override { return true; }
    bool curvesStage(compute::ResidentImage*, const compute::CurvesStageParams&) override { return true; }
    // The entry is written before the answer is given, so a refused display encoding appears in
    // the log too.
    bool toDisplayStage(compute::ResidentImage*, const compute::DisplayStageParams&) override {
        appels.push_back("affichage");
        return accepteAffichage;
    }
    double lastGpuMs() const override { return 0.0; }

    long nombre(const char* quoi) const { return std::count(appels.begin(), appels.end(), quoi); }
};

// Installs the fake backend around each test. The backend is registered by address and gpu is a
// member, so TearDown has to clear it before the fixture is destroyed.
class RenderResidency : public testing::Test {
protected:
    void SetUp() override {
        setComputeEnabled(true);
        setComputeBackend(&gpu);
        // A very low cost threshold, so that even the 8 by 6 test image goes to the GPU; TearDown
        // sets 5e7 again.
        setComputeMinCost(12);
    }
    void TearDown() override {
        setComputeBackend(nullptr);
        setComputeMinCost(5e7);
    }
    // Runs [first, end) on a small grey image and returns the calls.
    std::vector<std::string> run(const DevelopParams& p, int first, int end, RenderCache* cache = nullptr,
                                 std::vector<int> snapshots = {}) {
        // Each run starts with an empty log, so a later gpu.nombre call counts the latest run
        // only.
        gpu.appels.clear();
        ImageF32 img(8, 6);
        std::fill(img.data.begin(), img.data.end(), 0.4f);
        std::string err;
        ContexteRendu contexte;
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile
        // in a function returning a vector.
        EXPECT_TRUE(contexteEtages(p, PrimairesSortie::Srgb, nullptr, contexte, &err)) << err;
        // endStage is exclusive. The snapshot list goes in as pointer and count, and stays alive
        // through the call because snapshots is this function's own copy.
        EXPECT_TRUE(runStages(img,
                              {.contexte = contexte, .firstStage = first, .endStage = end, .cache = cache,
                               .snapshotStages = snapshots.data(), .snapshotCount = int(snapshots.size())},
                              &err))
            << err;
        return gpu.appels;
    }
    ResidenceGpuFactice gpu;
};

TEST_F(RenderResidency, OpensOnceAndWaitsOnlyWhereTheCpuTouchesTheImage) {
    DevelopParams p;  // version 1, neutral
    EXPECT_EQ(run(p, 0, kNombreEtages), (std::vector<std::string>{"ouverture", "affichage", "fermeture"}));

    p.redHue = 5;  // calibration runs on the CPU: one wait, in front of stage 17
    // This still reads the log of the neutral run: setting redHue has no effect on it until the
    // next run.
    EXPECT_EQ(gpu.nombre("attente"), 0);
    run(p, 0, kNombreEtages);
    EXPECT_EQ(gpu.nombre("attente"), 1);
    // Ending at Calibration leaves stage 17 out, so no CPU step needs the image and the wait
    // disappears.
    run(p, 0, static_cast<int>(Etage::Calibration));
    EXPECT_EQ(gpu.nombre("attente"), 0);

    // Outside the middle stages nothing opens.
    EXPECT_TRUE(run(p, 0, static_cast<int>(Etage::Exposition)).empty());
    EXPECT_TRUE(run(p, static_cast<int>(Etage::Masques), kNombreEtages).empty());

    // Closed at the masks stage, before the later stages run.
    const std::vector<std::string> appels = run(p, static_cast<int>(Etage::TextureClarte), kNombreEtages);
    // There is no display entry because the run starts at stage 23, after the display stage 12.
    EXPECT_EQ(appels, (std::vector<std::string>{"ouverture", "fermeture"}));
}

// Asks the waiting rule directly, without a render. The first two flags stay false in the table,
// so each answer depends on the stage, its settings and what the backend supports.
TEST_F(RenderResidency, WaitingRulePerStage) {
    struct Case {
        const char* what;
        Etage stage;
        void (*change)(DevelopParams&);
        bool waits;
    };
    // Each change is applied to fresh default settings. At version 11 the base curve needs a wait,
    // but curve mode 1 removes it; neuralNoise causes none while the permission flag is false.
    const Case cases[] = {
        {"neutral exposure stage", Etage::Exposition, [](DevelopParams&) {}, false},
        {"dehaze", Etage::Dehaze, [](DevelopParams& p) { p.dehaze = 10; }, true},
        {"depth light", Etage::Dehaze, [](DevelopParams& p) { p.lumiereProfondeur.avant = 0.5; }, true},
        {"base curve version 5", Etage::CourbeBase, [](DevelopParams& p) { p.renderVersion = 5; }, true},
        {"base curve version 11", Etage::CourbeBase, [](DevelopParams& p) { p.renderVersion = 11; }, true},
        {"base curve sigmoid", Etage::CourbeBase, [](DevelopParams& p) { p.renderVersion = 11, p.renderCurveMode = 1; },
         false},
        {"to display version 2", Etage::VersAffichage, [](DevelopParams& p) { p.renderVersion = 2; }, true},
        {"neural detail without permission", Etage::Detail, [](DevelopParams& p) { p.detail.neuralNoise = true; },
         false},
        {"defringe", Etage::Defringe, [](DevelopParams& p) { p.defringe.amount = 3; }, true},
        {"tone version 7 unsupported", Etage::Tons, [](DevelopParams& p) { p.renderVersion = 7; }, true},
        {"targeted colours", Etage::CouleurCiblee, [](DevelopParams& p) { p.targetedColors.emplace_back(); }, true},
        {"grading blending", Etage::Grading, [](DevelopParams& p) { p.colorGrading.blending = 60; }, true},
        {"match look", Etage::AccordModele, [](DevelopParams& p) { p.matchLook.enabled = true; }, true},
        {"film simulation", Etage::SimulationFilm, [](DevelopParams& p) { p.filmSim.clut = "x"; }, true},
        {"texture", Etage::TextureClarte, [](DevelopParams& p) { p.texture = 10; }, false},
    };
    // Needed by the version 7 tone case, which waits because the backend reports no support; the
    // fake's default is true.
    gpu.toneV7 = false;
    for (const Case& c : cases) {
        DevelopParams p;
        c.change(p);
        EXPECT_EQ(residenceDoitAttendre(static_cast<int>(c.stage), p, false, false, gpu), c.waits) << c.what;
    }
    DevelopParams neural;
    neural.detail.neuralDeblur = true;
    // With the permission flag true, a neural setting does make the detail stage wait. In the next
    // check the second flag forces a wait by itself, even for curves with default settings.
    EXPECT_TRUE(residenceDoitAttendre(static_cast<int>(Etage::Detail), neural, true, false, gpu));
    EXPECT_TRUE(residenceDoitAttendre(static_cast<int>(Etage::Courbes), DevelopParams{}, false, true, gpu));
}

// Stage 15 lies inside the residency and costs the one wait. Stage 24 is the masks stage, where
// the residency closes anyway, so its snapshot adds none. Both still reach the cache.
TEST_F(RenderResidency, SnapshotsInsideTheResidencyWait) {
    DevelopParams p;
    RenderCache cache;
    run(p, 0, kNombreEtages, &cache, {15, 24});
    EXPECT_EQ(gpu.nombre("attente"), 1);
    EXPECT_EQ(cache.noeuds.size(), 2u);
}

TEST_F(RenderResidency, DisplayEncodingOnTheGpuSkipsTheCpuLoop) {
    DevelopParams p;
    const int vers = static_cast<int>(Etage::VersAffichage);
    // When the fake accepts, it leaves the pixels alone, so a value still at 0.2 shows that the
    // CPU loop did not run as well. When it refuses, the CPU has to encode: 1.055 * 0.2^(1/2.4) -
    // 0.055 is about 0.4845.
    for (bool accepte : {true, false}) {
        gpu.accepteAffichage = accepte;
        ImageF32 img(8, 6);
        std::fill(img.data.begin(), img.data.end(), 0.2f);
        // Inside a residency opened at stage 7 of the run.
        ASSERT_TRUE(testrun::etagesSeuls(img, p, static_cast<int>(Etage::Exposition), nullptr, PrimairesSortie::Srgb,
                                         vers + 1, nullptr, nullptr));
        if (accepte)
            EXPECT_EQ(img.data[0], 0.2f);
        else
            EXPECT_NEAR(img.data[0], 0.4845f, 1e-3);  // sRGB encoding of 0.2
    }
}

}  // namespace
}  // namespace vantorel::engine
