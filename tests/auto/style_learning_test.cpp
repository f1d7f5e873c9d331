// The style learning: its refusals and messages, its tiers, the sampling of
// large sets, the blending of profiles resting on few distinct photos, the
// regression, and the learning from reference photos.
#include "auto/style_learning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace vantorel::autoedit {
namespace {

// No-break space set before the colon in the French messages. The messages are compared byte for
// byte, so an ordinary space would look the same and fail.
const std::string kNbsp = "\u00a0";

// Statistics of a photo whose luma is shifted by `decalage` stops.
ImageStats statsDecalees(double decalage, double saturation = 0.25) {
    ImageStats s;
    s.valid = true;
    const double base[9] = {-7, -5.5, -4.8, -3.5, -2.3, -1.5, -0.9, -0.6, -0.2};
    // Held at 0 so that no percentile passes white. The order survives the cap: with a shift of
    // 1.5 the values run from -5.5 up to -0.8 at index 4, then stay at 0.
    for (std::size_t i = 0; i < 9; ++i) s.logLumaPercentiles[i] = std::min(base[i] + decalage, 0.0);
    s.meanSaturation = saturation;
    s.logRedBlue = 0.05 + 0.01 * decalage;
    s.logGreenMagenta = 0.01;
    s.whiteFraction = 0.001;
    return s;
}

// n distinct photos; photo i brightened by its own exposure.
std::vector<TrainingExample> exemples(int n, int version = 1) {
    std::vector<TrainingExample> v;
    for (int i = 0; i < n; ++i) {
        TrainingExample e;
        // Sweeps from -1.5 to +1.5 stops and starts again every 97 photos. The added 0.001 * i
        // keeps photos apart after the wrap: photo 97 gets -1.403 where photo 0 has -1.5. Tests
        // that count distinct photos depend on this.
        const double decalage = -1.5 + 3.0 * (i % 97) / 96.0 + 0.001 * i;
        e.stats = statsDecalees(decalage, 0.2 + 0.001 * i);
        // Exposure is a straight line of the brightness, so a regression can find it. The other
        // settings follow short cycles unrelated to it.
        e.adjustments.exposure = -decalage * 0.8;
        e.adjustments.contrast = 10 + i % 7;
        e.adjustments.temperature = 4 + i % 3;
        e.adjustments.saturation = -5 + i % 4;
        e.iso = 100 * (1 + i % 5);
        e.focalLength = 24 + i % 50;
        e.renderVersion = version;
        v.push_back(e);
    }
    return v;
}

TEST(StyleLearning, TooFewPhotosAreRefused) {
    const std::string suite =
        ", il en faut au moins 12 pour un profil honnête. Retouchez d'abord une série représentative, puis relancez "
        "l'apprentissage.";
    struct Cas {
        int n;
        std::string message;
    };
    const Cas cas[] = {
        {11, "Apprentissage refusé" + kNbsp + ": 11 photos retouchées trouvées" + suite},
        {5, "Apprentissage refusé" + kNbsp + ": 5 photos retouchées trouvées" + suite},
        {1, "Apprentissage refusé" + kNbsp + ": 1 photo retouchée trouvée" + suite},
        {0, "Apprentissage refusé" + kNbsp + ": 0 photo retouchée trouvée" + suite},
    };
    for (const Cas& c : cas) {
        LearnReport r;
        // A leftover value that the refusal must clear: a report reused from an earlier call may
        // not keep its old error.
        r.meanExposureError = 3;
        const StyleProfile p = learnProfile(exemples(c.n), &r);
        // A refusal returns a default-constructed profile. The report still gives the number of
        // examples received, while used stays at 0.
        EXPECT_EQ(p, StyleProfile{});
        EXPECT_EQ(r.examples, c.n);
        EXPECT_EQ(r.used, 0);
        EXPECT_EQ(r.palier, 0);
        EXPECT_EQ(r.meanExposureError, 0);
        EXPECT_EQ(r.message, c.message);
    }
}

TEST(StyleLearning, TiersSamplingAndMessages) {
    struct Cas {
        int n;
        int palier;
        double poids;
        std::string message;
    };
    // These rows sit on the edges: 12 is the smallest accepted set, 100 the first to reach tier 2
    // and its regression weight of 0.4, and 300 the largest used whole. From 301 the set is
    // sampled down to about 200.
    const Cas cas[] = {
        {12, 1, 0.0, "Profil Express appris sur 12 photos retouchées."},
        {99, 1, 0.0, "Profil Express appris sur 99 photos retouchées."},
        {100, 2, 0.4, "Profil complet appris sur 100 photos retouchées."},
        {300, 2, 0.4, "Profil complet appris sur 300 photos retouchées."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.n);
        LearnReport r;
        const StyleProfile p = learnProfile(exemples(c.n), &r);
        EXPECT_EQ(p.palier, c.palier);
        EXPECT_EQ(p.poidsRegression, c.poids);
        EXPECT_EQ(p.photos, c.n);
        EXPECT_EQ(p.photosDistinctes, c.n);
        EXPECT_EQ(r.used, c.n);
        EXPECT_EQ(r.message, c.message);
        EXPECT_FALSE(p.usine);
        EXPECT_EQ(p.fidelite, 100);
    }
    LearnReport r;
    const StyleProfile p = learnProfile(exemples(301), &r);
    EXPECT_EQ(r.examples, 301);
    EXPECT_NEAR(r.used, 200, 8);
    // The sample size is only near 200, so the profile and the message are checked against the
    // reported count and not against a constant.
    EXPECT_EQ(p.photos, r.used);
    EXPECT_EQ(r.message, "Profil complet appris sur " + std::to_string(r.used) +
                             " photos retouchées (échantillonnées parmi 301).");
}

TEST(StyleLearning, VirtualCopiesBlendTheProfileTowardsTheFactory) {
    // Three photos with eight virtual copies each: a quarter learned.
    std::vector<TrainingExample> v;
    const std::vector<TrainingExample> trois = exemples(3);
    // Copies count towards the minimum of 12 but not as distinct photos: 24 examples are accepted,
    // yet the learned share is 3 / 12 = 0.25.
    for (int copie = 0; copie < 8; ++copie)
        for (const TrainingExample& e : trois) v.push_back(e);
    std::vector<int> tous(v.size());
    for (std::size_t i = 0; i < tous.size(); ++i) tous[i] = int(i);
    // The fit on the full set before any blending, the reference for telling which fields
    // learnProfile mixes with the factory profile and which it leaves alone.
    const StyleProfile brut = ajusterProfil(v, tous, nullptr);
    LearnReport r;
    const StyleProfile p = learnProfile(v, &r);
    const StyleProfile u = factoryProfile();
    EXPECT_EQ(p.photosDistinctes, 3);
    EXPECT_DOUBLE_EQ(partApprise(3), 0.25);
    const auto quart = [](double appris, double usine) { return 0.25 * appris + 0.75 * usine; };
    EXPECT_DOUBLE_EQ(p.cibleP50Log, quart(brut.cibleP50Log, u.cibleP50Log));
    EXPECT_DOUBLE_EQ(p.cibleV95, quart(brut.cibleV95, 0.85));
    EXPECT_DOUBLE_EQ(p.wbTempPoids, quart(brut.wbTempPoids, 1));
    EXPECT_DOUBLE_EQ(p.wbTempBiais, quart(brut.wbTempBiais, 0));
    // Bounds mix with the factory's -100 and 100: a learned lower bound of -20 would become 0.25 *
    // -20 + 0.75 * -100 = -80.
    for (std::size_t i : {0u, 2u, 7u}) {
        EXPECT_DOUBLE_EQ(p.bornesBasses[i], quart(brut.bornesBasses[i], -100));
        EXPECT_DOUBLE_EQ(p.bornesHautes[i], quart(brut.bornesHautes[i], 100));
    }
    // Contrast, presence, medians and the regression stay as learned.
    EXPECT_EQ(p.bornesBasses[1], brut.bornesBasses[1]);
    EXPECT_EQ(p.bornesHautes[9], brut.bornesHautes[9]);
    EXPECT_EQ(p.medianes, brut.medianes);
    EXPECT_EQ(p.coefficients, brut.coefficients);
    EXPECT_EQ(r.message, "Profil Express appris sur 24 photos retouchées, dont 3 photos distinctes" + kNbsp +
                             ": son influence est réduite d'autant.");
    // Zero distinct photos gives the full share, not none. From there the share grows as n / 12, 6
    // giving 0.5, and stops at 1.
    EXPECT_DOUBLE_EQ(partApprise(0), 1);
    EXPECT_DOUBLE_EQ(partApprise(6), 0.5);
    EXPECT_DOUBLE_EQ(partApprise(30), 1);
}

TEST(StyleLearning, TheRegressionLearnsWhatTheFeaturesExplain) {
    // At least 100 examples are needed for a regression to exist; with fewer, the coefficients
    // would have nothing to show.
    std::vector<TrainingExample> v = exemples(120);
    for (TrainingExample& e : v) e.iso = 0;  // no ISO anywhere
    LearnReport r;
    const StyleProfile p = learnProfile(v, &r);
    ASSERT_EQ(p.palier, 2);
    // ISO 0 gives isoStops 0 everywhere: standardised with divisor 1, it
    // explains nothing.
    EXPECT_EQ(p.featEcarts[10], 0);
    for (const Tableau12& ligne : p.coefficients) EXPECT_EQ(ligne[10], 0);
    // The mean size of the exposures gives the error a scale: the fit must leave less than 5 % of
    // it. An error above zero shows that it was measured and not left at its initial value.
    double moyenne = 0;
    for (const TrainingExample& e : v) moyenne += std::abs(e.adjustments.exposure);
    moyenne /= double(v.size());
    EXPECT_LT(r.meanExposureError, 0.05 * moyenne);
    EXPECT_GT(r.meanExposureError, 0);
    // The brighter the photo, the less exposure it was given.
    double somme = 0;
    // Neighbouring percentiles move together, so the fit may share the weight among them with
    // mixed signs. Only the sum of the first five has a dependable direction.
    for (std::size_t j = 0; j < 5; ++j) somme += p.coefficients[0][j];
    EXPECT_LT(somme, 0);
}

TEST(StyleLearning, TheFilmLookIsLearnedOnlyFromAMajority) {
    // Each pair adds up to 12, the smallest set that is learned. At 5 against 7 the absence of a
    // look wins; the tie at 6 goes to the look because its photos come first.
    for (const auto& [avecLook, sans] : {std::pair{5, 7}, std::pair{7, 5}, std::pair{6, 6}}) {
        SCOPED_TRACE(avecLook);
        std::vector<TrainingExample> v = exemples(avecLook + sans);
        for (int i = 0; i < avecLook; ++i) {
            // Looks first: a tie goes to the text met first.
            v[std::size_t(i)].filmSimClut = "portra";
            v[std::size_t(i)].filmSimStrength = 50 + 10 * i;
        }
        const StyleProfile p = learnProfile(v, nullptr);
        if (avecLook >= sans) {
            EXPECT_EQ(p.simulationFilm, "portra");
            // Median strength of the photos carrying the look: seven run from 50 to 110 and give
            // 80, six run from 50 to 100 and give (70 + 80) / 2 = 75.
            EXPECT_EQ(p.simulationForce, avecLook == 7 ? 80 : 75);
        } else {
            EXPECT_EQ(p.simulationFilm, "");
            EXPECT_EQ(p.simulationForce, 100);
        }
    }
}

TEST(StyleLearning, AnInfiniteIsoLeavesAProfileThatReadsBack) {
    std::vector<TrainingExample> v = exemples(14);
    // JSON has no infinity, so one non-finite value reaching the profile would keep it from being
    // read back.
    v[3].iso = std::numeric_limits<double>::infinity();
    const StyleProfile p = learnProfile(v, nullptr);
    ASSERT_EQ(p.palier, 1);
    StyleProfile relu;
    std::string erreur;
    ASSERT_TRUE(profileFromJson(toJson(p), &relu, &erreur)) << erreur;
    EXPECT_EQ(relu.palier, 1);
    // Exact equality also rules out NaN, which never equals itself.
    EXPECT_EQ(relu.medianes, p.medianes);
    EXPECT_EQ(relu.cibleP50Log, p.cibleP50Log);
}

TEST(StyleLearning, ResultsAreTheSameOnOneThreadAndOnTwo) {
    // 400 photos exceed the limit of 300, so the sampling is compared between threads too, not
    // only the fit.
    const std::vector<TrainingExample> v = exemples(400, 7);
    LearnReport seul;
    const std::string attendu = toJson(learnProfile(v, &seul));
    std::string a, b;
    LearnReport ra, rb;
    // Both threads read the same examples but write to their own text and report; the results are
    // read only after the joins.
    std::thread t1([&] { a = toJson(learnProfile(v, &ra)); });
    std::thread t2([&] { b = toJson(learnProfile(v, &rb)); });
    t1.join();
    t2.join();
    EXPECT_EQ(a, attendu);
    EXPECT_EQ(b, attendu);
    EXPECT_EQ(ra.message, seul.message);
    // Compares the bits, so even a difference in the last digit or in the sign of zero fails.
    EXPECT_EQ(std::memcmp(&ra.meanExposureError, &seul.meanExposureError, sizeof(double)), 0);
}

TEST(StyleLearning, RepresentativeSamples) {
    const std::vector<TrainingExample> v = exemples(50);
    const std::vector<int> tous = sampleRepresentative(v, 50);
    ASSERT_EQ(tous.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(tous[std::size_t(i)], i);

    // With identical photos nothing tells them apart, and the choice falls back to the first
    // indices, in order.
    std::vector<TrainingExample> pareils(40, v[7]);
    const std::vector<int> premiers = sampleRepresentative(pareils, 12);
    ASSERT_EQ(premiers.size(), 12u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(premiers[std::size_t(i)], i);

    const std::vector<TrainingExample> grand = exemples(1000);
    const std::vector<int> s = sampleRepresentative(grand, 200);
    EXPECT_NEAR(double(s.size()), 200, 8);
    EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
    // Looking at neighbours is enough to find duplicates because the line above checks that the
    // indices are sorted.
    EXPECT_EQ(std::adjacent_find(s.begin(), s.end()), s.end());
    // The sample spans the brightness of the set.
    double bas = 0, haut = -100;
    for (int i : s) {
        bas = std::min(bas, grand[std::size_t(i)].stats.logLumaPercentiles[4]);
        haut = std::max(haut, grand[std::size_t(i)].stats.logLumaPercentiles[4]);
    }
    // Medians in the set run from -3.8 (photo 0, -2.3 - 1.5) up to the cap at 0, so the sample has
    // to reach near the dark end and well into the bright one.
    EXPECT_LT(bas, -3.4);
    EXPECT_GT(haut, -1.2);
}

TEST(StyleLearning, FromReferences) {
    LearnReport r;
    EXPECT_EQ(learnFromReferences({}, {}, &r), StyleProfile{});
    EXPECT_EQ(r.message, "Aucune référence lisible" + kNbsp + ": rien n'a été appris.");
    EXPECT_EQ(r.palier, 0);

    // Twelve distinct renderings, nothing edited.
    std::vector<ReferenceRendue> rendues;
    std::vector<double> contrastes, saturations, p50;
    for (int i = 0; i < 12; ++i) {
        ReferenceRendue rr;
        // Assigns only the ImageStats part of the rendering; the fields that ReferenceRendue adds
        // are left as they were.
        static_cast<ImageStats&>(rr) = statsDecalees(-1 + 0.15 * i, 0.2 + 0.02 * i);
        rr.hasCast = true;
        rr.castLogRG = 0.05;
        rr.castLogBG = -0.04;
        rendues.push_back(rr);
        contrastes.push_back(contrasteEstimeRendu(rr));
        saturations.push_back(saturationEstimeeRendu(rr));
        p50.push_back(rr.logLumaPercentiles[4]);
    }
    const StyleProfile p = learnFromReferences({}, rendues, &r);
    EXPECT_EQ(p.palier, 1);
    EXPECT_FALSE(p.usine);
    EXPECT_FALSE(p.baseSeule);
    EXPECT_EQ(p.poidsRegression, 0);
    EXPECT_EQ(p.photos, 12);
    EXPECT_EQ(p.refsRendues, 12);
    EXPECT_EQ(p.refsRetouchees, 0);
    EXPECT_EQ(p.photosDistinctes, 12);
    std::sort(p50.begin(), p50.end());
    // With twelve values the median is the mean of the sixth and seventh once sorted.
    EXPECT_DOUBLE_EQ(p.cibleP50Log, (p50[5] + p50[6]) / 2);
    std::sort(contrastes.begin(), contrastes.end());
    std::sort(saturations.begin(), saturations.end());
    // Quantile interpolated between neighbours: for 12 values and f = 0.1 the position is 1.1,
    // which gives 0.9 * t[1] + 0.1 * t[2]. The learned bounds are these quantiles widened by 5 on
    // both sides.
    const auto q = [](const std::vector<double>& t, double f) {
        const double pos = (t.size() - 1) * f;
        const std::size_t i = std::size_t(pos);
        return t[i] * (1 - (pos - i)) + t[std::min(i + 1, t.size() - 1)] * (pos - i);
    };
    EXPECT_DOUBLE_EQ(p.bornesBasses[1], q(contrastes, 0.1) - 5);
    EXPECT_DOUBLE_EQ(p.bornesHautes[1], q(contrastes, 0.9) + 5);
    EXPECT_DOUBLE_EQ(p.bornesBasses[9], q(saturations, 0.1) - 5);
    EXPECT_DOUBLE_EQ(p.bornesHautes[9], q(saturations, 0.9) + 5);
    double t = 0, n = 0;
    // The twelve renderings share one cast, so the bias of the first stands for the whole set.
    ASSERT_TRUE(biaisBalanceRendu(rendues[0], &t, &n));
    EXPECT_DOUBLE_EQ(p.wbTempBiais, t);  // no edited reference: the renderings' bias alone
    EXPECT_DOUBLE_EQ(p.wbTeinteBiais, n);
    EXPECT_EQ(r.message, "12 références" + kNbsp + ": profil complet.");

    // Five references of four distinct photos, two of them edited.
    std::vector<ReferenceRendue> quatre(rendues.begin(), rendues.begin() + 2);
    // Repeats the first rendering: with the two edited photos that makes five references, all
    // used, but four distinct photos and so an influence of 4 / 12. The minimum of 12 that
    // learnProfile demands does not apply here.
    quatre.push_back(rendues[0]);
    const std::vector<TrainingExample> retouchees = exemples(2);
    const StyleProfile partiel = learnFromReferences(retouchees, quatre, &r);
    EXPECT_EQ(partiel.photosDistinctes, 4);
    EXPECT_EQ(partiel.refsRetouchees, 2);
    EXPECT_EQ(r.examples, 5);
    EXPECT_EQ(r.used, 5);
    EXPECT_EQ(r.message, "5 références" + kNbsp + ": profil partiel, influence 4 / 12.");
}

TEST(StyleLearning, RenderingEstimates) {
    ImageStats s = statsDecalees(0);
    // The contrast estimate reads the gap between percentiles 1 and 7, and a gap of 2.1962 is its
    // zero. A gap of 6 and a saturation of 0.9 both hit the upper limit of 10.
    s.logLumaPercentiles[7] = s.logLumaPercentiles[1] + 2.1962;
    s.meanSaturation = 0.2886;
    EXPECT_NEAR(contrasteEstimeRendu(s), 0, 1e-9);
    EXPECT_NEAR(saturationEstimeeRendu(s), 0, 1e-9);
    s.logLumaPercentiles[7] = s.logLumaPercentiles[1] + 6;
    s.meanSaturation = 0.9;
    EXPECT_EQ(contrasteEstimeRendu(s), 10);
    EXPECT_EQ(saturationEstimeeRendu(s), 10);
    s.valid = false;
    EXPECT_EQ(contrasteEstimeRendu(s), 0);
    EXPECT_EQ(saturationEstimeeRendu(s), 0);
    // Starts away from zero to show that a refusal also clears both outputs.
    double t = 5, n = 5;
    EXPECT_FALSE(biaisBalanceRendu(s, &t, &n));
    EXPECT_EQ(t, 0);
    EXPECT_EQ(n, 0);
    s.valid = s.hasCast = true;
    s.castLogRG = 2;  // far beyond: held at 15
    s.castLogBG = -2;
    EXPECT_TRUE(biaisBalanceRendu(s, &t, nullptr));
    EXPECT_EQ(std::abs(t), 15);

    // The least-squares slope only where x spreads; held to 0..1.
    const Droite plate = droiteRobuste({1, 2, 3}, {4, 5, 6}, 0.7);
    EXPECT_EQ(plate.pente, 0.7);
    EXPECT_DOUBLE_EQ(plate.ordonnee, 5 - 0.7 * 2);
    // Least squares would give 16600 / 8000 = 2.075, which is held to 1 before the residuals are
    // taken.
    const Droite raide = droiteRobuste({-40, 0, 40, 80}, {-80, 0, 80, 170}, 0);
    EXPECT_EQ(raide.pente, 1);
    EXPECT_DOUBLE_EQ(raide.ordonnee, 20);  // the median of the residuals -40, 0, 40, 90
    // Without points even the slope passed in is dropped, and the line is zero everywhere.
    const Droite vide = droiteRobuste({}, {}, 1);
    EXPECT_EQ(vide.pente, 0);
    EXPECT_EQ(vide.ordonnee, 0);
}

TEST(StyleLearning, TheFactoryProfile) {
    const StyleProfile u = factoryProfile();
    EXPECT_EQ(u.palier, 1);
    // Pins the factory target, which also weighs in each profile learned from fewer than 12
    // distinct photos; changing it shifts those profiles as well.
    EXPECT_DOUBLE_EQ(u.cibleP50Log, -1.5994620704162712);
    EXPECT_EQ(u.wbTempPoids, 1);
    EXPECT_EQ(u.wbTeintePoids, 1);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(u.bornesBasses[i], -100);
        EXPECT_EQ(u.bornesHautes[i], 100);
    }
    EXPECT_TRUE(u.usine);
    EXPECT_TRUE(u.baseSeule);
    EXPECT_EQ(u.reglagesBase, ReglagesBase{});
    EXPECT_EQ(formaterCompte(1, "référence"), "1 référence");
    EXPECT_EQ(formaterCompte(2, "référence"), "2 références");
}

}  // namespace
}  // namespace vantorel::autoedit
