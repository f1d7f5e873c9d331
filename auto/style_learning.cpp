/*
 * Turns a photographer's own edits, and optionally finished images, into a StyleProfile: display
 * targets, white balance lines, output bounds, a film look and a ridge regression. learnProfile
 * picks the examples, fits them in ajuster, counts the distinct photos and then pulls the result
 * towards factoryProfile when there are few. learnFromReferences runs the same fit on the edited
 * photos, then pools the rendered images into targets, balance biases, contrast and saturation
 * before the same attenuation. That attenuation reads photosDistinctes, so the count has to be
 * stored first. Outputs are addressed by position in 12-entry tables, where 0 is exposure, 1
 * contrast and 9 saturation.
 */
#include "auto/style_learning.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "auto/predicteurs.h"

namespace vantorel::autoedit {

namespace {

// Goes before the colon in the French messages, so that a line break cannot separate the colon
// from its word.
constexpr const char* kNbsp = "\u00a0";
// Serves twice: the fewest examples learnProfile accepts, and the number of distinct photos from
// which a profile is no longer diluted. The test d <= 11 in learnProfile's message is tied to this
// value and has to move with it.
constexpr int kPhotosPourProfilEntier = 12;

// Numbers first, NaN last: a strict order even for lists a non-finite
// input reached.
bool avant(double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); }

// Takes its list by value: callers keep lists aligned with their example indices, and sorting in
// place would break that match.
std::vector<double> trie(std::vector<double> v) {
    std::sort(v.begin(), v.end(), avant);
    return v;
}

// An empty list gives 0, and an even count averages the two middle values: {1, 2, 4, 10} gives 3.
double mediane(const std::vector<double>& liste) {
    if (liste.empty()) return 0;
    const std::vector<double> v = trie(liste);
    const std::size_t m = v.size();
    return m % 2 == 1 ? v[m / 2] : (v[m / 2 - 1] + v[m / 2]) / 2.0;
}

// Interpolates linearly between neighbouring ranks, for q from 0 to 1. With 12 values and q = 0.1,
// pos is 1.1, so the result is 0.9 * v[1] + 0.1 * v[2]. The min on the second index matters at q =
// 1, where i + 1 would be past the end.
double quantile(const std::vector<double>& liste, double q) {
    if (liste.empty()) return 0;
    const std::vector<double> v = trie(liste);
    const double pos = double(v.size() - 1) * q;
    const std::size_t i = std::size_t(std::floor(pos));
    const double f = pos - double(i);
    return v[i] * (1 - f) + v[std::min(i + 1, v.size() - 1)] * f;
}

// French plural: 0 and 1 stay singular, the "s" starts at 2.
std::string accord(const char* mot, int compte) { return std::string(mot) + (compte >= 2 ? "s" : ""); }

// Exact equality on purpose of identity, not likeness: two photos match only when every compared
// figure is the same, and a NaN in one of them makes the photo differ even from itself.
bool memesStatistiques(const ImageStats& a, const ImageStats& b) {
    return a.logLumaPercentiles == b.logLumaPercentiles && a.meanSaturation == b.meanSaturation &&
           a.logRedBlue == b.logRedBlue && a.logGreenMagenta == b.logGreenMagenta &&
           a.blackFraction == b.blackFraction && a.whiteFraction == b.whiteFraction;
}

// Solves A c = r in place by Gauss-Jordan elimination with partial pivoting
// (the first row on ties); false, for a zero row of coefficients, when a
// pivot is below 1e-12.
bool resoudreGaussJordan(std::array<Tableau12, 12>& a, Tableau12& r) {
    // Clears each column above and below its pivot, so the matrix ends diagonal but not scaled to
    // 1. The caller still has to divide r[j] by a[j][j].
    for (std::size_t col = 0; col < 12; ++col) {
        std::size_t pivot = col;
        for (std::size_t row = col + 1; row < 12; ++row)
            if (std::abs(a[row][col]) > std::abs(a[pivot][col])) pivot = row;
        // On failure a and r are left partly reduced and must not be used.
        if (std::abs(a[pivot][col]) < 1e-12) return false;
        std::swap(a[col], a[pivot]);
        std::swap(r[col], r[pivot]);
        for (std::size_t row = 0; row < 12; ++row) {
            if (row == col) continue;
            // Read before the inner loop, which overwrites a[row][col] on its way.
            const double facteur = a[row][col] / a[col][col];
            for (std::size_t c = 0; c < 12; ++c) a[row][c] -= facteur * a[col][c];
            r[row] -= facteur * r[col];
        }
    }
    return true;
}

// The ridge regression from the standardised features to the outputs, into
// the profile; the mean absolute error of the exposure on its own examples.
double ajusterRegression(const std::vector<TrainingExample>& ex, const std::vector<int>& indices,
                         const std::vector<Tableau12>& sorties, double lambda, StyleProfile& p) {
    // indices must not be empty, since every mean below divides by m.
    const std::size_t m = indices.size();
    std::vector<Tableau12> f(m);
    for (std::size_t i = 0; i < m; ++i) {
        const TrainingExample& e = ex[std::size_t(indices[i])];
        f[i] = enTableau(featuresOf(e.stats, e.iso, e.focalLength));
    }
    for (std::size_t j = 0; j < 12; ++j) {
        double s = 0;
        for (std::size_t i = 0; i < m; ++i) s += f[i][j];
        p.featMoyennes[j] = s / double(m);
        double v = 0;
        for (std::size_t i = 0; i < m; ++i) v += (f[i][j] - p.featMoyennes[j]) * (f[i][j] - p.featMoyennes[j]);
        p.featEcarts[j] = std::sqrt(v / double(m));
    }
    std::vector<Tableau12> z(m);
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = 0; j < 12; ++j) {
            // A feature that is the same in all examples has no spread; dividing by 1 leaves its z
            // at about 0 instead of dividing by zero. The profile keeps the raw deviation, so
            // anything that applies these coefficients needs the same substitution.
            const double d = p.featEcarts[j] > 1e-9 ? p.featEcarts[j] : 1.0;
            z[i][j] = (f[i][j] - p.featMoyennes[j]) / d;
        }
    // Divided by the number of examples, so that lambda weighs the same for 12 photos as for 200.
    // The diagonal is 1 for a feature that varies: taken alone with lambda = 1, its coefficient is
    // halved.
    std::array<Tableau12, 12> gram{};
    for (std::size_t j = 0; j < 12; ++j)
        for (std::size_t l = 0; l < 12; ++l) {
            double s = 0;
            for (std::size_t i = 0; i < m; ++i) s += z[i][j] * z[i][l];
            gram[j][l] = s / double(m);
        }
    for (std::size_t k = 0; k < 12; ++k) {
        double s = 0;
        for (std::size_t i = 0; i < m; ++i) s += sorties[i][k];
        p.sortiesMoyennes[k] = s / double(m);
        // A fresh copy for each output, because the solver destroys its matrix. The penalty on the
        // diagonal also keeps constant or duplicate features from giving a zero pivot.
        std::array<Tableau12, 12> a = gram;
        for (std::size_t j = 0; j < 12; ++j) a[j][j] += lambda;
        Tableau12 r{};
        for (std::size_t j = 0; j < 12; ++j) {
            double t = 0;
            // Outputs are centred here, so no intercept is fitted or penalised: the mean in
            // sortiesMoyennes plays that part, and the prediction further down starts from it.
            for (std::size_t i = 0; i < m; ++i) t += z[i][j] * (sorties[i][k] - p.sortiesMoyennes[k]);
            r[j] = t / double(m);
        }
        const bool resolu = resoudreGaussJordan(a, r);
        for (std::size_t j = 0; j < 12; ++j) p.coefficients[k][j] = resolu ? r[j] / a[j][j] : 0.0;
    }
    // Measured on the very examples that were fitted, so it tells how well the line follows them,
    // not how it would do on new photos.
    double erreur = 0;
    for (std::size_t i = 0; i < m; ++i) {
        double prediction = p.sortiesMoyennes[0];
        for (std::size_t j = 0; j < 12; ++j) prediction += p.coefficients[0][j] * z[i][j];
        erreur += std::abs(prediction - sorties[i][0]);
    }
    return erreur / double(m);
}

