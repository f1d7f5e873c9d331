/*
 * Holds the arithmetic around a depth model rather than the model itself: the input size for an
 * image, bilinear resampling, and the turning of raw disparity into a 0..1 depth map by
 * percentiles. Resampling first tabulates source neighbours per axis, then blends rows and columns
 * from those tables. The stop request pairs a cancel token with a callback under a mutex, so a
 * stop and a registration that race cannot miss each other. The base estimator here just answers
 * that the model is absent.
 */
#include "ai/estimateur_profondeur.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace vantorel::ai {

namespace {

// Per target index, the two source indices and the weight of the second on
// the pixel-centre rule, clamped to the source.
struct Voisins {
    std::vector<int> a, b;
    std::vector<double> t;
};

// Both sizes must be at least 1: a source of 0 would give the clamp an upper bound below its lower
// one.
Voisins voisins(int cible, int source) {
    Voisins v;
    v.a.resize(std::size_t(cible));
    v.b.resize(std::size_t(cible));
    v.t.resize(std::size_t(cible));
    for (int i = 0; i < cible; ++i) {
        // From 2 source pixels to 4 target pixels, s is -0.25, 0.25, 0.75 and 1.25; clamping makes
        // the ends 0 and 1, so border pixels are repeated and not extrapolated.
        double s = (i + 0.5) * double(source) / double(cible) - 0.5;
        s = std::clamp(s, 0.0, double(source - 1));
        const int a = int(std::floor(s));
        v.a[std::size_t(i)] = a;
        // On the last source index both neighbours are the same pixel, which keeps the read inside
        // the row.
        v.b[std::size_t(i)] = std::min(a + 1, source - 1);
        v.t[std::size_t(i)] = s - a;
    }
    return v;
}

}  // namespace

void reechantillonnerBilineaire(const float* source, int W, int H, int C, float* cible, int w, int h) {
    // The neighbour tables depend on one axis alone, so they are computed once here instead of per
    // pixel.
    const Voisins vx = voisins(w, W), vy = voisins(h, H);
    for (int y = 0; y < h; ++y) {
        const float* l0 = source + std::size_t(vy.a[std::size_t(y)]) * W * C;
        const float* l1 = source + std::size_t(vy.b[std::size_t(y)]) * W * C;
        const double ty = vy.t[std::size_t(y)];
        float* d = cible + std::size_t(y) * w * C;
        for (int x = 0; x < w; ++x) {
            const std::size_t a = std::size_t(vx.a[std::size_t(x)]) * C, b = std::size_t(vx.b[std::size_t(x)]) * C;
            const double tx = vx.t[std::size_t(x)];
            for (int c = 0; c < C; ++c) {
                // The cast of the second operand makes the subtraction and the blend run in
                // double; rounding to float happens once, at the store.
                const double haut = l0[a + c] + (double(l0[b + c]) - l0[a + c]) * tx;
                const double bas = l1[a + c] + (double(l1[b + c]) - l1[a + c]) * tx;
                d[std::size_t(x) * C + c] = float(haut + (bas - haut) * ty);
            }
        }
    }
}

std::string messageModeleProfondeurAbsent() {
    return "Le modèle d'estimation de la profondeur n'est pas installé. Installez-le depuis la section Flou "
           "d'objectif, une fois (92 Mo).";
}

void tailleEntreeProfondeur(int largeur, int hauteur, int* largeurEntree, int* hauteurEntree) {
    int w = 0, h = 0;
    if (largeur >= 1 && hauteur >= 1) {
        const double s = 518.0 / double(std::min(largeur, hauteur));
        // For 1920 x 1080, s is about 0.4796: the width gives 65.78, rounded to 66 blocks or 924,
        // and the height gives 37 blocks or 518.
        w = std::max(14, int(std::round(s * largeur / 14.0)) * 14);
        h = std::max(14, int(std::round(s * hauteur / 14.0)) * 14);
    }
    if (largeurEntree != nullptr) *largeurEntree = w;
    if (hauteurEntree != nullptr) *hauteurEntree = h;
}

