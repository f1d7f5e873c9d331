// Suggestion and application of a style profile, and a background result
// carried onto settings changed meanwhile.
#include "auto/suggestion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "auto/predicteurs.h"
#include "auto/style_learning.h"
#include "engine/model/develop_json.h"
#include "tests/auto/apercus_test_support.h"

namespace vantorel::autoedit {
namespace {

// An ordinary photo: a gradient with some colour.
ImageStats photo(uint8_t haut = 235) {
    testauto::Octets o;
    o.remplir(300, 200, 0, 0, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            uint8_t* p = o.pixel(x, y);
            // Runs from 8 at the left edge to haut at the right edge: x = 299 gives 8 + (haut -
            // 8). The brightness of the whole picture is therefore set by haut alone.
            const int v = 8 + x * (haut - 8) / 299;
            p[0] = uint8_t(std::min(255, v + 12));
            p[1] = uint8_t(v);
            // Blue gains at most 199 / 20 = 9 down the picture, so it stays under green and the
            // photo keeps a warm cast. The max is needed at the top left, where 8 - 10 would wrap
            // round in a byte.
            p[2] = uint8_t(std::max(0, v - 10 + y / 20));
        }
    return computeStats(o.rgb.data(), o.largeur, o.hauteur, 3ul * o.largeur);
}

// Same order as StyleProfile::medianes where the tests below rely on it: index 1 is contrast and
// index 8 is vibrance.
std::array<double, 12> curseurs(const Suggestion& s) {
    return {s.exposure,    s.contrast, s.highlights, s.shadows,    s.whites,  s.blacks,
            s.temperature, s.tint,     s.vibrance,   s.saturation, s.clarity, s.texture};
}

TEST(Suggest, NothingWithoutStatisticsOrProfile) {
    const ImageStats s = photo();
    ImageStats invalide = s;
    invalide.valid = false;
    // Two separate reasons to refuse: good statistics marked invalid, and good statistics with a
    // default profile. Both must give zeros and not a half-filled suggestion.
    for (const Suggestion& r : {suggest(invalide, 100, 50, factoryProfile(), 1), suggest(s, 100, 50, StyleProfile{}, 1)}) {
        EXPECT_FALSE(r.valid);
        for (double v : curseurs(r)) EXPECT_EQ(v, 0);
        EXPECT_EQ(r.requestedExposure, 0);
    }
}

TEST(Suggest, TheFactoryProfileAtItsOwnMedianAsksForNothing) {
    ImageStats s = photo();
    // Entry 4 is the median, held as a base 2 logarithm. Placed on the factory target of 0.33, it
    // leaves no distance for the exposure to cover.
    s.logLumaPercentiles[4] = std::log2(0.33);
    const Suggestion r = suggest(s, 100, 50, factoryProfile(), 0);
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.requestedExposure, 0);
    EXPECT_FALSE(r.extremeExposure);
    EXPECT_EQ(r.exposure, 0);
    for (double v : {r.contrast, r.vibrance, r.saturation, r.clarity, r.texture}) {
        EXPECT_EQ(v, 0);
        // -0.0 compares equal to 0, so the sign bit has to be looked at by itself.
        EXPECT_FALSE(std::signbit(v));
    }
}

TEST(Suggest, FromVersionOneTheTargetsAreReachedThroughTheEngine) {
    // The median lands on its target through the engine's predictions.
    const ImageStats s = photo(160);
    for (int version = 1; version <= 14; ++version) {
        SCOPED_TRACE(version);
        const Suggestion r = suggest(s, 200, 35, factoryProfile(), version);
        ASSERT_TRUE(r.valid);
        // Exposure is cut at 2 stops either way. At that limit the median could miss its target
        // for a good reason, so the photo must stay inside it for the checks below to mean
        // something.
        ASSERT_LT(std::abs(r.exposure), 2);
        // Feeds the suggested settings back into the engine's prediction for percentile k. Entries
        // 1, 4 and 7 are the 5th, 50th and 95th percentiles.
        const auto predit = [&](int k) {
            return predirePercentile(s, r.temperature, r.tint, k, r.exposure, r.highlights, r.shadows, r.whites,
                                     r.blacks, version);
        };
        EXPECT_NEAR(predit(4), 0.33, 0.01);
        // The targets of the 95th and 5th percentiles where the sliders reach.
        if (std::abs(r.highlights) < 59.9 && std::abs(r.whites) < 39.9) EXPECT_NEAR(predit(7), 0.85, 0.01);
        // A slider that has run to its stop, near 60 for the first and 40 for the second, cannot
        // bring the percentile any closer, so the target is then not required.
        if (std::abs(r.shadows) < 59.9 && std::abs(r.blacks) < 39.9) EXPECT_NEAR(predit(1), 0.05, 0.01);
    }
}

TEST(Suggest, LowKeyHalvesEverySlider) {
    ImageStats sombre = photo(30);
    // Guards the premise: exp2 turns the logarithm back into a fraction, and the median has to be
    // this dark for the picture to count as low key.
    ASSERT_LT(std::exp2(sombre.logLumaPercentiles[4]), 0.09);
    sombre.whiteFraction = 0.001;
    ImageStats pasCle = sombre;
    // The two records differ in this value alone, so whatever differs between the two suggestions
    // comes from the low key rule.
    pasCle.whiteFraction = 0.003;  // whites enough: not low key
    StyleProfile p = factoryProfile();
    // Contrast, vibrance, saturation, clarity and texture get non-zero medians, so that halving
    // them can be seen.
    p.medianes = {0, 20, 0, 0, 0, 0, 0, 0, 30, -12, 8, 16};
    for (int version : {0, 2}) {
        const Suggestion cle = suggest(sombre, 100, 50, p, version);
        const Suggestion normal = suggest(pasCle, 100, 50, p, version);
        EXPECT_TRUE(cle.highOrLowKey);
        EXPECT_FALSE(normal.highOrLowKey);
        const std::array<double, 12> a = curseurs(cle), b = curseurs(normal);
        for (std::size_t i = 0; i < 12; ++i) EXPECT_DOUBLE_EQ(a[i], b[i] * 0.5) << i;
        // Zero is half of zero, so the loop above would pass on empty suggestions. A contrast that
        // is not zero rules that out.
        EXPECT_NE(b[1], 0);
    }
}

TEST(Suggest, FidelityZeroWritesZerosAndLeavesTheLook) {
    StyleProfile p = factoryProfile();
    p.fidelite = 0;
    p.grainQuantite = 30;
    p.simulationFilm = "portra";
    p.medianes[1] = 15;
    const Suggestion r = suggest(photo(), 100, 50, p, 3);
    // Fidelity 0 still gives a valid suggestion. That is the difference from a refused one:
    // applying it writes its zeros over the settings, and the exposure of 1.2 becomes 0.
    ASSERT_TRUE(r.valid);
    for (double v : curseurs(r)) EXPECT_EQ(v, 0);
    engine::DevelopParams reglages;
    reglages.exposure = 1.2;
    reglages.grain = {12, 40, 70, 0, 0};
    reglages.filmSim = {"velvia", 55};
    applySuggestion(r, p, &reglages);
    EXPECT_EQ(reglages.exposure, 0);
    // The grain amount is scaled to 30 * 0 = 0 and written, but the size and frequency already set
    // remain, and so does the film simulation with its strength.
    EXPECT_EQ(reglages.grain.amount, 0);
    EXPECT_EQ(reglages.grain.size, 40);
    EXPECT_EQ(reglages.grain.frequency, 70);
    EXPECT_EQ(reglages.filmSim.clut, "velvia");
    EXPECT_EQ(reglages.filmSim.strength, 55);
}

TEST(Suggest, MixedLightAndLearnedRanges) {
    struct Cas {
        std::array<double, 4> quarts;
        bool mixte;
    };
    // The spread between quarters does not decide. The second case spans 0.4 like the first, and
    // the third spans 0.5, yet neither is mixed: one quarter must lie far enough below zero and
    // another far enough above.
    for (const Cas& c : {Cas{{-0.2, 0, 0, 0.2}, true}, Cas{{-0.1, 0, 0, 0.3}, false}, Cas{{0.2, 0.6, 0.1, 0.3}, false}}) {
        ImageStats s = photo();
        s.quadrantLogRedBlue = c.quarts;
        EXPECT_EQ(suggest(s, 100, 50, factoryProfile(), 1).mixedLight, c.mixte);
    }
    StyleProfile p = factoryProfile();
    p.medianes[1] = 20;
    p.bornesBasses[1] = 5;
    p.bornesHautes[1] = 12;
    // The learned range 5 to 12 cuts the median of 20 down to 12.
    EXPECT_EQ(suggest(photo(), 100, 50, p, 0).contrast, 12);
    p.bornesHautes[1] = 4;  // upside down: ignored
    EXPECT_EQ(suggest(photo(), 100, 50, p, 0).contrast, 20);
    // A bound that is not a number makes the range unusable, and the median passes through as with
    // the reversed range.
    p.bornesHautes[1] = std::nan("");
    EXPECT_EQ(suggest(photo(), 100, 50, p, 0).contrast, 20);
}

TEST(Suggest, TheExposureSearchStopsAtEightStops) {
    StyleProfile p = factoryProfile();
    // About -13.3 as a logarithm, far under what 8 stops down can reach from this gradient.
    p.cibleP50Log = std::log2(0.0001);  // even -8 EV leaves the median too bright
    Suggestion r = suggest(photo(), 100, 50, p, 2);
    EXPECT_EQ(r.requestedExposure, -8);
    // requestedExposure keeps what the search found, while exposure is the value cut to 2 stops
    // that gets applied. The flag tells the caller that the two differ by a lot.
    EXPECT_EQ(r.exposure, -2);
    EXPECT_TRUE(r.extremeExposure);
    // The logarithm of 1, so the median is asked to reach full white.
    p.cibleP50Log = 0;  // even 8 EV leaves it too dark
    ImageStats nuit = photo(20);
    nuit.whiteFraction = 0.05;  // not low key: the fidelity stays whole
    r = suggest(nuit, 100, 50, p, 2);
    EXPECT_EQ(r.requestedExposure, 8);
    // Halving for low key would give 1 here, which is why the white fraction was raised above.
    EXPECT_EQ(r.exposure, 2);
    EXPECT_TRUE(r.extremeExposure);
}

TEST(Suggest, ApplyingStyleBaseAndPreset) {
    StyleProfile p = factoryProfile();
    p.grainQuantite = 20;
    // Beyond the range on purpose: the size is cut to 100 below and, unlike the amount, is not
    // scaled by the fidelity.
    p.grainTaille = 140;
    p.simulationFilm = "portra";
    p.simulationForce = 80;
    p.fidelite = 50;
    p.medianes[8] = 30;
    engine::DevelopParams preset;
    // One value for each way of merging: contrast is also set by the suggestion, demosaic and the
    // crop must stay the photo's own, and the hsl entry can come from the preset alone.
    preset.contrast = 33;
    preset.demosaic = "vng";
    preset.geometry.cropLeft = 0.2;
    preset.hsl[2].sat = 40;
    p.reglagesBase.prereglageParams = engine::toJson(preset);
    const Suggestion r = suggest(photo(), 100, 50, p, 1);
    ASSERT_TRUE(r.hasPreset);
    engine::DevelopParams depart;
    depart.demosaic = "menon";
    depart.geometry.cropTop = 0.1;
    depart.vibrance = -7;

    engine::DevelopParams style = depart;
    applyStyle(r, p, &style);
    EXPECT_EQ(style.demosaic, "menon");
    EXPECT_EQ(style.geometry.cropTop, 0.1);  // geometry not merged
    EXPECT_EQ(style.geometry.cropLeft, 0);
    EXPECT_EQ(style.hsl[2].sat, 40);
    // The order matters: the preset goes in first and the suggestion over it. The other way round,
    // 33 would remain.
    EXPECT_EQ(style.contrast, r.contrast);  // the suggestion over the preset
    EXPECT_EQ(style.vibrance, r.vibrance);
    // At a fidelity of 50 the amount is 20 * 0.5 = 10, and the film strength below is 80 * 0.5 =
    // 40.
    EXPECT_EQ(style.grain.amount, 10);
    EXPECT_EQ(style.grain.size, 100);
    EXPECT_EQ(style.filmSim.clut, "portra");
    EXPECT_EQ(style.filmSim.strength, 40);

    engine::DevelopParams base = depart;
    applyBase(r, &base);
    EXPECT_EQ(base.exposure, r.exposure);
    EXPECT_EQ(base.temperature, r.temperature);
    EXPECT_EQ(base.highlights, r.highlights);
    EXPECT_EQ(base.contrast, 33);  // the preset's, not the suggestion's
    // The -7 of the starting settings is gone: a preset brings its default values too, not just
    // those that were set in it.
    EXPECT_EQ(base.vibrance, 0);   // the preset's default
    EXPECT_EQ(base.grain.amount, 0);
    EXPECT_EQ(base.filmSim.clut, "");
    engine::DevelopParams sansPreset = depart;
    Suggestion r2 = r;
    r2.hasPreset = false;
    applyBase(r2, &sansPreset);
    // Without a preset the sliders outside the base are left as they were, so the same -7
    // survives.
    EXPECT_EQ(sansPreset.vibrance, -7);
    EXPECT_EQ(sansPreset.contrast, 0);

    p.reglagesBase.prereglageParams = "{pas du json";
    // A preset that cannot be read is dropped without an exception.
    EXPECT_FALSE(suggest(photo(), 100, 50, p, 1).hasPreset);
    engine::DevelopParams intact = depart;
    // A default Suggestion is not valid, so neither function may touch the settings.
    applyStyle(Suggestion{}, p, &intact);
    applyBase(Suggestion{}, &intact);
    EXPECT_EQ(intact, depart);
    // A null destination must be accepted without a crash.
    applyStyle(r, p, nullptr);
}

TEST(Suggest, TheBaseProfile) {
    StyleProfile rien;
    rien.reglagesBase.ciblesManuelles = true;
    // Zero has no finite logarithm. The floor of 0.005 has to be applied before log2, as the check
    // on cibleP50Log shows.
    rien.reglagesBase.cibleV50 = 0;
    rien.reglagesBase.cibleV5 = 0.1;
    rien.fidelite = 140;
    StyleProfile b = baseProfile(rien);
    EXPECT_EQ(b.palier, 1);
    EXPECT_TRUE(b.usine);
    EXPECT_TRUE(b.baseSeule);
    EXPECT_EQ(b.fidelite, 100);
    EXPECT_DOUBLE_EQ(b.cibleP50Log, std::log2(0.005));
    EXPECT_EQ(b.cibleV5, 0.1);
    EXPECT_EQ(b.reglagesBase, rien.reglagesBase);

    StyleProfile appris = factoryProfile();
    appris.usine = false;
    appris.baseSeule = false;
    appris.palier = 2;
    appris.cibleP50Log = -2;
    b = baseProfile(appris);
    EXPECT_TRUE(b.baseSeule);
    EXPECT_FALSE(b.usine);
    // The learned median target, a quarter of full scale, is carried into the base profile, which
    // also keeps usine false.
    EXPECT_EQ(b.cibleP50Log, -2);
}

TEST(BaseSurReglagesCourants, AThreeWayMerge) {
    engine::DevelopParams depart;
    depart.exposure = 0.5;
    depart.master = {{0, 0}, {255, 255}};
    // What a background calculation started from depart would return: some fields changed, the
    // rest equal to depart.
    engine::DevelopParams calcule = depart;
    calcule.exposure = 1.1;
    calcule.temperature = 9;
    calcule.red = {{0, 10}, {255, 255}};
    calcule.catalogResources = nullptr;
    // Nothing changed meanwhile: the computed record as it is.
    EXPECT_EQ(baseSurReglagesCourants(depart, calcule, depart), calcule);

    engine::DevelopParams courants = depart;
    courants.exposure = 0.9;               // raised by the user
    courants.master = {{0, 5}, {255, 250}};  // a curve the user changed
    courants.targetedIsolation = 2;
    const engine::DevelopParams r = baseSurReglagesCourants(depart, calcule, courants);
    // The user moved this field away from 0.5, so 0.9 wins over the computed 1.1. Temperature was
    // left alone meanwhile and takes the computed 9.
    EXPECT_EQ(r.exposure, 0.9);
    EXPECT_EQ(r.temperature, 9);
    // A curve counts as one value: the user's master is kept whole, while the untouched red curve
    // comes from the calculation.
    EXPECT_EQ(r.master, courants.master);
    EXPECT_EQ(r.red, calcule.red);
    EXPECT_EQ(r.targetedIsolation, 2);
}

}  // namespace
}  // namespace vantorel::autoedit
