// The stage table: what each descriptor says of its stage holds when the
// stage runs.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "engine/render/pipeline.h"
#include "engine/render/render_residency.h"
#include "engine/render/stages.h"
#include "tests/engine/support/test_images.h"

namespace vantorel::engine {
namespace {

// Checks the stage descriptors against the stages themselves: a stage whose actif answers false
// for some settings must leave the picture unchanged when applyStage runs it anyway. A renderer
// that skips inactive stages relies on that. The picture carries a value above 1, a negative one
// and a NaN, because a stage that clamps or rewrites such samples would pass unnoticed on an
// ordinary ramp. A second test pins the first and last stage of the GPU residency and looks at the
// descriptors outside it.
ImageF32 tableEtagesImage() {
    ImageF32 img = testimg::rampe(24, 16);
    img.data[0] = 1.7f;   // headroom
    img.data[4] = -0.02f;  // below black
    img.data[8] = std::numeric_limits<float>::quiet_NaN();
    return img;
}

// The bytes are compared because a NaN is unequal to itself under ==, so a float comparison would
// reject two untouched pictures. The dimensions are tested first, and a mismatch ends the
// comparison before memcmp reads the data.
bool tableEtagesMemes(const ImageF32& a, const ImageF32& b) {
    return a.width == b.width && a.height == b.height &&
           std::memcmp(a.data.data(), b.data.data(), a.data.size() * sizeof(float)) == 0;
}

// Each case sets one group (on top of a render version) and names the stage
// it must make active; every stage its descriptor calls inactive must then
// leave the picture bit for bit.
TEST(StageTable, InactiveStagesLeaveThePictureAndSetGroupsActivateTheirStage) {
    struct Case {
        const char* what;
        std::function<void(DevelopParams&)> change;
        Etage active;
    };
    // An atmosphere density on a mask must activate the dehaze stage by itself, with the global
    // dehaze setting left at its default.
    LocalMask brume;
    brume.effets.atmosphere.densite = 20;
    // The display case changes nothing, so its stage must be active on default settings. Naming a
    // look or a film simulation is enough to activate its stage; the loop below does not run
    // active stages, so the name \"absent\" is not looked up by them here.
    const Case cases[] = {
        {"display", [](DevelopParams&) {}, Etage::VersAffichage},
        {"flat field", [](DevelopParams& p) { p.lcc.enabled = true; }, Etage::LccFlatfield},
        {"negative", [](DevelopParams& p) { p.negative.mode = 1; }, Etage::Negatif},
        {"white balance", [](DevelopParams& p) { p.temperature = 20; }, Etage::BalanceBlancs},
        {"heal", [](DevelopParams& p) { p.heals.emplace_back(); }, Etage::Correcteur},
        {"capture sharpening", [](DevelopParams& p) { p.captureSharpen.amount = 40; }, Etage::NetteteCapture},
        {"exposure", [](DevelopParams& p) { p.exposure = 0.5; }, Etage::Exposition},
        {"dehaze", [](DevelopParams& p) { p.dehaze = 30; }, Etage::Dehaze},
        {"atmosphere mask", [&](DevelopParams& p) { p.masks.push_back(brume); }, Etage::Dehaze},
        {"sigmoid", [](DevelopParams& p) { p.renderCurveMode = 1; }, Etage::CourbeRendu},
        {"look", [](DevelopParams& p) { p.profilLookId = "absent"; }, Etage::ProfilLookRgb},
        {"defringe", [](DevelopParams& p) { p.defringe.amount = 40; }, Etage::Defringe},
        {"calibration", [](DevelopParams& p) { p.redHue = 10; }, Etage::Calibration},
        {"targeted colour", [](DevelopParams& p) { p.targetedColors.emplace_back(); }, Etage::CouleurCiblee},
        {"grading", [](DevelopParams& p) { p.colorGrading.global.sat = 20; }, Etage::Grading},
        {"match look", [](DevelopParams& p) { p.matchLook.enabled = true; }, Etage::AccordModele},
        {"film simulation", [](DevelopParams& p) { p.filmSim.clut = "absent"; }, Etage::SimulationFilm},
        {"texture", [](DevelopParams& p) { p.texture = 25; }, Etage::TextureClarte},
        {"generative fill", [](DevelopParams& p) { p.genFills.emplace_back(); }, Etage::RemplissageGeneratif},
        {"vignette", [](DevelopParams& p) { p.vignette.amount = -30; }, Etage::Vignette},
    };
    for (int version : {1, 2, 3, 4, 5, 7, 8, 10, 11, 12, 14}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " at version " << version);
            DevelopParams p;
            p.renderVersion = version;
            c.change(p);
            const ops::TraitsVersion traits = ops::traitsVersion(version);
            // Only the named stage is required to be active; other stages may be active too, and
            // the loop then skips them.
            EXPECT_TRUE(descripteurEtage(static_cast<int>(c.active)).actif(p, traits));
            for (int s = 0; s < kNombreEtages; ++s) {
                if (descripteurEtage(s).actif(p, traits)) continue;
                // A fresh picture for each inactive stage keeps a change made by one from being
                // blamed on the next. With 20 cases and 11 versions, the descriptors are tried on
                // 220 sets of settings.
                ImageF32 img = tableEtagesImage();
                ASSERT_TRUE(applyStage(s, img, p, nullptr, 400, PrimairesSortie::Srgb, false, nullptr));
                EXPECT_TRUE(tableEtagesMemes(img, tableEtagesImage())) << nomEtage(s) << " called inactive";
            }
        }
    }
}

// The residency spans the stages a GPU backend can take, and only they name
// what it takes.
TEST(StageTable, ResidencySpansTheStagesAGpuBackendTakes) {
    EXPECT_EQ(residenceDebut(), static_cast<int>(Etage::Exposition));
    EXPECT_EQ(residenceFin(), static_cast<int>(Etage::TextureClarte));
    // The check goes one way: a stage inside the span may also have a null gpuPrend without
    // failing here.
    for (int s = 0; s < kNombreEtages; ++s)
        if (s < residenceDebut() || s > residenceFin()) EXPECT_EQ(descripteurEtage(s).gpuPrend, nullptr) << nomEtage(s);
}

}  // namespace
}  // namespace vantorel::engine
