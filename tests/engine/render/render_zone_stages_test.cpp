// The dispatcher's neighbourhood and zone stages: each calls its operation
// with the weights and switches that the render version selects.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/ops/tone_color/calibration.h"
#include "engine/ops/detail/capture_sharpen.h"
#include "engine/ops/tone_color/color_grading.h"
#include "engine/ops/detail/defringe.h"
#include "engine/ops/tone_color/dehaze.h"
#include "engine/ops/detail/detail.h"
#include "engine/ops/detail/texture_clarity.h"
#include "engine/render/pipeline.h"
#include "engine/render/stages.h"

namespace vantorel::engine {
namespace {

// Runs a stage through applyStage and calls the matching ops function directly on an identical
// picture, then requires the two results to agree bit for bit. The test's table pairs the settings
// given to the stage with the exact arguments expected of the direct call, so a wrong luma weight,
// switch or order can show up as a byte difference. The picture depends on the sample index alone,
// which lets separate calls stand in for copies; its samples run from 0 to 100/90, about 1.11, so
// some lie above 1.
ImageF32 zoneStagesImage() {
    ImageF32 img(23, 17);
    for (std::size_t i = 0; i < img.data.size(); ++i) img.data[i] = static_cast<float>((i * 37) % 101) / 90.0f;
    return img;
}

TEST(RenderZoneStages, EachStageRunsItsOperationForTheVersion) {
    // The iso reaches only the stage side, so a case that depends on it must spell out the
    // resulting settings in expected.
    struct Case {
        const char* what;
        Etage stage;
        float iso;
        std::function<void(DevelopParams&)> set;
        std::function<void(ImageF32&)> expected;
    };
    using namespace ops;
    // Cases that set no renderVersion keep the DevelopParams default, where the direct calls
    // expect Rec. 709 weights; the version 3, 9 and 12 cases expect Rec. 2020. Local dehaze is not
    // a simple threshold on the version: 11 and 14 take applyDehazeLocal, while 12 takes
    // applyDehaze with its three switches on.
    const Case cases[] = {
        {"capture v1", Etage::NetteteCapture, 0, [](DevelopParams& p) { p.captureSharpen.amount = 70, p.captureSharpenRadius = 0.6; },
         [](ImageF32& im) { applyCaptureSharpen(im, {70, 0.6}, kLumaRec709, false); }},
        {"capture v3", Etage::NetteteCapture, 0, [](DevelopParams& p) { p.renderVersion = 3, p.captureSharpen.amount = 70; },
         [](ImageF32& im) { applyCaptureSharpen(im, {70, 1}, kLumaRec2020, true); }},
        {"dehaze v3", Etage::Dehaze, 0, [](DevelopParams& p) { p.renderVersion = 3, p.dehaze = 40; },
         [](ImageF32& im) { applyDehaze(im, 40, kLumaRec2020, true, false, false); }},
        {"dehaze v1 adding", Etage::Dehaze, 0, [](DevelopParams& p) { p.dehaze = -40; },
         [](ImageF32& im) { applyDehaze(im, -40, kLumaRec709, false, false, false); }},
        {"dehaze v9 adding", Etage::Dehaze, 0, [](DevelopParams& p) { p.renderVersion = 9, p.dehaze = -40; },
         [](ImageF32& im) { applyDehaze(im, -40, kLumaRec2020, true, true, true); }},
        {"dehaze v12", Etage::Dehaze, 0, [](DevelopParams& p) { p.renderVersion = 12, p.dehaze = 40; },
         [](ImageF32& im) { applyDehaze(im, 40, kLumaRec2020, true, true, true); }},
        {"dehaze v11 local", Etage::Dehaze, 0, [](DevelopParams& p) { p.renderVersion = 11, p.dehaze = 40; },
         [](ImageF32& im) { applyDehazeLocal(im, 40, true, 0, 0); }},
        {"dehaze v14 local", Etage::Dehaze, 0, [](DevelopParams& p) { p.renderVersion = 14, p.dehaze = -30; },
         [](ImageF32& im) { applyDehazeLocal(im, -30, true, 0, 0); }},
        {"detail with the ISO floor", Etage::Detail, 3200,
         [](DevelopParams& p) { p.detail.autoNoise = true, p.detail.luminanceNoise = 10, p.detail.colorNoise = 50; },
         [](ImageF32& im) {
             DevelopParams::Detail d;
             // At ISO 3200 automatic noise raises the luminance setting from 10 to 25, while the
             // colour setting of 50 comes through unchanged: the ISO sets a minimum, not a
             // replacement.
             d.autoNoise = true, d.luminanceNoise = 25, d.colorNoise = 50;
             applyDetail(im, d);
         }},
        {"detail without ISO", Etage::Detail, 0,
         [](DevelopParams& p) { p.detail.autoNoise = true, p.detail.sharpenAmount = 40; },
         [](ImageF32& im) {
             // autoNoise is left at its default here: with an ISO of 0 the automatic setting must
             // add nothing to the sharpening.
             DevelopParams::Detail d;
             d.sharpenAmount = 40;
             applyDetail(im, d);
         }},
        {"defringe", Etage::Defringe, 0, [](DevelopParams& p) { p.defringe = {80, 200}; },
         [](ImageF32& im) { applyDefringe(im, {80, 200}); }},
        {"calibration", Etage::Calibration, 0,
         [](DevelopParams& p) { p.shadowTint = 20, p.greenHue = -40, p.blueSaturation = 30; },
         [](ImageF32& im) {
             Calibration c;
             c.shadowTint = 20, c.greenHue = -40, c.blueSaturation = 30;
             applyCalibration(im, c);
         }},
        {"grading then split toning", Etage::Grading, 0,
         [](DevelopParams& p) {
             p.colorGrading.midtones = {40, 30, 10};
             p.splitToning = {50, 40, 220, 30, -20};
         },
         [](ImageF32& im) {
             ColorGrading g;
             g.midtones = {40, 30, 10};
             // Split toning works on the graded picture, so swapping these two calls could give
             // other bytes.
             applyColorGrading(im, g);
             applySplitToning(im, {50, 40, 220, 30, -20});
         }},
        {"texture and clarity", Etage::TextureClarte, 0, [](DevelopParams& p) { p.texture = 30, p.clarity = -20; },
         [](ImageF32& im) { applyTextureClarity(im, 30, -20); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DevelopParams p;
        c.set(p);
        ImageF32 viaStage = zoneStagesImage(), direct = zoneStagesImage();
        ASSERT_TRUE(applyStage(static_cast<int>(c.stage), viaStage, p, nullptr, c.iso, PrimairesSortie::Srgb, false,
                               nullptr));
        c.expected(direct);
        EXPECT_EQ(std::memcmp(viaStage.data.data(), direct.data.data(), direct.data.size() * 4), 0);
        // Equality alone would also pass if the stage and the operation both did nothing, so the
        // result must differ from a fresh, untouched picture.
        EXPECT_NE(std::memcmp(viaStage.data.data(), zoneStagesImage().data.data(), direct.data.size() * 4), 0)
            << "the stage changed nothing";
    }
}

}  // namespace
}  // namespace vantorel::engine
