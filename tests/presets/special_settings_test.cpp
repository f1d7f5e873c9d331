/*
 * Checks how settings that need more than a plain copy become develop parameters and a report with
 * mapped, approximated and ignored lists. Most tests run appliquerReglagesSpeciaux alone through
 * specialAppliquer, with an optional photo context, extra keys and starting parameters. The last
 * one goes through parseLightroomXmp, because it is about the order of the conversion steps.
 * Report lists are compared whole, so both the wording and the order of entries are part of what
 * is tested.
 */
#include "presets/special_settings.h"

#include <gtest/gtest.h>

#include "engine/ops/camera/wb_anchors.h"
#include "presets/xmp_preset.h"
#include "tests/presets/presets_test_support.h"

namespace vantorel::presets {
namespace {

using Liste = std::vector<std::string>;

struct SpecialResultat {
    engine::DevelopParams p;
    LightroomPreset::Report r;
};

// The special settings alone, as the conversion runs them after its scan.
SpecialResultat specialAppliquer(const ValeursSpeciales& v, const PhotoContext* contexte = nullptr,
                                 ClesRencontrees cles = {}, engine::DevelopParams depart = {}) {
    SpecialResultat s{std::move(depart), {}};
    // Keys that have a value are added to the set of keys met. The caller's cles can then name
    // keys met without passing a value, as the white balance cases do for the incremental ones.
    for (const auto& [k, _] : v) cles.insert(k);
    // rapport is built over s.r, so what the conversion reports lands in the result returned here.
    RapportSansDoublons rapport(s.r);
    appliquerReglagesSpeciaux(v, cles, contexte, s.p, rapport);
    return s;
}

// Gets expected slider positions from the engine's own function for a valid, non-estimated anchor,
// so the tables below can be written in kelvins.
double specialCurseur(double ancre, double kelvins) {
    return engine::wb::sliderForKelvins({ancre, false, true}, kelvins);
}

TEST(SpecialSettings, ReadingValues) {
    // "True" counts as 1 but "TRUE" and "yes" read as 0. Numbers are read from the front: " 2.5x"
    // gives 2.5, with the leading space skipped and the trailing letter dropped. An absent key
    // gives nullopt, which callers can tell apart from a real 0.
    const ValeursSpeciales v = {{"a", "True"}, {"b", "false"}, {"c", "TRUE"}, {"d", " 2.5x"}, {"e", "yes"}, {"f", "-0"}};
    EXPECT_EQ(lireValeurSpeciale(v, "a"), 1.0);
    EXPECT_EQ(lireValeurSpeciale(v, "b"), 0.0);
    EXPECT_EQ(lireValeurSpeciale(v, "c"), 0.0);
    EXPECT_EQ(lireValeurSpeciale(v, "d"), 2.5);
    EXPECT_EQ(lireValeurSpeciale(v, "e"), 0.0);
    EXPECT_EQ(lireValeurSpeciale(v, "f"), 0.0);
    EXPECT_EQ(lireValeurSpeciale(v, "absent"), std::nullopt);
}

TEST(SpecialSettings, ProcessVersionAndOldProcess) {
    PhotoContext contexte;
    // With a photo the render version moves to 9. Old-process settings are reported as ignored
    // even at 0, as FillLight shows.
    SpecialResultat s = specialAppliquer({{"ProcessVersion", "5.0"}, {"Brightness", "60"}, {"FillLight", "0"}}, &contexte);
    EXPECT_EQ(s.p.renderVersion, 9);
    EXPECT_EQ(s.r.approximated, Liste{"ProcessVersion (processus 5.0 rendu en version 9 de Ardelune)"});
    EXPECT_EQ(s.r.ignored, (Liste{"Brightness (réglage de l'ancien processus non repris)",
                                  "FillLight (réglage de l'ancien processus non repris)"}));
    // Without a photo the render version stays at 1 and ProcessVersion is reported as ignored.
    // Under 6.7 Brightness goes to the mapped list, since it has no effect there.
    s = specialAppliquer({{"ProcessVersion", "6.7"}, {"Brightness", "60"}});
    EXPECT_EQ(s.p.renderVersion, 1);
    EXPECT_EQ(s.r.ignored, Liste{"ProcessVersion (un preset ne change pas la version de rendu)"});
    EXPECT_EQ(s.r.mapped, Liste{"Brightness (ancien processus, sans effet en processus 2012)"});
    // With no ProcessVersion at all, an old-process key such as Clarity is still reported as not
    // taken over.
    s = specialAppliquer({{"Clarity", "10"}});
    EXPECT_EQ(s.r.ignored, Liste{"Clarity (réglage de l'ancien processus non repris)"});
}

// Runs each combination of white balance name, values and photo through one table. A missing photo
// and an unreadable one both fall back to a 5500 K anchor but are reported with different texts.
TEST(SpecialSettings, WhiteBalance) {
    PhotoContext mesure;
    mesure.anchor = {4800, false, true};
    mesure.hasTint = true;
    mesure.tint = 10;
    PhotoContext estime;
    estime.anchor = {6000, true, true};
    PhotoContext illisible;  // anchor not valid
    PhotoContext rawIllisible;
    // Differs from illisible in this flag alone. With Custom, the flag makes absolute values
    // unusable, so temperature and tint are ignored; without it, 4000 K is still converted from
    // the assumed anchor.
    rawIllisible.proprietaryRaw = true;

    const struct Cas {
        const char* nom;
        ValeursSpeciales v;
        const PhotoContext* contexte;
        ClesRencontrees cles;
        // A temperature equal to the anchor gives 0, as with 4800 on mesure, and 2000 K from 5500
        // K is held at -250. Expected tints fit a factor of 2.08: -5 gives -10.4 and 10 gives
        // 20.8. A Tint of 60 over a measured 10 would give 50 * 2.08 = 104 and is held at 100.
        double temperature, teinte;
        Liste mapped, approximated, ignored;
    } cas[] = {
        {"Tungsten without photo", {{"WhiteBalance", "Tungsten"}}, nullptr, {}, specialCurseur(5500, 2850), 0,
         {}, {"WhiteBalance (préréglage Tungsten\u00A0: valeurs types d'Adobe)"}, {}},
        {"Daylight with a temperature", {{"WhiteBalance", "Daylight"}, {"Temperature", "6000"}}, nullptr, {},
         specialCurseur(5500, 6000), 20.8, {"WhiteBalance"}, {"Temperature (preset sans photo, ancre supposée 5500 K)"}, {}},
        {"Bounded", {{"Temperature", "2000"}}, nullptr, {}, -250, 0, {},
         {"Temperature (preset sans photo, ancre supposée 5500 K, hors course, borné)"}, {}},
        {"Hot", {{"Temperature", "50000"}}, nullptr, {}, specialCurseur(5500, 50000), 0, {},
         {"Temperature (preset sans photo, ancre supposée 5500 K)"}, {}},
        {"Measured tint", {{"WhiteBalance", "Custom"}, {"Temperature", "4800"}, {"Tint", "60"}}, &mesure, {}, 0, 100,
         {"Temperature", "WhiteBalance"}, {"Tint (teinte boîtier mesurée, échelle convertie)"}, {}},
        {"Estimated anchor", {{"Temperature", "6000"}, {"Tint", "-5"}}, &estime, {}, 0, -10.4, {},
         {"Temperature (ancre estimée sur l'image, pas de RAW)", "Tint (teinte boîtier supposée neutre)"}, {}},
        {"Unreadable photo", {{"WhiteBalance", "Auto"}, {"Temperature", "5500"}}, &illisible, {}, 0, 0, {},
         {"Temperature (RAW illisible, ancre supposée 5500 K)",
          "WhiteBalance (Auto\u00A0: valeurs calculées par Lightroom reprises)"}, {}},
        {"As shot wins over incremental", {{"WhiteBalance", "As Shot"}, {"Temperature", "4300"}, {"Tint", "+20"}}, nullptr,
         {"IncrementalTemperature"}, 7, 0,
         {"WhiteBalance", "Temperature (balance telle que prise, aucun décalage)", "Tint (balance telle que prise, aucun décalage)"},
         {}, {}},
        {"Incremental", {{"WhiteBalance", "Custom"}, {"Temperature", "4300"}, {"Tint", "3"}}, nullptr, {"IncrementalTint"}, 7, 0,
         {"WhiteBalance"}, {}, {"Temperature (remplacée par IncrementalTemperature)", "Tint (remplacée par IncrementalTint)"}},
        {"Custom on an unreadable raw", {{"WhiteBalance", "Custom"}, {"Temperature", "4000"}, {"Tint", "2"}}, &rawIllisible, {},
         7, 0, {}, {"WhiteBalance (personnalisée sans balance boîtier lisible : balance telle que prise conservée)"},
         {"Temperature (relative au boîtier, RAW absent ou illisible)", "Tint (relative au boîtier, RAW absent ou illisible)"}},
        {"Custom on an unreadable DNG", {{"WhiteBalance", "Custom"}, {"Temperature", "4000"}}, &illisible, {},
         specialCurseur(5500, 4000), 0, {"WhiteBalance"}, {"Temperature (RAW illisible, ancre supposée 5500 K)"}, {}},
        {"Tint alone", {{"Tint", "12"}}, nullptr, {}, 7, 0, {}, {}, {"Tint (sans température associée)"}},
        {"Named without values", {{"WhiteBalance", "Custom"}}, nullptr, {}, 7, 0, {},
         {"WhiteBalance (Custom sans valeurs\u00A0: balance boîtier conservée)"}, {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        engine::DevelopParams depart;
        // A value no conversion in the table produces. Rows that expect 7 prove the temperature
        // was left alone, and rows that expect 0 prove it was overwritten.
        depart.temperature = 7;  // what the incremental keys or nothing left
        const SpecialResultat s = specialAppliquer(c.v, c.contexte, c.cles, depart);
        EXPECT_NEAR(s.p.temperature, c.temperature, 1e-9);
        EXPECT_NEAR(s.p.tint, c.teinte, 1e-9);
        EXPECT_EQ(s.r.mapped, c.mapped);
        EXPECT_EQ(s.r.approximated, c.approximated);
        EXPECT_EQ(s.r.ignored, c.ignored);
    }
    // Pins the slider scale to a real number. The rows above take their expectations from the same
    // engine function, so they would follow a change in it without failing.
    EXPECT_NEAR(specialCurseur(5500, 50000), 179.8, 0.05);
}

TEST(SpecialSettings, SharpeningLensAndFringes) {
    SpecialResultat s = specialAppliquer({{"SharpenEdgeMasking", "50"}});
    // The masking results in this test fit detail * (1 - masking / 100) with a starting detail of
    // 25: 50 gives 12.5 and -300 gives 25 * 4 = 100. A masking of 0 leaves the 40 from
    // SharpenDetail as it is and is reported as neutral.
    EXPECT_EQ(s.p.detail.sharpenDetail, 12.5);
    EXPECT_EQ(s.r.approximated, Liste{"SharpenEdgeMasking (rendu par le seuil de détail)"});
    s = specialAppliquer({{"SharpenDetail", "40"}, {"SharpenEdgeMasking", "0"}});
    EXPECT_EQ(s.p.detail.sharpenDetail, 40);
    EXPECT_EQ(s.r.mapped, Liste{"SharpenEdgeMasking (valeur neutre)"});
    EXPECT_EQ(specialAppliquer({{"SharpenEdgeMasking", "-300"}}).p.detail.sharpenDetail, 100);

    PhotoContext contexte;
    contexte.make = "Canon";
    contexte.model = "EOS 600D";
    contexte.lens = "EF-S15-85mm f/3.5-5.6 IS USM";
    contexte.focalLength = 35;
    contexte.aperture = 5.6;
    // The scales act as switches: 0 turns distortion off, while 50 turns vignetting fully on and
    // is reported as approximated. Chromatic aberration comes on with the profile although
    // AutoLateralCA is not given, and lens, focal length and aperture are taken from the photo.
    s = specialAppliquer({{"LensProfileEnable", "1"}, {"LensProfileDistortionScale", "0"},
                          {"LensProfileVignettingScale", "50"}},
                         &contexte);
    EXPECT_TRUE(s.p.lens.enabled);
    EXPECT_FALSE(s.p.lens.distortion);
    EXPECT_TRUE(s.p.lens.vignetting);
    EXPECT_TRUE(s.p.lens.chromaticAberration);
    EXPECT_EQ(s.p.lens.lensModel, contexte.lens);
    EXPECT_EQ(s.p.lens.focalLen, 35);
    EXPECT_EQ(s.p.lens.aperture, 5.6);
    EXPECT_EQ(s.r.approximated, (Liste{"LensProfileEnable (profil Lensfun au lieu du profil Adobe)",
                                       "LensProfileVignettingScale (échelle partielle rendue en tout ou rien)"}));
    EXPECT_EQ(s.r.mapped, Liste{"LensProfileDistortionScale"});
    // AutoLateralCA alone is enough to enable the lens module, for chromatic aberration only. The
    // distortion scale of 50 has no effect with the profile off, yet it is still reported as
    // mapped.
    s = specialAppliquer({{"LensProfileEnable", "False"}, {"AutoLateralCA", "1"}, {"LensProfileDistortionScale", "50"}});
    EXPECT_TRUE(s.p.lens.enabled);
    EXPECT_FALSE(s.p.lens.distortion);
    EXPECT_FALSE(s.p.lens.vignetting);
    EXPECT_TRUE(s.p.lens.chromaticAberration);
    EXPECT_EQ(s.p.lens.cameraModel, "");
    EXPECT_EQ(s.r.mapped, (Liste{"LensProfileEnable", "LensProfileDistortionScale"}));
    EXPECT_EQ(s.r.approximated, Liste{"AutoLateralCA (correction Lensfun)"});
    s = specialAppliquer({{"LensProfileEnable", "0"}, {"AutoLateralCA", "0"}});
    // With both switches off, the result must equal a default LensCorrection, so no field may be
    // left half filled.
    EXPECT_EQ(s.p.lens, engine::LensCorrection());

    // There is room for one fringe hue, so purple wins and green is ignored. The amount is
    // multiplied by 5: 4 becomes 20.
    s = specialAppliquer({{"DefringePurpleAmount", "4"}, {"DefringeGreenAmount", "3"}});
    EXPECT_EQ(s.p.defringe.amount, 20);
    EXPECT_EQ(s.p.defringe.hueDeg, 300);
    EXPECT_EQ(s.r.approximated, Liste{"DefringePurpleAmount (échelle 0..20 portée sur 0..100)"});
    EXPECT_EQ(s.r.ignored, Liste{"DefringeGreenAmount (une seule teinte de franges, le pourpre l'emporte)"});
    // A purple amount of 0 does not claim the hue, so green is used. Its 30 would become 150 and
    // is held at 100.
    s = specialAppliquer({{"DefringePurpleAmount", "0"}, {"DefringeGreenAmount", "30"}});
    EXPECT_EQ(s.p.defringe.amount, 100);
    EXPECT_EQ(s.p.defringe.hueDeg, 120);
    EXPECT_EQ(s.r.mapped, Liste{"DefringePurpleAmount (valeur neutre)"});
    EXPECT_EQ(s.r.approximated, Liste{"DefringeGreenAmount (échelle 0..20 portée sur 0..100)"});
}

TEST(SpecialSettings, Crop) {
    // Left 0.1 and right 0.9 mirror onto each other, so orientations that differ by a left-right
    // flip expect the same rectangle. Top 0.2 and bottom 0.7 become 0.3 and 0.8 when flipped. From
    // 5 to 8 the axes also swap: for 6, left is 1 - 0.7 = 0.3 and top is the old left, 0.1.
    // Orientation 0 is treated like 1.
    const ValeursSpeciales bords = {{"CropLeft", "0.1"}, {"CropTop", "0.2"}, {"CropRight", "0.9"}, {"CropBottom", "0.7"}};
    const struct {
        int orientation;
        double l, t, r, b;
    } orientations[] = {{1, 0.1, 0.2, 0.9, 0.7}, {2, 0.1, 0.2, 0.9, 0.7}, {3, 0.1, 0.3, 0.9, 0.8},
                        {4, 0.1, 0.3, 0.9, 0.8}, {5, 0.2, 0.1, 0.7, 0.9}, {6, 0.3, 0.1, 0.8, 0.9},
                        {7, 0.3, 0.1, 0.8, 0.9}, {8, 0.2, 0.1, 0.7, 0.9}, {0, 0.1, 0.2, 0.9, 0.7}};
    for (const auto& o : orientations) {
        SCOPED_TRACE(o.orientation);
        PhotoContext contexte;
        contexte.orientation = o.orientation;
        const SpecialResultat s = specialAppliquer(bords, &contexte);
        // The tolerance is needed because flipped edges are computed: 1 - 0.7 is not exactly 0.3
        // in binary floating point.
        EXPECT_NEAR(s.p.geometry.cropLeft, o.l, 1e-12);
        EXPECT_NEAR(s.p.geometry.cropTop, o.t, 1e-12);
        EXPECT_NEAR(s.p.geometry.cropRight, o.r, 1e-12);
        EXPECT_NEAR(s.p.geometry.cropBottom, o.b, 1e-12);
        EXPECT_EQ(s.r.mapped, (Liste{"CropLeft", "CropTop", "CropRight", "CropBottom"}));
    }
    // Without a photo the orientation is unknown, so the edges are used as given but reported as
    // approximated. An edge outside the image is brought back to it, here -0.5 to 0.
    SpecialResultat s = specialAppliquer({{"HasCrop", "True"}, {"CropLeft", "-0.5"}, {"CropRight", "0.5"}});
    EXPECT_EQ(s.p.geometry.cropLeft, 0);
    EXPECT_EQ(s.p.geometry.cropRight, 0.5);
    EXPECT_EQ(s.r.mapped, Liste{"HasCrop"});
    EXPECT_EQ(s.r.approximated, (Liste{"CropLeft (orientation de la photo inconnue)", "CropRight (orientation de la photo inconnue)"}));

    // Left lies beyond right, so the rectangle is empty. The crop is dropped as a whole and the
    // geometry keeps its defaults.
    s = specialAppliquer({{"CropLeft", "0.8"}, {"CropRight", "0.2"}});
    EXPECT_EQ(s.p.geometry, engine::DevelopParams::Geometry());
    EXPECT_EQ(s.r.ignored, (Liste{"CropLeft (rectangle vide, non repris)", "CropRight (rectangle vide, non repris)"}));

    PhotoContext miroir;
    miroir.orientation = 2;
    // A mirrored photo turns the other way, so the angle changes sign, while the report keeps the
    // preset's own 3.5. With a non-zero angle, an edge moves from mapped to approximated.
    s = specialAppliquer({{"CropAngle", "3.5"}, {"CropTop", "0.1"}}, &miroir);
    EXPECT_EQ(s.p.geometry.angleDeg, -3.5);
    EXPECT_EQ(s.r.approximated, (Liste{"CropAngle (3.5°, redressement)",
                                       "CropTop (cadre après rotation calculé autrement que Lightroom)"}));
    // The angle is held at 45 but the report still shows the 60 that was asked for.
    s = specialAppliquer({{"CropAngle", "60"}});
    EXPECT_EQ(s.p.geometry.angleDeg, 45);
    EXPECT_EQ(s.r.approximated, Liste{"CropAngle (60°, redressement)"});
    s = specialAppliquer({{"CropAngle", "0"}}, &miroir);
    EXPECT_EQ(s.r.mapped, Liste{"CropAngle"});

    // HasCrop set to false wins over the edges and the angle. They are still listed, with a note,
    // so no key of the preset goes missing from the report.
    s = specialAppliquer({{"HasCrop", "False"}, {"CropLeft", "0.3"}, {"CropAngle", "2"}});
    EXPECT_EQ(s.p.geometry, engine::DevelopParams::Geometry());
    EXPECT_EQ(s.r.mapped, (Liste{"HasCrop", "CropLeft (recadrage désactivé)", "CropAngle (recadrage désactivé)"}));
}

// Module switches come last: a module switched off wins over its values.
TEST(SpecialSettings, ModuleSwitches) {
    // EnableLensCorrections stands before the lens and fringe values in the text and still
    // overrides them, so the outcome does not hang on attribute order. Its "yes" reads as 0, which
    // means off.
    const std::string xmp = testsupport::paquetCrs(
        "crs:Sharpness=\"40\" crs:EnableDetail=\"False\" crs:GrayMixerRed=\"30\" crs:ConvertToGrayscale=\"True\" "
        "crs:EnableGrayscaleMix=\"false\" crs:EnableToneCurve=\"True\" crs:EnableTransform=\"0\" "
        "crs:EnableLensCorrections=\"yes\" crs:LensProfileEnable=\"1\" crs:DefringePurpleAmount=\"2\"");
    const auto p = parseLightroomXmp(xmp);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->params.detail.sharpenAmount, 0);
    // The grayscale mix switch clears the mixer values but leaves the black and white conversion
    // itself on.
    EXPECT_EQ(p->params.bwMix, (std::array<double, 8>{}));
    EXPECT_TRUE(p->params.bwEnabled);
    EXPECT_EQ(p->params.lens, engine::LensCorrection());
    EXPECT_EQ(p->params.defringe, engine::Defringe());
    // Settings of a module that is switched off stay in the report, because they are converted
    // before the switch resets the parameters.
    EXPECT_EQ(p->report.approximated, (Liste{"Sharpness", "LensProfileEnable (profil Lensfun au lieu du profil Adobe)",
                                             "DefringePurpleAmount (échelle 0..20 portée sur 0..100)"}));
    // The switches are listed in an order of their own and not in that of the packet.
    // EnableTransform has a different text from the other disabled modules: it is reported as not
    // taken over, with no settings neutralised.
    EXPECT_EQ(p->report.mapped,
              (Liste{"GrayMixerRed", "ConvertToGrayscale", "EnableToneCurve (module actif)",
                     "EnableGrayscaleMix (module éteint\u00A0: réglages neutralisés)",
                     "EnableDetail (module éteint\u00A0: réglages neutralisés)",
                     "EnableLensCorrections (module éteint\u00A0: réglages neutralisés)",
                     "EnableTransform (module éteint, non repris)"}));
}

}  // namespace
}  // namespace vantorel::presets
