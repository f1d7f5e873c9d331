/*
 * Prepares an RGB plane for a matting graph, turns the graph's output back into a matte, then
 * refines and measures that matte. entreeDetourage stretches the image to the input square and
 * normalises it; matteALaTaille resamples the output to the requested size; affinerBordsGuide then
 * fits the matte's edge band to the image through box means. Those means poll the caller's stop
 * flag, and the matte is written only once they are all done. The model choice combines what the
 * store holds with a process-wide atomic preference, while the base Detoureur only reports that no
 * model is installed.
 */
#include "ai/detoureur.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "ai/model_catalogue.h"
#include "ai/prises_bilineaires.h"
#include "ai/pages_fraiches.h"

namespace vantorel::ai {
namespace {

std::atomic<bool> g_finPrefere{false};

// A null pointer means that no stop can be requested, so callers need not test it first.
bool arretDemande(const ArretDetourage* arret) { return arret && arret->demande.load(std::memory_order_acquire); }

// The loops index the data without bounds checks and rely on this exact size. The sides are tested
// first, then multiplied as size_t, so a large plane does not overflow int.
bool planCoherent(const PlanF32& p, int canaux) {
    return p.width >= 1 && p.height >= 1 && p.channels == canaux &&
           p.data.size() == std::size_t(p.width) * std::size_t(p.height) * std::size_t(canaux);
}

// Box mean of radius r over a w x h plane, in place: rows then columns,
// border windows divided by the samples they hold. False when stopped.
bool moyenneBoite(std::vector<float>& v, int w, int h, int r, const ArretDetourage* arret) {
    // The row pass writes here because the column pass overwrites v while it still needs the row
    // means of lines already replaced.
    std::vector<float> tmp(v.size());
    for (int y = 0; y < h; ++y) {
        if (y % 64 == 0 && arretDemande(arret)) return false;
        const float* src = v.data() + std::size_t(y) * w;
        float* dst = tmp.data() + std::size_t(y) * w;
        double somme = 0;
        // The sum starts as the window of x = 0. With w = 5 and r = 1 it holds src[0] + src[1],
        // divided by 2; src[2] then enters and nothing leaves. At x = 1 it is divided by 3, then
        // src[3] enters and src[0] leaves.
        for (int x = 0; x <= std::min(r, w - 1); ++x) somme += src[x];
        for (int x = 0; x < w; ++x) {
            const int a = std::max(x - r, 0), b = std::min(x + r, w - 1);
            dst[x] = float(somme / double(b - a + 1));
            if (x + r + 1 < w) somme += src[x + r + 1];
            if (x - r >= 0) somme -= src[x - r];
        }
    }
    // One running sum per column lets the vertical pass walk memory row by row instead of jumping
    // down each column.
    std::vector<double> sommes(std::size_t(w), 0.0);
    for (int y = 0; y <= std::min(r, h - 1); ++y)
        for (int x = 0; x < w; ++x) sommes[std::size_t(x)] += tmp[std::size_t(y) * w + x];
    for (int y = 0; y < h; ++y) {
        // A stop at this point leaves v partly overwritten, so callers must pass scratch planes,
        // as affinerBordsGuide does.
        if (y % 64 == 0 && arretDemande(arret)) return false;
        const int a = std::max(y - r, 0), b = std::min(y + r, h - 1);
        const double n = double(b - a + 1);
        float* dst = v.data() + std::size_t(y) * w;
        for (int x = 0; x < w; ++x) dst[x] = float(sommes[std::size_t(x)] / n);
        const float* entre = y + r + 1 < h ? tmp.data() + std::size_t(y + r + 1) * w : nullptr;
        const float* sort = y - r >= 0 ? tmp.data() + std::size_t(y - r) * w : nullptr;
        for (int x = 0; x < w; ++x) {
            if (entre) sommes[std::size_t(x)] += entre[x];
            if (sort) sommes[std::size_t(x)] -= sort[x];
        }
    }
    return true;
}

using Prises = PrisesBilineaires<double>;
// For n output positions over m source samples: bas and haut index the two samples to blend, and
// fraction is the weight of haut.
Prises prises(int n, int m) { return prisesBilineaires<double>(n, m); }

}  // namespace

std::string empreinteOnnxDetourage(ModelId id) {
    if (id != kModeleDetourageIsnet && id != kModeleDetourageFin && id != kModeleDetourageLeger) return {};
    const ModelInfo* info = infoDuModele(id);
    return info ? info->empreinteGraphe : std::string();
}

std::vector<float> entreeDetourage(const PlanF32& image, const ContratDetourage& contrat) {
    const int S = contrat.tailleEntree;
    if (S < 1 || !planCoherent(image, 3)) return {};
    const int W = image.width, H = image.height;
    const Prises px = prises(S, W), py = prises(S, H);
    const std::size_t aire = std::size_t(S) * std::size_t(S);
    std::vector<float> v(3 * aire);
    const float* src = image.data.data();
    for (int y = 0; y < S; ++y) {
        const float* l0 = src + std::size_t(py.bas[std::size_t(y)]) * W * 3;
        const float* l1 = src + std::size_t(py.haut[std::size_t(y)]) * W * 3;
        const double fy = py.fraction[std::size_t(y)];
        // The output is planar while the source is interleaved: with S = 1024, green starts
        // 1048576 values after red, and blue as many after green.
        float* r = v.data() + std::size_t(y) * S;
        float* g = r + aire;
        float* b = g + aire;
        for (int x = 0; x < S; ++x) {
            const std::size_t a = std::size_t(px.bas[std::size_t(x)]) * 3, c = std::size_t(px.haut[std::size_t(x)]) * 3;
            const double fx = px.fraction[std::size_t(x)];
            float* sorties[3] = {r + x, g + x, b + x};
            for (int k = 0; k < 3; ++k) {
                // Here haut and bas are the blends along rows l0 and l1, not the index arrays of
                // the same names.
                const double haut = (1 - fx) * l0[a + k] + fx * l0[c + k];
                const double bas = (1 - fx) * l1[a + k] + fx * l1[c + k];
                // With the default contract, a red value of 0.714 becomes (0.714 - 0.485) / 0.229
                // = 1.
                const float val = float((1 - fy) * haut + fy * bas);
                *sorties[k] = (val - contrat.moyenne[std::size_t(k)]) / contrat.ecartType[std::size_t(k)];
            }
        }
    }
    return v;
}

std::vector<float> entreeDetourage(const PlanF32& image, int taille) {
    ContratDetourage c;
    c.tailleEntree = taille;
    return entreeDetourage(image, c);
}

PlanF32 matteALaTaille(const float* sortie, int taille, int largeur, int hauteur, bool probabilite) {
    if (!sortie || taille < 1 || largeur < 1 || hauteur < 1) return {};
    const std::size_t n = std::size_t(taille) * std::size_t(taille);
    std::vector<float> prob(n);
    // Values become probabilities before the resampling, because the order changes the result:
    // halfway between logits 2 and -4, blending probabilities gives about 0.45, whereas the
    // logistic of the blended logit -1 would give about 0.27.
    if (probabilite)
        for (std::size_t i = 0; i < n; ++i) prob[i] = std::clamp(sortie[i], 0.0f, 1.0f);
    else
        for (std::size_t i = 0; i < n; ++i) prob[i] = 1.0f / (1.0f + std::exp(-sortie[i]));
    const Prises px = prises(largeur, taille), py = prises(hauteur, taille);
    // Rows are appended to a reserved, pre-backed buffer: written once.
    PlanF32 m{largeur, hauteur, 1, {}};
    // The full capacity is reserved before its pages are prepared, so the later inserts never move
    // the buffer.
    m.data.reserve(std::size_t(largeur) * std::size_t(hauteur));
    pagesDAvance(m.data.data(), m.data.capacity());
    std::vector<float> ligne(static_cast<std::size_t>(largeur), 0.0f);
    // Two rows of horizontal interpolation, kept while consecutive output
    // rows read the same source rows.
    std::vector<double> rangs[2] = {std::vector<double>(std::size_t(largeur)), std::vector<double>(std::size_t(largeur))};
    int sources[2] = {-1, -1};
    auto trouver = [&](int ligne) { return sources[0] == ligne ? 0 : sources[1] == ligne ? 1 : -1; };
    auto remplir = [&](int k, int ligne) {
        sources[k] = ligne;
        const float* s = prob.data() + std::size_t(ligne) * taille;
        double* d = rangs[k].data();
        for (int x = 0; x < largeur; ++x) {
            const double fx = px.fraction[std::size_t(x)];
            d[x] = (1 - fx) * s[px.bas[std::size_t(x)]] + fx * s[px.haut[std::size_t(x)]];
        }
    };
    for (int y = 0; y < hauteur; ++y) {
        const int y0 = py.bas[std::size_t(y)], y1 = py.haut[std::size_t(y)];
        int a = trouver(y0);
        if (a < 0) {
            // If slot 0 already holds y1, y0 goes to slot 1, so that a row needed just below is
            // not thrown away.
            a = trouver(y1) == 0 ? 1 : 0;
            remplir(a, y0);
        }
        int b = trouver(y1);
        if (b < 0) {
            // Slot a is in use for this output row, so only the other may be replaced. Going from
            // source rows 3 and 4 to 4 and 5, slot 1 keeps row 4 and slot 0 is refilled with row
            // 5.
            b = 1 - a;
            remplir(b, y1);
        }
        const double fy = py.fraction[std::size_t(y)];
        const double* h0 = rangs[a].data();
        const double* h1 = rangs[b].data();
        float* d = ligne.data();
        for (int x = 0; x < largeur; ++x) d[x] = float((1 - fy) * h0[x] + fy * h1[x]);
        m.data.insert(m.data.end(), ligne.begin(), ligne.end());
    }
    return m;
}

std::string messageModeleDetourageAbsent() {
    return "Le modèle de détourage n'est pas installé. Installez-le depuis le bouton «\u00a0Installer le modèle\u00a0», "
           "une fois (164 Mo).";
}

std::string messageAucunSujet() { return "Aucun sujet détecté dans cette photo."; }

void reglerDetourageFinPrefere(bool fin) { g_finPrefere.store(fin); }
bool detourageFinPrefere() { return g_finPrefere.load(); }

ModelId modeleDetourageAUtiliser(const ModelStore& store, bool fin) {
    if (fin && store.present(kModeleDetourageFin)) return kModeleDetourageFin;
    if (store.present(kModeleDetourageIsnet)) return kModeleDetourageIsnet;
    if (store.present(kModeleDetourageLeger)) return kModeleDetourageLeger;
    // With no model present an id is still returned; detoureurDisponible tests it against the
    // store again and so answers false.
    return kModeleDetourageIsnet;
}

ModelId modeleDetourageAUtiliser(const ModelStore& store) { return modeleDetourageAUtiliser(store, detourageFinPrefere()); }

bool detoureurDisponible(const ModelStore& store) { return store.present(modeleDetourageAUtiliser(store)); }

// In each window the matte is modelled as a * luminance + b by least squares; the coefficients are
// averaged over the windows covering a pixel, then applied to that pixel's own luminance. A larger
// epsilon lowers a and gives a smoother matte.
bool affinerBordsGuide(const PlanF32& guide, PlanF32* matte, int rayon, float epsilon, const ArretDetourage* arret) {
    if (!matte || !planCoherent(*matte, 1) || !planCoherent(guide, 3) || guide.width != matte->width ||
        guide.height != matte->height || rayon < 1)
        return !arretDemande(arret);
    const int w = matte->width, h = matte->height;
    const std::size_t n = std::size_t(w) * std::size_t(h);
    std::vector<float> I(n), p(n), II(n), Ip(n), pasFond(n), pasSujet(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float* c = guide.data.data() + 3 * i;
        const float lum = 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
        const float v = matte->data[i];
        I[i] = lum, p[i] = v, II[i] = lum * lum, Ip[i] = lum * v;
        // The box mean turns these 0 or 1 flags into shares of the window; both being positive
        // marks the edge band.
        pasFond[i] = v > 1.0f / 255.0f ? 1.0f : 0.0f;
        pasSujet[i] = v < 254.0f / 255.0f ? 1.0f : 0.0f;
    }
    for (std::vector<float>* plan : {&I, &p, &II, &Ip, &pasFond, &pasSujet})
        if (!moyenneBoite(*plan, w, h, rayon, arret)) return false;
    // a and b reuse the planes of the means of I*I and I*p.
    std::vector<float>& a = II;
    std::vector<float>& b = Ip;
    for (std::size_t i = 0; i < n; ++i) {
        // Covariance over variance plus epsilon: 0.03 / (0.01 + 0.04) gives 0.6. A flat window has
        // neither, so a is 0 and b the mean matte. ai must be computed before the two writes
        // below, which replace II[i] and Ip[i].
        const float ai = (Ip[i] - I[i] * p[i]) / (epsilon + II[i] - I[i] * I[i]);
        a[i] = ai;
        b[i] = p[i] - ai * I[i];
    }
    if (!moyenneBoite(a, w, h, rayon, arret) || !moyenneBoite(b, w, h, rayon, arret)) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (pasFond[i] > 0 && pasSujet[i] > 0) {
            const float* c = guide.data.data() + 3 * i;
            const float lum = 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
            matte->data[i] = std::clamp(a[i] * lum + b[i], 0.0f, 1.0f);
        }
    }
    return true;
}

double partAuDessusDeMoitie(const PlanF32& plan) {
    if (plan.width < 1 || plan.height < 1 || plan.channels < 1 || plan.data.empty() ||
        plan.data.size() != std::size_t(plan.width) * std::size_t(plan.height) * std::size_t(plan.channels))
        return 0;
    const auto au = std::count_if(plan.data.begin(), plan.data.end(), [](float v) { return v > 0.5f; });
    return double(au) / double(plan.data.size());
}

bool Detoureur::detourer(const PlanF32&, MasqueDetourage* masque, const ArretDetourage*, std::atomic<int>*,
                         std::string* erreur) {
    if (masque) *masque = MasqueDetourage{};
    if (erreur) *erreur = messageModeleDetourageAbsent();
    return false;
}

}  // namespace vantorel::ai