CarteProfondeur normaliserDisparite(const float* disparite, int largeur, int hauteur, MesureProfondeur* mesure) {
    if (disparite == nullptr || largeur < 1 || hauteur < 1) return {};
    const std::size_t n = std::size_t(largeur) * std::size_t(hauteur);
    std::vector<float> finies;
    finies.reserve(n);
    // NaN would break the ordering that nth_element relies on, and infinities would distort the
    // percentiles, so both are left out of the ranking.
    for (std::size_t i = 0; i < n; ++i)
        if (std::isfinite(disparite[i])) finies.push_back(disparite[i]);
    float p1 = 0, p5 = 0, p95 = 0, p99 = 0;
    if (!finies.empty()) {
        const std::size_t m = finies.size();
        // Nearest rank, not interpolated. With 101 values the ranks are 1, 5, 95 and 99; with 10
        // they are 0, 0, 9 and 9, which is why the selections below handle equal ranks.
        const auto rang = [m](double q) { return std::min(m - 1, std::size_t(std::floor(double(m - 1) * q + 0.5))); };
        const std::size_t k1 = rang(0.01), k5 = rang(0.05), k95 = rang(0.95), k99 = rang(0.99);
        // One copy, each selection on the part the previous ones left
        // between their ranks: the same order statistics as four copies.
        auto debut = finies.begin();
        // Selects rank k within [de, a). This is right only if earlier calls already placed
        // smaller values before de and larger ones from a on, so the order p1, p99, p5, p95
        // matters.
        const auto choisir = [&](std::size_t de, std::size_t a, std::size_t k) {
            std::nth_element(debut + std::ptrdiff_t(de), debut + std::ptrdiff_t(k), debut + std::ptrdiff_t(a));
            return finies[k];
        };
        p1 = choisir(0, m, k1);
        p99 = k99 > k1 ? choisir(k1 + 1, m, k99) : p1;
        p5 = k5 > k1 && k5 < k99 ? choisir(k1 + 1, k99, k5) : (k5 <= k1 ? p1 : p99);
        p95 = k95 > k5 && k95 < k99 ? choisir(k5 + 1, k99, k95) : (k95 <= k5 ? p5 : p99);
    }
    // Fills the percentiles and the spread alone; the input size and duration fields are left as
    // they were.
    if (mesure != nullptr) {
        mesure->p1 = p1, mesure->p5 = p5, mesure->p95 = p95, mesure->p99 = p99;
        mesure->etendueRelative = std::fabs(double(p95)) > 1e-12 ? (double(p95) - p5) / std::fabs(double(p95)) : 0.0;
    }
    CarteProfondeur carte{largeur, hauteur, std::vector<float>(n, 0.5f)};
    const double etendue = double(p99) - double(p1);
    // A flat map, or one without a finite value, keeps the 0.5 fill and avoids a division by a
    // zero spread.
    if (etendue > 1e-12) {
        const float bas = p1, ecart = p99 - p1;
        float* d = carte.valeurs.data();
        for (std::size_t i = 0; i < n; ++i) {
            const float v = std::isfinite(disparite[i]) ? disparite[i] : bas;
            d[i] = 1.0f - std::clamp((v - bas) / ecart, 0.0f, 1.0f);
        }
    }
    return carte;
}

CarteProfondeur redimensionnerCarte(const CarteProfondeur& carte, int largeur, int hauteur) {
    if (carte.largeur < 1 || carte.hauteur < 1 ||
        carte.valeurs.size() != std::size_t(carte.largeur) * std::size_t(carte.hauteur) || largeur < 1 || hauteur < 1)
        return {};
    CarteProfondeur sortie{largeur, hauteur, std::vector<float>(std::size_t(largeur) * std::size_t(hauteur))};
    // One channel, and both sizes were checked above, as the resampler itself checks nothing.
    reechantillonnerBilineaire(carte.valeurs.data(), carte.largeur, carte.hauteur, 1, sortie.valeurs.data(), largeur,
                               hauteur);
    return sortie;
}

void ArretProfondeur::demander() {
    // The flag is set before the lock is taken. A registration that gets the lock first leaves its
    // callback to be run here; one that comes later sees the flag and refuses.
    jeton_.cancel();
    std::lock_guard<std::mutex> l(verrou_);
    // Runs with the mutex held, so the callback must not register or withdraw on this same object,
    // which would deadlock.
    if (execution_) execution_();
}

bool ArretProfondeur::enregistrerExecution(std::function<void()> terminer) {
    std::lock_guard<std::mutex> l(verrou_);
    if (jeton_.cancelled()) return false;
    execution_ = std::move(terminer);
    return true;
}

void ArretProfondeur::retirerExecution() {
    // Waits for a callback that is still running; once this returns, what the callback refers to
    // may be released.
    std::lock_guard<std::mutex> l(verrou_);
    execution_ = nullptr;
}

bool EstimateurProfondeur::estimer(const PlanF32&, CarteProfondeur* carte, MesureProfondeur*, ArretProfondeur*,
                                   std::atomic<int>*, std::string* erreur) {
    if (carte) *carte = CarteProfondeur{};
    if (erreur) *erreur = messageModeleProfondeurAbsent();
    return false;
}

}  // namespace vantorel::ai
