/*
 * Checks the tables that link Camera Raw keys to develop settings, by writing through a table row
 * and looking at what changed in the record. Records are compared as flattened JSON, so a row that
 * touches a second setting is caught as well as one that touches the wrong setting. The other
 * tests cover key classification, the absence of a key from two tables at once, and the module
 * switches, which put a group of settings back to its defaults.
 */
#include "presets/camera_raw_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/model/develop_json.h"

namespace vantorel::presets {
namespace {

using engine::DevelopParams;
using Json = nlohmann::json;

// Every leaf of a develop JSON tree, by JSON pointer.
std::map<std::string, Json> tablesTestFeuilles(const DevelopParams& p) {
    // flatten() turns the tree into pairs such as "/tone/exposure" and its value, with list items
    // under their index, as in "/hsl/0/hue". An empty list or object becomes a single null leaf at
    // its own path.
    std::map<std::string, Json> out;
    const Json plat = Json::parse(engine::toJson(p)).flatten();
    for (auto it = plat.begin(); it != plat.end(); ++it) out[it.key()] = it.value();
    return out;
}

// The JSON pointers where a record differs from the default record.
std::set<std::string> tablesTestDifferences(const DevelopParams& p) {
    // The comparison runs both ways. The first loop finds leaves that changed or were added, the
    // second finds leaves that vanished, as happens to the null leaf of an empty list once the
    // list gets an item.
    const auto defaut = tablesTestFeuilles(DevelopParams());
    const auto feuilles = tablesTestFeuilles(p);
    std::set<std::string> out;
    for (const auto& [k, v] : feuilles) {
        const auto it = defaut.find(k);
        if (it == defaut.end() || it->second != v) out.insert(k);
    }
    for (const auto& [k, v] : defaut)
        if (!feuilles.contains(k)) out.insert(k);
    return out;
}

TEST(CameraRawTables, EachScalarKeyFeedsItsOwnSetting) {
    const std::map<std::string, std::string> attendu = {
        {"Exposure2012", "/tone/exposure"}, {"Contrast2012", "/tone/contrast"},
        {"Highlights2012", "/tone/highlights"}, {"Shadows2012", "/tone/shadows"},
        {"Whites2012", "/tone/whites"}, {"Blacks2012", "/tone/blacks"},
        {"Vibrance", "/presence/vibrance"}, {"Saturation", "/presence/saturation"},
        {"IncrementalTemperature", "/wb/temperature"}, {"IncrementalTint", "/wb/tint"},
        {"ParametricShadows", "/parametricCurve/shadows"}, {"ParametricDarks", "/parametricCurve/darks"},
        {"ParametricLights", "/parametricCurve/lights"}, {"ParametricHighlights", "/parametricCurve/highlights"},
        {"ParametricShadowSplit", "/parametricCurve/shadowSplit"},
        {"ParametricMidtoneSplit", "/parametricCurve/midtoneSplit"},
        {"ParametricHighlightSplit", "/parametricCurve/highlightSplit"},
        {"GrainAmount", "/grain/amount"}, {"GrainSize", "/grain/size"}, {"GrainFrequency", "/grain/frequency"},
        {"PostCropVignetteAmount", "/vignette/amount"}, {"PostCropVignetteMidpoint", "/vignette/midpoint"},
        {"PostCropVignetteFeather", "/vignette/feather"}, {"PostCropVignetteRoundness", "/vignette/roundness"},
        {"ShadowTint", "/calibration/shadowTint"}, {"RedHue", "/calibration/redHue"},
        {"RedSaturation", "/calibration/redSaturation"}, {"GreenHue", "/calibration/greenHue"},
        {"GreenSaturation", "/calibration/greenSaturation"}, {"BlueHue", "/calibration/blueHue"},
        {"BlueSaturation", "/calibration/blueSaturation"},
        {"SplitToningShadowHue", "/colorGrading/shadows/hue"},
        {"SplitToningShadowSaturation", "/colorGrading/shadows/sat"},
        {"SplitToningHighlightHue", "/colorGrading/highlights/hue"},
        {"SplitToningHighlightSaturation", "/colorGrading/highlights/sat"},
        {"ColorGradeMidtoneHue", "/colorGrading/midtones/hue"}, {"ColorGradeMidtoneSat", "/colorGrading/midtones/sat"},
        {"ColorGradeMidtoneLum", "/colorGrading/midtones/lum"}, {"ColorGradeShadowLum", "/colorGrading/shadows/lum"},
        {"ColorGradeHighlightLum", "/colorGrading/highlights/lum"},
        {"ColorGradeGlobalHue", "/colorGrading/global/hue"}, {"ColorGradeGlobalSat", "/colorGrading/global/sat"},
        {"ColorGradeGlobalLum", "/colorGrading/global/lum"}, {"ColorGradeBlending", "/colorGrading/blending"},
        {"SplitToningBalance", "/colorGrading/balance"},
        {"Texture", "/presence/texture"}, {"Clarity2012", "/presence/clarity"}, {"Dehaze", "/presence/dehaze"},
        {"PostCropVignetteHighlightContrast", "/vignette/highlightContrast"},
        {"Sharpness", "/detail/sharpenAmount"}, {"SharpenRadius", "/detail/sharpenRadius"},
        {"LuminanceSmoothing", "/detail/luminanceNoise"}, {"ColorNoiseReduction", "/detail/colorNoise"},
    };
    // Equal sizes, together with at() below, which throws on a key absent from the list, mean that
    // a new row in the table has to be added here too.
    ASSERT_EQ(attendu.size(), kReglagesScalaires.size());
    int approximations = 0;
    for (const ReglageScalaire& r : kReglagesScalaires) {
        SCOPED_TRACE(std::string(r.cle));
        DevelopParams p;
        // The value must differ from the default of each setting, because a write that changes
        // nothing gives an empty set of differences. 7.25 is exact in binary, so no rounding
        // enters into it.
        r.champ(p) = 7.25;
        EXPECT_EQ(tablesTestDifferences(p), std::set<std::string>{attendu.at(std::string(r.cle))});
        // Compares addresses: the lookup has to return the row of the table itself. With a
        // repeated key, the two rows could not both pass.
        EXPECT_EQ(trouverReglageScalaire(r.cle), &r);
        approximations += r.rapport == ListeRapport::Approximated;
    }
    EXPECT_EQ(approximations, 8);
    EXPECT_EQ(kReglagesScalaires[45].cle, "Texture");  // the last eight rows are the approximations
    EXPECT_EQ(kReglagesScalaires[45].rapport, ListeRapport::Approximated);
}

// These keys are a prefix followed by a colour name, and the colour gives the index into the list:
// Red is 0, Aqua 4, Purple 6, Magenta 7. "LuminanceAdjustmentMagenta" therefore writes
// "/hsl/7/lum".
TEST(CameraRawTables, ColourKeysAndCurves) {
    const struct {
        const char* cle;
        const char* chemin;
    } cas[] = {
        {"HueAdjustmentRed", "/hsl/0/hue"},          {"SaturationAdjustmentRed", "/hsl/0/sat"},
        {"LuminanceAdjustmentMagenta", "/hsl/7/lum"}, {"GrayMixerAqua", "/bw/mix/4"},
        {"SaturationAdjustmentPurple", "/hsl/6/sat"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cle);
        // Starts outside the valid range, so a lookup that found the prefix but left the index
        // unset would not pass for colour 0.
        int i = -1;
        const PrefixeCouleur* p = trouverPrefixeCouleur(c.cle, &i);
        ASSERT_NE(p, nullptr);
        DevelopParams r;
        p->champ(r, i) = -12;
        EXPECT_EQ(tablesTestDifferences(r), std::set<std::string>{c.chemin});
    }
    // Three ways to fail: an unknown colour, no colour at all, and "RedSaturation", where the
    // colour comes first. That last key belongs to the scalar table, so it must not be caught
    // here.
    int i = -1;
    EXPECT_EQ(trouverPrefixeCouleur("HueAdjustmentTeal", &i), nullptr);
    EXPECT_EQ(trouverPrefixeCouleur("HueAdjustment", &i), nullptr);
    EXPECT_EQ(trouverPrefixeCouleur("RedSaturation", &i), nullptr);

    // Each of the four keys adds one point to a curve of the same record. A total of 4 shows that
    // no point went elsewhere, and the size of blue that the suffix was taken into account.
    DevelopParams p;
    for (const char* cle : {"ToneCurvePV2012", "ToneCurvePV2012Red", "ToneCurvePV2012Green", "ToneCurvePV2012Blue"})
        trouverCourbeTonale(cle)->courbe(p).push_back({1, 2});
    EXPECT_EQ(p.master.size() + p.red.size() + p.green.size() + p.blue.size(), 4u);
    EXPECT_EQ(p.blue.size(), 1u);
}

// Keys are matched whole and by case. "Clarity" and "Exposure" belong to the older process and
// have no scalar row, while "Clarity2012" has one, so dropping the year suffix would change the
// meaning of a key.
TEST(CameraRawTables, KeyClasses) {
    EXPECT_TRUE(estCleAncienProcessus("Clarity"));
    EXPECT_FALSE(estCleAncienProcessus("Clarity2012"));
    EXPECT_EQ(trouverReglageScalaire("Clarity2012")->rapport, ListeRapport::Approximated);
    EXPECT_EQ(trouverReglageScalaire("Clarity"), nullptr);
    EXPECT_TRUE(estCleAncienProcessus("Exposure"));
    EXPECT_EQ(trouverReglageScalaire("Exposure"), nullptr);
    EXPECT_TRUE(estCleSansEffet("UprightFocalMode"));
    EXPECT_TRUE(estCleSansEffet("Upright"));
    EXPECT_TRUE(estCleSansEffet("GrainSeed"));
    EXPECT_FALSE(estCleSansEffet("upright"));
    EXPECT_TRUE(estCleDescriptive("SupportsMonochrome"));
    EXPECT_TRUE(estCleDescriptive("Amount"));
    EXPECT_TRUE(estCleSpeciale("WhiteBalance"));
    EXPECT_TRUE(estCleSpeciale("EnableRedEye"));
    // The neutral value is not zero for every key: this one rests at 50, so a test against zero
    // would report a setting that does nothing.
    EXPECT_EQ(trouverCleSansEquivalent("VignetteMidpoint")->neutre, 50);
    EXPECT_EQ(trouverCleSansEquivalent("PerspectiveScale")->raison, "échelle de transformation sans équivalent");
    EXPECT_EQ(trouverPreReglageBalance("Fluorescent")->kelvins, 3800);
    EXPECT_EQ(trouverPreReglageBalance("Fluorescent")->teinte, 21);
    EXPECT_EQ(trouverPreReglageBalance("Auto"), nullptr);

    DevelopParams p;
    // Shadow hue goes into the colour grading wheels. The separate splitToning group has to stay
    // at its defaults, or the same tint would be held in two places.
    trouverReglageScalaire("SplitToningShadowHue")->champ(p) = 200;
    EXPECT_EQ(p.colorGrading.shadows.hue, 200);
    EXPECT_EQ(p.splitToning, engine::SplitToning());
}

// No key may stand in two of the tables the attribute scan dispatches by.
TEST(CameraRawTables, AttributeTablesAreDisjoint) {
    // A multiset keeps repeated keys, so a key found in two tables, or twice in one, has a count
    // of 2 and is named in the failure. A plain set would merge them silently.
    std::multiset<std::string_view> cles;
    for (const auto& r : kReglagesScalaires) cles.insert(r.cle);
    for (auto c : kClesSpeciales) cles.insert(c);
    for (auto c : kClesAncienProcessus) cles.insert(c);
    for (const auto& r : kClesSansEquivalent) cles.insert(r.cle);
    for (auto c : kClesSansEffet) cles.insert(c);
    for (auto c : kClesDescriptives) cles.insert(c);
    for (auto c : {"ConvertToGrayscale", "CameraProfile", "PostCropVignetteStyle"}) cles.insert(c);
    for (auto c : cles) EXPECT_EQ(cles.count(c), 1u) << c;
    // One term for each source above, in the same order, 153 in total. Adding a key to a table
    // means changing its term here.
    EXPECT_EQ(cles.size(), 53u + 29 + 7 + 28 + 16 + 17 + 3);
}

TEST(CameraRawTables, ModuleSwitchesRestoreTheirGroups) {
    // Starts from a record with changed values in several groups, so that each switch can be seen
    // to clear its own group and, where checked, to spare its neighbours.
    DevelopParams tout;
    tout.exposure = 1;
    tout.parametricCurve.darks = 10;
    tout.master = tout.red = {{0, 0}, {255, 250}};
    tout.hsl[3].hue = 5;
    tout.colorGrading.global.sat = 20;
    tout.colorGrading.blending = 70;
    tout.bwEnabled = true;
    tout.bwMix[1] = 30;
    tout.detail.sharpenAmount = 40;
    tout.detail.sharpenDetail = 60;
    tout.detail.autoNoise = true;
    tout.grain.tonal = 5;
    tout.vignette.midpoint = 20;
    tout.greenHue = 15;
    tout.lens.enabled = true;
    tout.lens.lensModel = "Summilux";
    tout.defringe.hueDeg = 120;

    // Works on a fresh copy each time, so the resets do not add up from one switch to the next. A
    // switch may have no reset function, in which case the record comes back unchanged. The null
    // test on m is needed because EXPECT_NE does not stop the test.
    const auto apres = [&](const char* cle) {
        DevelopParams p = tout;
        const InterrupteurModule* m = trouverInterrupteurModule(cle);
        EXPECT_NE(m, nullptr) << cle;
        if (m && m->reinitialiser) m->reinitialiser(p);
        return p;
    };
    const DevelopParams d;
    DevelopParams p = apres("EnableToneCurve");
    EXPECT_EQ(p.parametricCurve, d.parametricCurve);
    EXPECT_TRUE(p.master.empty() && p.red.empty());
    EXPECT_EQ(p.exposure, 1);
    EXPECT_EQ(apres("EnableColorAdjustments").hsl, d.hsl);
    EXPECT_EQ(apres("EnableSplitToning").colorGrading, d.colorGrading);
    // Only the channel mix goes back to its defaults; the picture stays black and white.
    p = apres("EnableGrayscaleMix");
    EXPECT_EQ(p.bwMix, d.bwMix);
    EXPECT_TRUE(p.bwEnabled);
    p = apres("EnableDetail");
    EXPECT_EQ(p.detail.sharpenAmount, 0);
    // Reset means the default, not zero: sharpenDetail goes from 60 back to 25.
    EXPECT_EQ(p.detail.sharpenDetail, 25);
    EXPECT_TRUE(p.detail.autoNoise);  // only the five translated values
    p = apres("EnableEffects");
    EXPECT_EQ(p.grain, d.grain);
    EXPECT_EQ(p.vignette, d.vignette);
    EXPECT_EQ(apres("EnableCalibration").greenHue, 0);
    // One switch clears two groups, the lens correction and the defringing.
    p = apres("EnableLensCorrections");
    EXPECT_EQ(p.lens, d.lens);
    EXPECT_EQ(p.defringe, d.defringe);
    // These switches are known but reset nothing, so the whole record is compared rather than one
    // group.
    for (const char* cle : {"EnableTransform", "EnableRetouch", "EnableRedEye"}) EXPECT_EQ(apres(cle), tout);
}

}  // namespace
}  // namespace vantorel::presets
