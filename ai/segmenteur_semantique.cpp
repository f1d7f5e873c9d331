/*
 * Holds the tables of the scene classes, the shape checks on a stored analysis, the hand-over
 * between a stop request and a running analysis, and the reduction of an image to a bounded long
 * side. Class lookups check the index first, so an unknown value gives an empty text or the sky's
 * list, not a read past a table. The reduction computes overlap weights once per axis, then
 * averages bands of output rows in parallel, each band writing its own rows.
 */
#include "ai/segmenteur_semantique.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "ai/par_bandes.h"

namespace vantorel::ai {
namespace {

struct FicheClasse {
    const char* cle;
    const char* libelle;
    const char* absente;
};

// Rows follow the numeric values of ClasseSemantique, because fiche() uses the value as index: Eau
// is 2 and reads the third row. A new class needs its row here and its list in listesCategories()
// at the same position.
constexpr FicheClasse kFiches[kNombreClassesSemantiques] = {
    {"ciel", "Ciel", "Aucun ciel détecté dans cette photo"},
    {"vegetation", "Végétation", "Aucune végétation détectée dans cette photo"},
    {"eau", "Eau", "Aucune étendue d'eau détectée dans cette photo"},
    {"montagne", "Montagne", "Aucune montagne détectée dans cette photo"},
    {"neige", "Neige", "Aucune neige détectée dans cette photo"},
    {"sable", "Sable", "Aucun sable détecté dans cette photo"},
    {"batiment", "Bâtiment", "Aucun bâtiment détecté dans cette photo"},
};

const FicheClasse* fiche(ClasseSemantique c) {
    const int i = int(c);
    return i >= 0 && i < kNombreClassesSemantiques ? &kFiches[i] : nullptr;
}

// No id appears in two lists, so the first match in classeDeCategorie() is the only one; keep it
// so when adding ids.
const std::array<std::vector<int>, kNombreClassesSemantiques>& listesCategories() {
    static const std::array<std::vector<int>, kNombreClassesSemantiques> listes = {{
        {187}, {184, 193, 119}, {178, 155, 148}, {192}, {159}, {154}, {197, 128},
    }};
    return listes;
}

}  // namespace

const char* cleClasse(ClasseSemantique c) { return fiche(c) ? fiche(c)->cle : ""; }
std::string libelleClasse(ClasseSemantique c) { return fiche(c) ? fiche(c)->libelle : ""; }
std::string messageClasseAbsente(ClasseSemantique c) { return fiche(c) ? fiche(c)->absente : ""; }

// Index 0 serves both Ciel and the values out of range, so the returned list doesn't tell them
// apart.
const std::vector<int>& categoriesDeClasse(ClasseSemantique c) {
    const int i = int(c);
    return listesCategories()[i >= 1 && i < kNombreClassesSemantiques ? std::size_t(i) : 0];
}

// *classe is written on a match alone and may be null. For example 155 is found in the list at
// index 2 and gives Eau.
bool classeDeCategorie(int categorie, ClasseSemantique* classe) {
    for (int i = 0; i < kNombreClassesSemantiques; ++i) {
        const auto& l = listesCategories()[std::size_t(i)];
        if (std::find(l.begin(), l.end(), categorie) != l.end()) {
            if (classe) *classe = ClasseSemantique(i);
            return true;
        }
    }
    return false;
}

const std::vector<ClasseSemantique>& classesExposees() {
    static const std::vector<ClasseSemantique> c = {ClasseSemantique::Ciel, ClasseSemantique::Vegetation};
    return c;
}

std::string messageModelePaysageAbsent() {
    return "Le modèle de sélection des éléments du paysage n'est pas installé. Installez-le depuis le menu de ce "
           "bouton, une fois (160 Mo).";
}

bool AnalyseSemantique::valide() const {
    if (largeur < 1 || hauteur < 1 || largeurMasques < 1 || hauteurMasques < 1) return false;
    // Widened before the multiplication so that a large grid doesn't overflow int. A 256 x 192
    // grid asks for 49152 values from each class, detected or not.
    const std::size_t n = std::size_t(largeurMasques) * std::size_t(hauteurMasques);
    return std::all_of(probabilites.begin(), probabilites.end(), [n](const auto& p) { return p.size() == n; });
}

bool AnalyseSemantique::instancesValides() const {
    if (!valide() || logitsInstances.size() != instances.size()) return false;
    const std::size_t n = std::size_t(largeurMasques) * std::size_t(hauteurMasques);
    return std::all_of(logitsInstances.begin(), logitsInstances.end(), [n](const auto& l) { return l.size() == n; });
}

void ArretSemantique::demander() {
    // The flag is set before the lock is taken: a run registering later sees it and is refused,
    // one registered earlier is ended here. The callback runs with verrou_ held, so it must not
    // call enregistrerExecution() or retirerExecution() on this object, which would deadlock.
    demande_.store(true);
    std::lock_guard<std::mutex> l(verrou_);
    if (execution_) execution_();
}

bool ArretSemantique::enregistrerExecution(std::function<void()> terminer) {
    std::lock_guard<std::mutex> l(verrou_);
    if (demande_.load()) return false;
    execution_ = std::move(terminer);
    return true;
}

void ArretSemantique::retirerExecution() {
    // Waits for a callback in progress in demander(). Once this returns, that callback no longer
    // runs, and what it refers to can be released.
    std::lock_guard<std::mutex> l(verrou_);
    execution_ = nullptr;
}

namespace {

// The source indices an output index covers, [o·src/n, (o+1)·src/n), with
// their overlap lengths, flattened: output o has compte[o] entries from
// debut[o].
struct Recouvrements {
    std::vector<int> debut, compte, indice;
    std::vector<double> poids;
};

// With n = 2 and src = 5, output 0 covers [0, 2.5): indices 0, 1, 2 with weights 1, 1, 0.5. Output
// 1 takes the other half of index 2, then 3 and 4.
Recouvrements recouvrements(int n, int src) {
    Recouvrements r;
    r.debut.resize(std::size_t(n));
    r.compte.resize(std::size_t(n));
    for (int o = 0; o < n; ++o) {
        const double a = double(o) * src / n, b = double(o + 1) * src / n;
        r.debut[std::size_t(o)] = int(r.indice.size());
        for (int i = int(std::floor(a)); i < src && i < b; ++i) {
            const double p = std::min(b, double(i + 1)) - std::max(a, double(i));
            if (p > 0) {
                r.indice.push_back(i);
                r.poids.push_back(p);
            }
        }
        r.compte[std::size_t(o)] = int(r.indice.size()) - r.debut[std::size_t(o)];
    }
    return r;
}

// Output rows [debut, fin): the source rows weighted into one row in
// double (contiguous, so it vectorises), then each output column's overlap
// summed from it.
template <int Cm>
void reduire(const PlanF32& image, const Recouvrements& col, const Recouvrements& lig, PlanF32* sortie, int debut,
             int fin) {
    const int W = image.width, C = image.channels, w = sortie->width;
    // Allocated in each call, so bands running at the same time don't share the accumulator.
    std::vector<double> somme(std::size_t(W) * Cm);
    for (int y = debut; y < fin; ++y) {
        std::fill(somme.begin(), somme.end(), 0.0);
        double poidsLignes = 0;
        const int d = lig.debut[std::size_t(y)], n = lig.compte[std::size_t(y)];
        for (int k = 0; k < n; ++k) {
            const float* ligne = image.data.data() + std::size_t(lig.indice[std::size_t(d + k)]) * W * C;
            const double p = lig.poids[std::size_t(d + k)];
            double* s = somme.data();
            // With C equal to Cm the row is one packed run of values. Otherwise the source steps
            // by C and the channels from Cm on are skipped.
            if (C == Cm) {
                const std::size_t m = std::size_t(W) * Cm;
                for (std::size_t i = 0; i < m; ++i) s[i] += p * double(ligne[i]);
            } else {
                for (int i = 0; i < W; ++i)
                    for (int c = 0; c < Cm; ++c) s[std::size_t(i) * Cm + c] += p * double(ligne[std::size_t(i) * C + c]);
            }
            poidsLignes += p;
        }
        float* o = sortie->data.data() + std::size_t(y) * w * C;
        for (int x = 0; x < w; ++x) {
            double t[Cm] = {}, poidsColonnes = 0;
            const int dc = col.debut[std::size_t(x)], nc = col.compte[std::size_t(x)];
            for (int k = 0; k < nc; ++k) {
                const double p = col.poids[std::size_t(dc + k)];
                const double* v = somme.data() + std::size_t(col.indice[std::size_t(dc + k)]) * Cm;
                for (int c = 0; c < Cm; ++c) t[c] += p * v[c];
                poidsColonnes += p;
            }
            // Dividing by the weights really summed keeps a uniform image uniform despite rounding
            // in the overlaps.
            const double poids = poidsLignes * poidsColonnes;
            if (poids > 0)
                for (int c = 0; c < Cm; ++c) o[std::size_t(x) * C + c] = float(t[c] / poids);
        }
    }
}

}  // namespace

PlanF32 reduireAuGrandCote(const PlanF32& image, int cote) {
    // The size test matters because reduire() walks the data by raw pointer, trusting width,
    // height and channels.
    if (image.width < 1 || image.height < 1 || image.channels < 1 || cote < 1 ||
        image.data.size() != std::size_t(image.width) * std::size_t(image.height) * std::size_t(image.channels))
        return {};
    const int W = image.width, H = image.height, C = image.channels;
    const int L = std::max(W, H);
    if (L <= cote) return image;
    const double s = double(cote) / double(L);
    // 4000 x 3000 with cote 1024 gives s = 0.256, hence 1024 x 768. The floor of 1 serves very
    // thin images: 5000 x 1 would round to a height of 0.
    const int w = std::max(1, int(std::round(s * W)));
    const int h = std::max(1, int(std::round(s * H)));
    PlanF32 sortie{w, h, C, std::vector<float>(std::size_t(w) * std::size_t(h) * std::size_t(C), 0.0f)};
    // Separable: the weights are the products of the overlaps in x and y,
    // as in the two-dimensional mean. Bands of output rows run in parallel.
    const Recouvrements colonnes = recouvrements(w, W), lignes = recouvrements(h, H);
    parBandes(h, 32, [&](int debut, int fin) {
        // Turns the run-time channel count into the template argument, so the inner loops have a
        // fixed length. Channels past the fourth keep the 0 that sortie was filled with.
        switch (std::min(C, 4)) {
        case 1: reduire<1>(image, colonnes, lignes, &sortie, debut, fin); break;
        case 2: reduire<2>(image, colonnes, lignes, &sortie, debut, fin); break;
        case 3: reduire<3>(image, colonnes, lignes, &sortie, debut, fin); break;
        default: reduire<4>(image, colonnes, lignes, &sortie, debut, fin); break;
        }
    });
    return sortie;
}

bool SegmenteurSemantique::analyser(const PlanF32&, AnalyseSemantique* analyse, ArretSemantique*, std::atomic<int>*,
                                    std::string* erreur) {
    if (analyse) *analyse = AnalyseSemantique{};
    if (erreur) *erreur = messageModelePaysageAbsent();
    return false;
}

}  // namespace vantorel::ai