// The fit, with the examples' own display results for the caller that
// reuses them.
StyleProfile ajuster(const std::vector<TrainingExample>& ex, const std::vector<int>& indices, LearnReport* report,
                     std::vector<AffichageRetouche>* affichages) {
    // From 100 examples the regression gets a weight of 0.4 and a light penalty. Below that its
    // weight is 0, yet it is still fitted, because the reported exposure error comes from it.
    const std::size_t m = indices.size();
    StyleProfile p;
    p.v = 1;
    p.photos = int(m);
    const bool complet = m >= 100;
    p.palier = complet ? 2 : 1;
    p.poidsRegression = complet ? 0.4 : 0.0;
    const double lambda = complet ? 0.1 : 1.0;
    if (report != nullptr) report->used = int(m);

    std::vector<AffichageRetouche> aff(m);
    std::vector<double> p50(m), v95(m), v5(m);
    for (std::size_t i = 0; i < m; ++i) {
        aff[i] = affichageRetouche(ex[std::size_t(indices[i])]);
        p50[i] = aff[i].p50Log;
        v95[i] = aff[i].v95;
        v5[i] = aff[i].v5;
    }
    p.cibleP50Log = mediane(p50);
    p.cibleV95 = mediane(v95);
    p.cibleV5 = mediane(v5);
    if (affichages != nullptr) *affichages = aff;

    std::vector<double> xt(m), xn(m), temperatures(m), teintes(m);
    // Slope used when the examples' automatic balance varies too little to fit one: 0 for a set
    // made only of renderVersion 0 photos, 1 as soon as one photo is at 1 or more.
    double repli = 0;
    for (std::size_t i = 0; i < m; ++i) {
        const TrainingExample& e = ex[std::size_t(indices[i])];
        if (e.renderVersion < 1) {
            // Older photos get their automatic balance from a fixed linear rule in slider units: a
            // logRedBlue of 0.09 gives a temperature of -22.
            xt[i] = e.stats.logRedBlue * -2.2 / 0.009;
            xn[i] = e.stats.logGreenMagenta * 2.2 / 0.0045;
        } else {
            const BalanceAuto b = balanceAuto(e.stats, e.renderVersion);
            xt[i] = b.temperatureDosee;
            xn[i] = b.teinteDosee;
            repli = 1;
        }
        temperatures[i] = e.adjustments.temperature;
        teintes[i] = e.adjustments.tint;
    }
    // The chosen slider as a function of the automatic one: slope 1 follows the automatic balance
    // entirely, slope 0 ignores it, and the intercept is the personal bias.
    const Droite t = droiteRobuste(xt, temperatures, repli);
    const Droite n = droiteRobuste(xn, teintes, repli);
    p.wbTempPoids = t.pente;
    p.wbTempBiais = t.ordonnee;
    p.wbTeintePoids = n.pente;
    p.wbTeinteBiais = n.ordonnee;

    std::vector<Tableau12> sorties(m);
    for (std::size_t i = 0; i < m; ++i) sorties[i] = enTableau(ex[std::size_t(indices[i])].adjustments);
    for (std::size_t k = 0; k < 12; ++k) {
        std::vector<double> v(m);
        for (std::size_t i = 0; i < m; ++i) v[i] = sorties[i][k];
        p.medianes[k] = mediane(v);
        // Bounds run from the 10th to the 90th percentile, widened by 5 slider units. Exposure is
        // in EV and gets 4.75 back after the loop: a 10th percentile of 0.20 becomes -4.80 here,
        // then -0.05.
        p.bornesBasses[k] = quantile(v, 0.1) - 5;
        p.bornesHautes[k] = quantile(v, 0.9) + 5;
    }
    // The exposure keeps a margin of 0.25 EV.
    p.bornesBasses[0] += 4.75;
    p.bornesHautes[0] -= 4.75;

    std::vector<double> quantites(m), tailles(m), frequences(m);
    for (std::size_t i = 0; i < m; ++i) {
        const TrainingExample& e = ex[std::size_t(indices[i])];
        quantites[i] = e.grainAmount;
        tailles[i] = e.grainSize;
        frequences[i] = e.grainFrequency;
    }
    p.grainQuantite = mediane(quantites);
    p.grainTaille = mediane(tailles);
    p.grainFrequence = mediane(frequences);

    // The most frequent look, "none" included; a tie goes to the first met.
    std::vector<std::pair<std::string, int>> looks;
    // The list grows in order of first appearance, and the sort below must stay stable for ties to
    // follow that order.
    for (int i : indices) {
        const std::string& clut = ex[std::size_t(i)].filmSimClut;
        auto it = std::find_if(looks.begin(), looks.end(), [&](const auto& l) { return l.first == clut; });
        if (it == looks.end())
            looks.push_back({clut, 1});
        else
            ++it->second;
    }
    std::stable_sort(looks.begin(), looks.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    p.simulationFilm = looks.empty() ? std::string() : looks.front().first;
    if (!p.simulationFilm.empty()) {
        // Only the photos that carry the winning look count; the strength stored with another look
        // would shift the median.
        std::vector<double> forces;
        for (int i : indices)
            if (ex[std::size_t(i)].filmSimClut == p.simulationFilm) forces.push_back(ex[std::size_t(i)].filmSimStrength);
        p.simulationForce = mediane(forces);
    }

    const double erreur = ajusterRegression(ex, indices, sorties, lambda, p);
    if (report != nullptr) report->meanExposureError = erreur;
    return p;
}

// All the examples up to 300, about 200 representatives beyond.
std::vector<int> indicesAppris(const std::vector<TrainingExample>& examples) {
    if (examples.size() > 300) return sampleRepresentative(examples, 200);
    std::vector<int> indices(examples.size());
    std::iota(indices.begin(), indices.end(), 0);
    return indices;
}

void remplirRapport(LearnReport* report, int examples, int used, int palier, std::string message, double erreur) {
    if (report == nullptr) return;
    report->examples = examples;
    report->used = used;
    report->palier = palier;
    report->message = std::move(message);
    report->meanExposureError = erreur;
}

}  // namespace

