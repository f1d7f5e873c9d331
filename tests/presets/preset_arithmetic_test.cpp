#include "presets/preset_arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/model/camera_rendering_check.h"
#include "engine/model/develop_json.h"
#include "engine/ops/camera/camera_rendering_validation.h"

namespace vantorel::presets {
namespace {

using engine::CurvePoint;
using engine::DevelopParams;

TEST(PresetArithmetic, DoserClampsTheStrengthAndCopiesTheEnds) {
    DevelopParams base, full;
    base.exposure = 10;
    full.exposure = 20;
    base.targetedIsolation = 2;
    full.targetedIsolation = 3;
    EXPECT_EQ(doserPreset(base, full, -0.2), base);
    EXPECT_EQ(doserPreset(base, full, 0), base);
    EXPECT_EQ(doserPreset(base, full, 1.7), full);
    EXPECT_EQ(doserPreset(base, full, 1), full);
    EXPECT_EQ(doserPreset(base, full, std::nan("")), base);
}

TEST(PresetArithmetic, DoserBlendsByKind) {
    DevelopParams base, full;
    base.exposure = 10;
    full.exposure = 20;
    full.renderVersion = 3;  // an integer setting: switches at half strength
    full.demosaic = "amaze";  // a text: full's as soon as the strength is above 0
    full.bwEnabled = true;   // a boolean: switches at half strength
    base.master = {{0, 0}, {128, 100}, {255, 200}};
    full.master = {{0, 20}, {128, 140}, {255, 255}};
    base.red = {{0, 0}, {255, 255}};
    full.red = {{0, 10}, {64, 60}, {128, 130}, {192, 200}, {255, 250}};
    base.targetedIsolation = 1;

    const DevelopParams t03 = doserPreset(base, full, 0.3);
    EXPECT_DOUBLE_EQ(t03.exposure, 13);
    EXPECT_EQ(t03.renderVersion, 1);
    EXPECT_EQ(t03.demosaic, "amaze");
    EXPECT_FALSE(t03.bwEnabled);
    EXPECT_EQ(t03.red, base.red);  // lists of another length switch whole
    EXPECT_EQ(t03.targetedIsolation, -1);

    const DevelopParams t05 = doserPreset(base, full, 0.5);
    EXPECT_DOUBLE_EQ(t05.exposure, 15);
    EXPECT_EQ(t05.renderVersion, 3);
    EXPECT_TRUE(t05.bwEnabled);
    EXPECT_EQ(t05.master, (std::vector<CurvePoint>{{0, 10}, {128, 120}, {255, 227.5}}));
    EXPECT_EQ(t05.red, full.red);
}

TEST(PresetArithmetic, DoserMovesWhatOnlyTheBaseSetsTowardTheDefault) {
    DevelopParams base, full;
    base.grain.amount = 40;  // full has the default grain
    base.masks.resize(1);    // the default has no mask
    const DevelopParams t = doserPreset(base, full, 0.25);
    EXPECT_DOUBLE_EQ(t.grain.amount, 30);
    EXPECT_EQ(t.masks.size(), 1u);
    EXPECT_TRUE(doserPreset(base, full, 0.75).masks.empty());
}

TEST(PresetArithmetic, SuperposerLaysWhatThePresetSets) {
    DevelopParams base;
    base.exposure = 0.5;
    base.contrast = 12;
    base.masks.resize(2);
    base.masks[0].name = "ciel";
    base.targetedIsolation = 4;

    DevelopParams preset;
    preset.contrast = 30;
    preset.masks.resize(1);
    preset.masks[0].name = "sujet";

    const DevelopParams r = superposerPreset(base, preset);
    EXPECT_EQ(r.exposure, 0.5);  // the preset's default exposure does not override
    EXPECT_EQ(r.contrast, 30);
    ASSERT_EQ(r.masks.size(), 1u);
    EXPECT_EQ(r.masks[0].name, "sujet");
    EXPECT_EQ(r.targetedIsolation, -1);

    DevelopParams attendu = base;
    attendu.targetedIsolation = -1;
    EXPECT_EQ(superposerPreset(base, DevelopParams()), attendu);

    // A curve that differs from the default replaces the base's whole.
    DevelopParams courbe;
    courbe.master = {{0, 5}, {255, 250}};
    base.master = {{0, 0}, {64, 70}, {255, 255}};
    EXPECT_EQ(superposerPreset(base, courbe).master, courbe.master);
}

TEST(PresetArithmetic, RetirerTakesBackOnlyWhatThePresetStillHolds) {
    DevelopParams before;
    before.exposure = 0;
    before.contrast = 7;
    before.targetedIsolation = 5;
    DevelopParams after = before;
    after.exposure = 0.35;
    after.highlights = 12.004;
    after.shadows = 20;

    DevelopParams current = after;
    current.highlights = 12;  // the control rounded the preset's value
    current.shadows = 25;     // changed by the user since
    current.whites = 3;       // changed by the user, untouched by the preset
    current.targetedIsolation = 2;
    const DevelopParams r = retirerPreset(current, before, after);
    EXPECT_EQ(r.exposure, 0);
    EXPECT_EQ(r.highlights, 0);
    EXPECT_EQ(r.shadows, 25);
    EXPECT_EQ(r.whites, 3);
    EXPECT_EQ(r.contrast, 7);
    EXPECT_EQ(r.targetedIsolation, 2);

    current.exposure = 0.5;
    EXPECT_EQ(retirerPreset(current, before, after).exposure, 0.5);
    current.exposure = 0.35;
    current.targetedIsolation = -1;
    EXPECT_EQ(retirerPreset(current, before, before), current);
}

TEST(PresetArithmetic, HoverPreviewRoundTrip) {
    DevelopParams photo;
    photo.exposure = 0.7;
    photo.masks.resize(2);
    DevelopParams p1, p2;
    p1.contrast = 20;
    p1.vignette.amount = -15;
    p2.vibrance = 30;

    const DevelopParams avecP1 = superposerPreset(photo, p1);
    // The pointer moves to the next preset: p1 comes out, p2 goes in.
    const DevelopParams avecP2 = superposerPreset(retirerPreset(avecP1, photo, avecP1), p2);
    DevelopParams attendu = photo;
    attendu.vibrance = 30;
    attendu.targetedIsolation = -1;
    EXPECT_EQ(avecP2, attendu);
}

// The develop reader refuses a camera rendering its installed check rejects:
// the combined settings are then not readable and the fallback is returned.
bool arithTestRefuserRendu(const engine::CameraProfile& profil, std::string* erreur) {
    if (profil.boitierTramevoile.find("refus") == std::string::npos) return true;
    if (erreur) *erreur = "refus";
    return false;
}

TEST(PresetArithmetic, RefusedCombinationsGiveTheFallback) {
    struct Restaurer {
        ~Restaurer() { engine::installerVerificationRenduBoitier(&engine::ops::validerRenduBoitier); }
    } restaurer;
    engine::installerVerificationRenduBoitier(&arithTestRefuserRendu);
    DevelopParams illisible;
    illisible.cameraProfile.boitierTramevoile = R"({"refus":1})";
    DevelopParams base;
    base.exposure = 1;
    EXPECT_EQ(superposerPreset(base, illisible), illisible);
    EXPECT_EQ(doserPreset(base, illisible, 0.5), illisible);
    EXPECT_EQ(retirerPreset(illisible, base, DevelopParams()), illisible);
    engine::installerVerificationRenduBoitier(nullptr);  // the structural check takes it
    EXPECT_EQ(superposerPreset(base, illisible).exposure, 1);
}

}  // namespace
}  // namespace vantorel::presets
