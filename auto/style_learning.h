#pragma once
// Style learning: a StyleProfile from photos the user edited by hand
// (learnProfile: display targets, white-balance lines, the usual range of
// the twelve global sliders, grain, film look, and a ridge regression from
// the twelve features to the twelve sliders) or from reference photos, edited
// or finished renderings (learnFromReferences); a profile resting on fewer
// than 12 distinct photos is blended towards the factory profile. Messages
// are French, UTF-8. Pure functions: any thread, several at once.

#include <string>
#include <vector>

#include "auto/image_stats.h"
#include "auto/style_profile.h"
#include "export/formater_compte.h"

namespace vantorel::autoedit {

// One hand-edited photo: its preview's statistics (valid) and its settings.
struct TrainingExample {
    ImageStats stats;
    GlobalAdjustments adjustments;  // the twelve learned outputs
    double iso = 0;                 // 0 when unknown
    double focalLength = 0;         // mm, 0 when unknown
    double grainAmount = 0;
    double grainSize = 25;
    double grainFrequency = 50;
    std::string filmSimClut;  // empty for none
    double filmSimStrength = 100;
    int renderVersion = 1;
};

// The statistics of a finished rendering of a reference photo (valid).
struct ReferenceRendue : ImageStats {};

struct LearnReport {
    int examples = 0;  // inputs offered
    int used = 0;      // inputs the profile rests on
    int palier = 0;    // 0 none, 1 Express, 2 complete
    std::string message;
    double meanExposureError = 0;  // EV, of the exposure regression on its training set; 0 without one
};

// Refuses fewer than 12 examples (palier 0); above 300 about 200
// representatives are used.
StyleProfile learnProfile(const std::vector<TrainingExample>& examples, LearnReport* report = nullptr);
// No minimum of edited references; finished ones move the targets, the
// white-balance bias and the contrast and saturation. Nothing learned
// without any reference.
StyleProfile learnFromReferences(const std::vector<TrainingExample>& retouchees,
                                 const std::vector<ReferenceRendue>& rendues, LearnReport* report = nullptr);
// The built-in profile used whenever nothing has been learned.
StyleProfile factoryProfile();

// About k representatives of the examples (k-means on their nine
// percentiles, quotas per cluster): indices ascending, at most n.
std::vector<int> sampleRepresentative(const std::vector<TrainingExample>& examples, int k);
// The learned share of a profile resting on n distinct photos: 1 for n <= 0,
// else min(n / 12, 1).
double partApprise(int photosDistinctes);
// The white-balance cast a finished rendering keeps, as slider biases within
// -15..15; false (0, 0) without a cast. Null outputs are skipped.
bool biaisBalanceRendu(const ImageStats& stats, double* temperature, double* tint);
// The contrast and the saturation sliders a finished rendering corresponds
// to, at half weight, within -10..10; 0 when not valid.
double contrasteEstimeRendu(const ImageStats& stats);
double saturationEstimeeRendu(const ImageStats& stats);

// The steps of the learning.

// What an example's own settings did to its display luma: the log2 median
// and the 95th and 5th percentiles.
struct AffichageRetouche {
    double p50Log = 0;
    double v95 = 0;
    double v5 = 0;
};
AffichageRetouche affichageRetouche(const TrainingExample& example);

struct Droite {
    double pente = 0;
    double ordonnee = 0;
};
// Least-squares slope clamped to 0..1 (the fallback when x spreads too
// little), intercept the median residual; 0, 0 for empty lists.
Droite droiteRobuste(const std::vector<double>& x, const std::vector<double>& y, double penteRepli);

// The fit on the indexed examples (at least one).
StyleProfile ajusterProfil(const std::vector<TrainingExample>& examples, const std::vector<int>& indices,
                           LearnReport* report);
// Distinct photos among the indexed examples (virtual copies count once).
int compterPhotosDistinctes(const std::vector<TrainingExample>& examples, const std::vector<int>& indices);
// Blends the profile towards the factory values by its learned share.
void attenuerVersUsine(StyleProfile& profil);

}  // namespace vantorel::autoedit