AffichageRetouche affichageRetouche(const TrainingExample& e) {
    const GlobalAdjustments& a = e.adjustments;
    AffichageRetouche r;
    // Two models of the same result: newer photos go through the percentile predictor, older ones
    // through the closed formulas below.
    if (e.renderVersion >= 1) {
        PredicteurPercentiles predicteur(e.stats, a.temperature, a.tint, e.renderVersion);
        const auto predire = [&](int index) {
            return predicteur.predire(index, a.exposure, a.highlights, a.shadows, a.whites, a.blacks);
        };
        // The floor of 2^-11 keeps the logarithm finite when the prediction is black;
        // learnFromReferences applies the same -11 to rendered images.
        r.p50Log = std::log2(std::max(predire(4), std::exp2(-11.0)));
        r.v95 = predire(7);
        r.v5 = predire(1);
        return r;
    }
    const std::array<double, 9>& lp = e.stats.logLumaPercentiles;
    // Exposure is a factor on the display value, hence an addition on its logarithm in the next
    // line.
    const double g = std::exp2(a.exposure * kInverseGamma22);
    r.p50Log = lp[4] + a.exposure * kInverseGamma22;
    const double x = std::clamp(std::exp2(lp[7]) * g, 0.0001, 0.999);
    // u runs from 0 at mid grey to 1 at white, and u * u * (3 - 2 * u) eases the highlights slider
    // in without a kink. For x = 0.75 the weight is 0.5, so highlights at -100 bring it to 0.75 -
    // 0.35 * 0.5 * 0.25 = 0.706.
    double u = std::clamp((x - 0.5) * 2, 0.0, 1.0);
    r.v95 = std::clamp((x + (a.highlights / 100) * 0.35 * u * u * (3 - 2 * u) * (x - 0.5)) /
                           std::max(1 - (a.whites / 100) * 0.15, 0.05),
                       0.0, 1.0);
    const double y = std::clamp(std::exp2(lp[1]) * g, 0.0001, 0.999);
    u = std::clamp((0.5 - y) * 2, 0.0, 1.0);
    // Blacks shift the value and rescale it so that white stays at 1: with blacks at 100 and
    // shadows at 0, y = 0.1 becomes 0.25 / 1.15 = 0.217.
    const double k = (a.blacks / 100) * 0.15;
    r.v5 = std::clamp((k + y + (a.shadows / 100) * 0.35 * u * u * (3 - 2 * u) * (0.5 - y)) / std::max(k + 1, 0.05),
                      0.0, 1.0);
    return r;
}

