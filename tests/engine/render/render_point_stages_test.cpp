// The dispatcher's point stages: each calls its operation with the model
// that the render version selects.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/ops/tone_color/curve_tables.h"
#include "engine/ops/tone_color/exposure.h"
#include "engine/ops/tone_color/hsl_mixer.h"
#include "engine/ops/tone_color/tone.h"
#include "engine/ops/tone_color/vibrance.h"
#include "engine/ops/tone_color/white_balance.h"
#include "engine/render/pipeline.h"
#include "engine/render/stages.h"

namespace vantorel::engine {
namespace {

// Fills 105 samples with a repeatable pattern between 0 and 1.25: 0, 0.4625, 0.925, 0.125 and so
// on. Neighbouring channels differ and some values lie above 1.0, so a stage that clips or swaps
// channels shows in the comparison.
ImageF32 pointStagesImage() {
    ImageF32 img(7, 5);
    for (std::size_t i = 0; i < img.data.size(); ++i) img.data[i] = static_cast<float>((i * 37) % 101) / 80.0f;
    return img;
}

// Compares the float bits, 4 bytes a sample, with no tolerance: 0.0 and -0.0 differ, while two
// NaNs with the same bits match. The size test comes first so that memcmp stays inside both
// buffers.
bool pointStagesSame(const ImageF32& a, const ImageF32& b) {
    return a.data.size() == b.data.size() && std::memcmp(a.data.data(), b.data.data(), a.data.size() * 4) == 0;
}

// Each case runs on two identical images, once through applyStage with the settings made by set,
// once by calling the operation directly with literal arguments. A wrong version choice in the
// dispatcher then shows as a bit difference.
TEST(RenderPointStages, EachStageRunsItsOperationForTheVersion) {
    struct Case {
        const char* what;
        Etage stage;
        std::function<void(DevelopParams&)> set;
        std::function<void(ImageF32&)> expected;
    };
    using namespace ops;
    // The shoulder cases pin both ends of a range: versions 3 and 7 apply it, 2 and 8 do not. The
    // unknown curve mode 4 falls back to the shoulder at version 8 but to nothing at version 2.
    // For tone, the four trailing flags go from none at version 1 to two at 5 and four at 7, and
    // version 9 drops the last one.
    const Case cases[] = {
        {"white balance v1", Etage::BalanceBlancs, [](DevelopParams& p) { p.temperature = 30, p.tint = -10; },
         [](ImageF32& im) { applyWhiteBalance(im, 30, -10); }},
        {"white balance v2", Etage::BalanceBlancs,
         [](DevelopParams& p) { p.renderVersion = 2, p.temperature = 30, p.tint = -10; },
         [](ImageF32& im) { applyWhiteBalanceCat16(im, 30, -10); }},
        {"exposure v2", Etage::Exposition, [](DevelopParams& p) { p.renderVersion = 2, p.exposure = 0.8; },
         [](ImageF32& im) { applyExposure(im, 0.8, false); }},
        {"exposure v3", Etage::Exposition, [](DevelopParams& p) { p.renderVersion = 3, p.exposure = 0.8; },
         [](ImageF32& im) { applyExposure(im, 0.8, true); }},
        {"sigmoid", Etage::CourbeRendu,
         [](DevelopParams& p) { p.renderVersion = 9, p.renderCurveMode = 1, p.sigmoidContrast = 2, p.sigmoidSkew = 0.4; },
         [](ImageF32& im) { applySigmoid(im, {2, 0.4}); }},
        {"shoulder v3", Etage::CourbeRendu, [](DevelopParams& p) { p.renderVersion = 3; },
         [](ImageF32& im) { applyEpauleAffichage(im); }},
        {"shoulder v7", Etage::CourbeRendu, [](DevelopParams& p) { p.renderVersion = 7; },
         [](ImageF32& im) { applyEpauleAffichage(im); }},
        {"no shoulder v2", Etage::CourbeRendu, [](DevelopParams& p) { p.renderVersion = 2; }, [](ImageF32&) {}},
        {"no shoulder v8", Etage::CourbeRendu, [](DevelopParams& p) { p.renderVersion = 8; }, [](ImageF32&) {}},
        {"unknown mode v8", Etage::CourbeRendu, [](DevelopParams& p) { p.renderVersion = 8, p.renderCurveMode = 4; },
         [](ImageF32& im) { applyEpauleAffichage(im); }},
        {"unknown mode v2", Etage::CourbeRendu, [](DevelopParams& p) { p.renderVersion = 2, p.renderCurveMode = 4; },
         [](ImageF32&) {}},
        {"tone v1", Etage::Tons, [](DevelopParams& p) { p.contrast = 20, p.highlights = -30, p.blacks = 10; },
         [](ImageF32& im) { applyTone(im, {20, -30, 0, 0, 10, false, false, false, false}); }},
        {"tone v5", Etage::Tons,
         [](DevelopParams& p) { p.renderVersion = 5, p.highlights = -30, p.shadows = 40; },
         [](ImageF32& im) { applyTone(im, {0, -30, 40, 0, 0, true, true, false, false}); }},
        {"tone v7", Etage::Tons, [](DevelopParams& p) { p.renderVersion = 7, p.whites = 30, p.shadows = 40; },
         [](ImageF32& im) { applyTone(im, {0, 0, 40, 30, 0, true, true, true, true}); }},
        {"tone v9", Etage::Tons, [](DevelopParams& p) { p.renderVersion = 9, p.whites = 30, p.shadows = 40; },
         [](ImageF32& im) { applyTone(im, {0, 0, 40, 30, 0, true, true, true, false}); }},
        {"curves", Etage::Courbes, [](DevelopParams& p) { p.master = {{0, 20}, {255, 230}}, p.parametricCurve.darks = 30; },
         [](ImageF32& im) {
             // Curves read the settings object itself, so the direct call builds its own with the
             // same master points and darks value and leaves the rest at the defaults.
             DevelopParams q;
             q.master = {{0, 20}, {255, 230}};
             q.parametricCurve.darks = 30;
             applyCurves(im, q);
         }},
        {"hsl then vibrance", Etage::MelangeCouleur,
         [](DevelopParams& p) { p.hsl[3] = {20, -40, 10}, p.vibrance = 30, p.saturation = -10; },
         [](ImageF32& im) {
             std::array<HslBand, 8> bands{};
             bands[3] = {20, -40, 10};
             applyHslMixerVibrance(im, bands, 30, -10);
         }},
        {"black and white", Etage::MelangeCouleur,
         [](DevelopParams& p) { p.bwEnabled = true, p.bwMix[1] = 50, p.vibrance = 30; },
         [](ImageF32& im) {
             // The stage is also given vibrance 30, which this direct call leaves out: with black
             // and white enabled it must have no effect.
             std::array<double, 8> w{};
             w[1] = 50;
             applyBwMix(im, w);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DevelopParams p;
        c.set(p);
        ImageF32 viaStage = pointStagesImage(), direct = pointStagesImage();
        ASSERT_TRUE(applyStage(static_cast<int>(c.stage), viaStage, p, nullptr, 0, PrimairesSortie::Srgb, false,
                               nullptr));
        c.expected(direct);
        EXPECT_TRUE(pointStagesSame(viaStage, direct));
    }
}

// With the cancel flag already up, the stage still returns true and the mixer still runs, but the
// saturation of 50 is left out, so the result equals applyHslMixer alone.
TEST(RenderPointStages, RaisedCancelSkipsVibranceAfterTheMixer) {
    DevelopParams p;
    p.hsl[0] = {30, 0, 0};
    p.saturation = 50;
    const CancelToken cancel(true);
    ImageF32 viaStage = pointStagesImage(), direct = pointStagesImage();
    ASSERT_TRUE(applyStage(static_cast<int>(Etage::MelangeCouleur), viaStage, p, &cancel, 0, PrimairesSortie::Srgb,
                           false, nullptr));
    ops::applyHslMixer(direct, p.hsl);
    EXPECT_TRUE(pointStagesSame(viaStage, direct));
}

}  // namespace
}  // namespace vantorel::engine
