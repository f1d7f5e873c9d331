/*
 * Checks which develop settings survive when a look is reduced to those it may carry, first on
 * parameters filled by hand and then on XMP text. restreindreAuxReglagesCaches acts as the filter,
 * and reglagesCachesProfilLook must return settings that already satisfy it. Everything outside
 * the permitted set goes back to its default.
 */
#include "presets/look_hidden_settings.h"

#include <gtest/gtest.h>

#include "tests/presets/look_test_support.h"

namespace vantorel::presets {
namespace {

using engine::DevelopParams;

// The input mixes permitted and forbidden settings, all moved off their defaults, so a forbidden
// one that slipped through would show in the comparison of the whole structure.
TEST(LookHiddenSettings, RestrictionKeepsOnlyWhatALookMayCarry) {
    DevelopParams p;
    // Kept.
    p.contrast = 20;
    p.highlights = -30;
    p.shadows = 15;
    p.whites = 5;
    p.blacks = -5;
    p.texture = 10;
    p.clarity = 12;
    p.dehaze = 3;
    p.vibrance = 7;
    p.saturation = -4;
    p.parametricCurve.shadows = 9;
    p.parametricCurve.midtoneSplit = 40;
    p.master = {{0, 10}, {255, 240}};
    p.blue = {{0, 0}, {128, 140}, {255, 255}};
    p.hsl[3].hue = 11;
    p.colorGrading.midtones.sat = 22;
    p.colorGrading.blending = 70;
    p.splitToning.shadowHue = 210;
    p.redHue = 6;
    p.shadowTint = -3;
    p.sigmoidContrast = 2.25;
    p.sigmoidSkew = 0.3;
    // Reset, though inside the copied groups.
    p.exposure = 1;
    p.renderCurveMode = 1;
    p.negative.mode = 1;
    p.cameraProfile.dcp = "/profils/camera.dcp";
    p.profilLookId = "ardelune";
    p.profilLookIntensite = 60;
    p.targetedColors.resize(1);
    p.matchLook.enabled = true;
    // Outside the copied groups.
    p.temperature = 5000;
    p.tint = 12;
    p.bwEnabled = true;
    p.grain.amount = 40;
    p.detail.sharpenAmount = 80;
    p.geometry.cropLeft = 0.2;
    p.lens.enabled = true;
    p.masks.resize(1);
    p.renderVersion = 3;

    // Starts from the defaults and fills in only what may survive. A setting newly allowed by the
    // filter has to be set in both p and attendu, otherwise this test does not cover it.
    DevelopParams attendu;
    attendu.contrast = 20;
    attendu.highlights = -30;
    attendu.shadows = 15;
    attendu.whites = 5;
    attendu.blacks = -5;
    attendu.texture = 10;
    attendu.clarity = 12;
    attendu.dehaze = 3;
    attendu.vibrance = 7;
    attendu.saturation = -4;
    attendu.parametricCurve = p.parametricCurve;
    attendu.master = p.master;
    attendu.blue = p.blue;
    attendu.hsl = p.hsl;
    attendu.colorGrading = p.colorGrading;
    attendu.splitToning = p.splitToning;
    attendu.redHue = 6;
    attendu.shadowTint = -3;
    attendu.sigmoidContrast = 2.25;
    attendu.sigmoidSkew = 0.3;
    EXPECT_TRUE(restreindreAuxReglagesCaches(p) == attendu);
    // Spells out the neutral values, since the comparison above would not notice if a default
    // itself changed.
    EXPECT_EQ(restreindreAuxReglagesCaches(p).exposure, 0);
    EXPECT_EQ(restreindreAuxReglagesCaches(p).temperature, 0);
    EXPECT_EQ(restreindreAuxReglagesCaches(p).contrast, 20);
    EXPECT_TRUE(restreindreAuxReglagesCaches(DevelopParams{}) == DevelopParams{});
}

TEST(LookHiddenSettings, ReadFromALookXmp) {
    // The first argument supplies attributes and the second a nested look element. Exposure, white
    // balance, sharpening and grain are there to be dropped.
    const std::string xmp = looktest::xmpLookTest(
        "crs:PresetType=\"Look\" crs:Exposure2012=\"+1.5\" crs:Contrast2012=\"+25\" crs:Temperature=\"5000\" "
        "crs:WhiteBalance=\"Custom\" crs:Clarity2012=\"+10\" crs:SaturationAdjustmentRed=\"-20\" "
        "crs:Sharpness=\"60\" crs:GrainAmount=\"30\"",
        "<crs:Look><rdf:Description crs:Name=\"Ardelune profile\" crs:Amount=\"0.5\"/></crs:Look>");
    const DevelopParams r = reglagesCachesProfilLook(xmp);
    EXPECT_EQ(r.contrast, 25);
    EXPECT_EQ(r.clarity, 10);
    EXPECT_EQ(r.hsl[0].sat, -20);
    EXPECT_EQ(r.exposure, 0);
    EXPECT_EQ(r.temperature, 0);
    EXPECT_EQ(r.grain, DevelopParams{}.grain);
    // The nested name and its amount of 0.5 must not be carried over: the identifier stays empty
    // and the intensity stays at 100, not 50.
    EXPECT_EQ(r.profilLookId, "");
    EXPECT_EQ(r.profilLookIntensite, 100);
    // Filtering the result again changes nothing, so the reader's output is already restricted.
    EXPECT_TRUE(r == restreindreAuxReglagesCaches(r));
}

TEST(LookHiddenSettings, TextThatDoesNotConvertGivesTheDefaults) {
    // Three kinds of failure: no text, text that is not XML, and a well-formed envelope with no
    // settings inside. Each gives plain defaults, so a caller cannot tell them apart from a look
    // that sets nothing.
    for (const std::string texte : {std::string(), std::string("pas du XMP"),
                                    std::string("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>")}) {
        EXPECT_TRUE(reglagesCachesProfilLook(texte) == DevelopParams{}) << texte;
    }
}

}  // namespace
}  // namespace vantorel::presets