Droite droiteRobuste(const std::vector<double>& x, const std::vector<double>& y, double penteRepli) {
    Droite d;
    // Extra values in the longer list are ignored; with no pair at all the default line is
    // returned.
    const std::size_t n = std::min(x.size(), y.size());
    if (n == 0) return d;
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= double(n);
    my /= double(n);
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    // A slope is trusted only when the variance of x exceeds 25, a standard deviation above 5. For
    // x = {0, 10}, sxx is 50 and the limit is 50, so the fallback is used. The clamp keeps a
    // learned slope between ignoring x and following it fully.
    d.pente = sxx > 25.0 * double(n) ? std::clamp(sxy / sxx, 0.0, 1.0) : penteRepli;
    std::vector<double> residus(n);
    for (std::size_t i = 0; i < n; ++i) residus[i] = y[i] - d.pente * x[i];
    // The median of the residuals, unlike their mean, is hardly moved by a few unusual edits.
    d.ordonnee = mediane(residus);
    return d;
}

// Groups the photos by tone into at most 8 clusters (k-means on the standardised luma percentiles)
// and takes from each a share in proportion to its size, nearest to the centre first. There is no
// random draw, so the same examples give the same choice.
std::vector<int> sampleRepresentative(const std::vector<TrainingExample>& ex, int k) {
    const std::size_t n = ex.size();
    std::vector<int> choisis;
    if (n <= std::size_t(std::max(k, 0))) {
        choisis.resize(n);
        std::iota(choisis.begin(), choisis.end(), 0);
        return choisis;
    }
    using Point = std::array<double, 9>;
    std::vector<Point> pts(n);
    for (std::size_t d = 0; d < 9; ++d) {
        double s = 0;
        for (const TrainingExample& e : ex) s += e.stats.logLumaPercentiles[d];
        const double moyenne = s / double(n);
        double v = 0;
        for (const TrainingExample& e : ex)
            v += (e.stats.logLumaPercentiles[d] - moyenne) * (e.stats.logLumaPercentiles[d] - moyenne);
        // The floor avoids a division by zero when a percentile is the same in all photos.
        const double ecart = std::max(std::sqrt(v / double(n)), 1e-6);
        for (std::size_t i = 0; i < n; ++i) pts[i][d] = (ex[i].stats.logLumaPercentiles[d] - moyenne) / ecart;
    }
    const auto distance = [](const Point& a, const Point& b) {
        double s = 0;
        for (std::size_t d = 0; d < 9; ++d) s += (a[d] - b[d]) * (a[d] - b[d]);
        return s;
    };
    std::vector<std::size_t> ordre(n);
    std::iota(ordre.begin(), ordre.end(), 0);
    std::stable_sort(ordre.begin(), ordre.end(), [&](std::size_t a, std::size_t b) { return avant(pts[a][4], pts[b][4]); });
    std::array<Point, 8> centres{};
    // Starting centres are spread evenly over the photos sorted by their middle percentile: for n
    // = 320 they are those of rank 20, 60, 100 and so on up to 300.
    for (std::size_t j = 0; j < 8; ++j) centres[j] = pts[ordre[std::min(n - 1, n * (2 * j + 1) / 16)]];

    std::vector<std::size_t> groupe(n, 0);
    for (int iteration = 0; iteration < 25; ++iteration) {
        bool change = false;
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t meilleur = 0;
            double dMin = distance(pts[i], centres[0]);
            for (std::size_t j = 1; j < 8; ++j) {
                const double d = distance(pts[i], centres[j]);
                // Strict comparison: at equal distance the lower group wins, so duplicate centres
                // leave empty groups, which the code below skips.
                if (d < dMin) {
                    dMin = d;
                    meilleur = j;
                }
            }
            if (meilleur != groupe[i]) change = true;
            groupe[i] = meilleur;
        }
        for (std::size_t j = 0; j < 8; ++j) {
            Point s{};
            std::size_t c = 0;
            for (std::size_t i = 0; i < n; ++i) {
                if (groupe[i] != j) continue;
                for (std::size_t d = 0; d < 9; ++d) s[d] += pts[i][d];
                ++c;
            }
            // An empty group keeps its former centre; averaging it would divide by zero.
            if (c == 0) continue;
            for (std::size_t d = 0; d < 9; ++d) centres[j][d] = s[d] / double(c);
        }
        // Tested after the centres are updated, so the distances measured below use the means of
        // the final groups.
        if (!change) break;
    }
    for (std::size_t j = 0; j < 8; ++j) {
        std::vector<std::size_t> membres;
        for (std::size_t i = 0; i < n; ++i)
            if (groupe[i] == j) membres.push_back(i);
        if (membres.empty()) continue;
        std::vector<double> d(membres.size());
        for (std::size_t i = 0; i < membres.size(); ++i) d[i] = distance(pts[membres[i]], centres[j]);
        std::vector<std::size_t> rang(membres.size());
        std::iota(rang.begin(), rang.end(), 0);
        std::stable_sort(rang.begin(), rang.end(), [&](std::size_t a, std::size_t b) { return avant(d[a], d[b]); });
        // With k = 200 and n = 400, a group of 50 gives 25 photos. Each non-empty group gives at
        // least one, so rare kinds of photo stay represented and the total can differ slightly
        // from k.
        const long quota = std::max(1L, std::lround(double(k) * double(membres.size()) / double(n)));
        const std::size_t pris = std::min(std::size_t(quota), membres.size());
        for (std::size_t i = 0; i < pris; ++i) choisis.push_back(int(membres[rang[i]]));
    }
    // Back to the order of the examples, which decides ties between film looks in ajuster.
    std::sort(choisis.begin(), choisis.end());
    return choisis;
}

// The bare fit: it neither counts distinct photos nor blends with the factory profile, as
// learnProfile does afterwards. indices must not be empty.
StyleProfile ajusterProfil(const std::vector<TrainingExample>& examples, const std::vector<int>& indices,
                           LearnReport* report) {
    return ajuster(examples, indices, report, nullptr);
}

// Ignores the edits themselves: two different retouches of one photo count once. Each photo is
// compared with all those kept so far, which stays affordable on the few hundred indices that
// indicesAppris lets through.
int compterPhotosDistinctes(const std::vector<TrainingExample>& ex, const std::vector<int>& indices) {
    std::vector<const TrainingExample*> vues;
    for (int i : indices) {
        const TrainingExample& e = ex[std::size_t(i)];
        const bool dejaVue = std::any_of(vues.begin(), vues.end(), [&](const TrainingExample* v) {
            return memesStatistiques(v->stats, e.stats) && v->iso == e.iso && v->focalLength == e.focalLength;
        });
        if (!dejaVue) vues.push_back(&e);
    }
    return int(vues.size());
}

// Blends the profile in place, so it must run once, after photosDistinctes and all blended fields
// are set; a second call would dilute it again.
void attenuerVersUsine(StyleProfile& p) {
    const int d = p.photosDistinctes;
    // A count of 0 or less leaves the profile as it is rather than turning it into the factory
    // one.
    if (d <= 0 || d >= kPhotosPourProfilEntier) return;
    // With 3 distinct photos a is 0.25: a quarter of each value is learned, the rest is the
    // factory's.
    const double a = double(d) / kPhotosPourProfilEntier;
    const StyleProfile usine = factoryProfile();
    const auto vers = [a](double& champ, double valeurUsine) { champ = a * champ + (1 - a) * valeurUsine; };
    vers(p.cibleP50Log, usine.cibleP50Log);
    vers(p.cibleV5, usine.cibleV5);
    vers(p.cibleV95, usine.cibleV95);
    vers(p.wbTempPoids, usine.wbTempPoids);
    vers(p.wbTempBiais, usine.wbTempBiais);
    vers(p.wbTeintePoids, usine.wbTeintePoids);
    vers(p.wbTeinteBiais, usine.wbTeinteBiais);
    // The factory bounds are -100 and 100, so blending widens the range: at 6 photos a low bound
    // of -10 becomes -55. Contrast (1) and saturation (9) are among the outputs left out, and keep
    // their learned bounds.
    for (std::size_t i : {0u, 2u, 3u, 4u, 5u, 6u, 7u}) {
        vers(p.bornesBasses[i], usine.bornesBasses[i]);
        vers(p.bornesHautes[i], usine.bornesHautes[i]);
    }
    p.poidsRegression *= a;
}

// The same share as in attenuerVersUsine, including its convention that a count of 0 or less means
// an undiluted profile.
double partApprise(int n) { return n <= 0 ? 1.0 : std::min(double(n) / kPhotosPourProfilEntier, 1.0); }

// The end point of the blend: the automatic white balance is followed fully (weights of 1) and the
// bounds are wide open. learnFromReferences also starts from it when it has no edited photo, and
// then clears both flags.
StyleProfile factoryProfile() {
    StyleProfile p;
    p.v = 1;
    p.palier = 1;
    p.cibleP50Log = std::log2(kFactoryTargetV50);
    p.cibleV5 = kFactoryTargetV5;
    p.cibleV95 = kFactoryTargetV95;
    p.wbTempPoids = 1;
    p.wbTeintePoids = 1;
    p.bornesBasses.fill(-100);
    p.bornesHautes.fill(100);
    p.usine = true;
    p.baseSeule = true;
    return p;
}

StyleProfile learnProfile(const std::vector<TrainingExample>& examples, LearnReport* report) {
    const int n = int(examples.size());
    // Counts examples, not distinct photos: 20 examples made from 4 photos pass here, and are then
    // reduced to a third of their influence.
    if (n < kPhotosPourProfilEntier) {
        remplirRapport(report, n, 0, 0,
                       std::string("Apprentissage refusé") + kNbsp + ": " + formaterCompte(n, "photo") + " " +
                           accord("retouchée", n) + " " + accord("trouvée", n) + ", il en faut au moins " +
                           std::to_string(kPhotosPourProfilEntier) +
                           " pour un profil honnête. Retouchez d'abord une série représentative, puis relancez "
                           "l'apprentissage.",
                       0);
        return StyleProfile{};
    }
    const std::vector<int> indices = indicesAppris(examples);
    const int m = int(indices.size());
    // A local report, so the error is available for the final message even when the caller passes
    // no report.
    LearnReport fit;
    StyleProfile p = ajuster(examples, indices, &fit, nullptr);
    p.photosDistinctes = compterPhotosDistinctes(examples, indices);
    attenuerVersUsine(p);
    const int d = p.photosDistinctes;
    std::string message = std::string("Profil ") + (p.palier == 2 ? "complet" : "Express") + " appris sur " +
                          formaterCompte(m, "photo") + " " + accord("retouchée", m);
    if (m < n) message += " (échantillonnées parmi " + std::to_string(n) + ")";
    if (d <= 11)
        message += ", dont " + formaterCompte(d, "photo") + " " + accord("distincte", d) + kNbsp +
                   ": son influence est réduite d'autant";
    message += ".";
    remplirRapport(report, n, m, p.palier, std::move(message), fit.meanExposureError);
    return p;
}

StyleProfile learnFromReferences(const std::vector<TrainingExample>& retouchees,
                                 const std::vector<ReferenceRendue>& rendues, LearnReport* report) {
    const int e = int(retouchees.size()), r = int(rendues.size());
    if (e == 0 && r == 0) {
        remplirRapport(report, 0, 0, 0, std::string("Aucune référence lisible") + kNbsp + ": rien n'a été appris.", 0);
        return StyleProfile{};
    }
    const std::vector<int> indices = indicesAppris(retouchees);
    const int k = int(indices.size());
    LearnReport fit;
    std::vector<AffichageRetouche> affichages;
    StyleProfile p;
    // No minimum applies here, unlike in learnProfile: a single reference is enough, and the
    // attenuation makes up for the small number.
    if (k >= 1) {
        p = ajuster(retouchees, indices, &fit, &affichages);
    } else {
        p = factoryProfile();
        p.usine = false;
        p.baseSeule = false;
    }

    std::vector<double> p50, v95, v5;
    for (const AffichageRetouche& a : affichages) {
        p50.push_back(a.p50Log);
        v95.push_back(a.v95);
        v5.push_back(a.v5);
    }
    // Rendered images already are display results, so their percentiles are used directly, where
    // edited photos had to go through affichageRetouche. The medians below replace those set by
    // ajuster.
    for (const ReferenceRendue& rr : rendues) {
        p50.push_back(std::max(rr.logLumaPercentiles[4], -11.0));
        v95.push_back(std::exp2(rr.logLumaPercentiles[7]));
        v5.push_back(std::exp2(rr.logLumaPercentiles[1]));
    }
    p.cibleP50Log = mediane(p50);
    p.cibleV95 = std::clamp(mediane(v95), 0.0, 1.0);
    p.cibleV5 = std::clamp(mediane(v5), 0.0, 1.0);

    std::vector<double> biaisT, biaisN;
    for (const ReferenceRendue& rr : rendues) {
        double t = 0, n = 0;
        if (rr.valid && rr.hasCast && biaisBalanceRendu(rr, &t, &n)) {
            biaisT.push_back(t);
            biaisN.push_back(n);
        }
    }
    if (!biaisT.empty()) {
        const double l = double(biaisT.size());
        // Mean weighted by the number of photos on each side: 6 edited photos with a bias of 2 and
        // 2 rendered ones with a median of 6 give (12 + 12) / 8 = 3. Without edited photos (k = 0)
        // the rendered bias stands alone.
        p.wbTempBiais = (k * p.wbTempBiais + l * mediane(biaisT)) / (k + l);
        p.wbTeinteBiais = (k * p.wbTeinteBiais + l * mediane(biaisN)) / (k + l);
    }

    if (r >= 1) {
        std::vector<double> c, s;
        for (int i : indices) {
            c.push_back(retouchees[std::size_t(i)].adjustments.contrast);
            s.push_back(retouchees[std::size_t(i)].adjustments.saturation);
        }
        for (const ReferenceRendue& rr : rendues) {
            c.push_back(contrasteEstimeRendu(rr));
            s.push_back(saturationEstimeeRendu(rr));
        }
        p.medianes[1] = mediane(c);
        p.medianes[9] = mediane(s);
        const auto bornes = [&](const std::vector<double>& v, std::size_t sortie) {
            const double bas = quantile(v, 0.1) - 5, haut = quantile(v, 0.9) + 5;
            // With edited photos the range can only widen; without them the bounds in place are
            // the factory's -100 and 100, which would swallow any learned range, so they are
            // replaced.
            p.bornesBasses[sortie] = k >= 1 ? std::min(p.bornesBasses[sortie], bas) : bas;
            p.bornesHautes[sortie] = k >= 1 ? std::max(p.bornesHautes[sortie], haut) : haut;
        };
        bornes(c, 1);
        bornes(s, 9);
    }

    std::vector<const ReferenceRendue*> vues;
    for (const ReferenceRendue& rr : rendues)
        if (std::none_of(vues.begin(), vues.end(), [&](const ReferenceRendue* v) { return memesStatistiques(*v, rr); }))
            vues.push_back(&rr);
    // Duplicates are sought within each list, not between an edited photo and a rendered image.
    p.photosDistinctes = (k >= 1 ? compterPhotosDistinctes(retouchees, indices) : 0) + int(vues.size());
    p.photos = k + r;
    p.refsRetouchees = k;
    p.refsRendues = r;
    // Comes last among the changes to the profile, once targets, biases and the distinct count are
    // final.
    attenuerVersUsine(p);

    std::string message = formaterCompte(k + r, "référence") + kNbsp;
    if (p.photosDistinctes >= kPhotosPourProfilEntier)
        message += ": profil complet.";
    else
        message += ": profil partiel, influence " + std::to_string(p.photosDistinctes) + " / " +
                   std::to_string(kPhotosPourProfilEntier) + ".";
    remplirRapport(report, e + r, k + r, p.palier, std::move(message), k >= 1 ? fit.meanExposureError : 0.0);
    return p;
}

bool biaisBalanceRendu(const ImageStats& stats, double* temperature, double* tint) {
    double t = 0, n = 0;
    const bool trouve = stats.valid && stats.hasCast;
    if (trouve) {
        // Computes the sliders that would cancel the cast; the opposite sign gives those that
        // would produce it, which is the taste to learn. A neutralising value of 20 thus becomes
        // -15 after the limit.
        curseursNeutralisants(stats.castLogRG, stats.castLogBG, 6, &t, &n);
        t = -std::clamp(t, -15.0, 15.0);
        n = -std::clamp(n, -15.0, 15.0);
        // Clamping bounds an infinity but lets a NaN through, so this test has to follow it.
        if (!std::isfinite(t)) t = 0;
        if (!std::isfinite(n)) n = 0;
    }
    if (temperature != nullptr) *temperature = t;
    if (tint != nullptr) *tint = n;
    return trouve;
}

double contrasteEstimeRendu(const ImageStats& s) {
    if (!s.valid) return 0;
    // A spread of 2.1962 between entries 1 and 7 gives 0, and half of any excess is turned into
    // slider units: a spread of 2.3432 gives about 5. An invalid or NaN input gives 0, which still
    // counts as a value in the caller's median.
    const double x = std::clamp((s.logLumaPercentiles[7] - s.logLumaPercentiles[1] - 2.1962) * 0.5 / 0.014702, -10.0, 10.0);
    return std::isfinite(x) ? x : 0.0;
}

double saturationEstimeeRendu(const ImageStats& s) {
    if (!s.valid) return 0;
    // Same approach, relative to a mean saturation of 0.2886: 10% above it gives about 6.7, and
    // the limit of 10 is reached near 15%.
    const double x = std::clamp((s.meanSaturation / 0.2886 - 1) * 0.5 / 0.007483, -10.0, 10.0);
    return std::isfinite(x) ? x : 0.0;
}

}  // namespace vantorel::autoedit
