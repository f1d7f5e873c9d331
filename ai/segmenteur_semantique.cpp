#include "ai/segmenteur_semantique.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace vantorel::ai {
namespace {

struct FicheClasse {
    const char* cle;
    const char* libelle;
    const char* absente;
};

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

const std::vector<int>& categoriesDeClasse(ClasseSemantique c) {
    const int i = int(c);
    return listesCategories()[i >= 1 && i < kNombreClassesSemantiques ? std::size_t(i) : 0];
}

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
    const std::size_t n = std::size_t(largeurMasques) * std::size_t(hauteurMasques);
    return std::all_of(probabilites.begin(), probabilites.end(), [n](const auto& p) { return p.size() == n; });
}

bool AnalyseSemantique::instancesValides() const {
    if (!valide() || logitsInstances.size() != instances.size()) return false;
    const std::size_t n = std::size_t(largeurMasques) * std::size_t(hauteurMasques);
    return std::all_of(logitsInstances.begin(), logitsInstances.end(), [n](const auto& l) { return l.size() == n; });
}

void ArretSemantique::demander() {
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

// One source row summed over each output column's overlap, Cm channels.
template <int Cm>
void sommerLigne(const float* ligne, int C, const Recouvrements& col, int w, double* sortie) {
    for (int x = 0; x < w; ++x) {
        double s[Cm] = {};
        const int d = col.debut[std::size_t(x)], n = col.compte[std::size_t(x)];
        for (int k = 0; k < n; ++k) {
            const double p = col.poids[std::size_t(d + k)];
            const float* v = ligne + std::size_t(col.indice[std::size_t(d + k)]) * C;
            for (int c = 0; c < Cm; ++c) s[c] += p * v[c];
        }
        for (int c = 0; c < Cm; ++c) sortie[std::size_t(x) * Cm + c] = s[c];
    }
}

template <int Cm>
void reduire(const PlanF32& image, const Recouvrements& col, const Recouvrements& lig, PlanF32* sortie) {
    const int W = image.width, C = image.channels, w = sortie->width, h = sortie->height;
    std::vector<double> ligne(std::size_t(w) * Cm), somme(std::size_t(w) * Cm);
    std::vector<double> poidsColonnes(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) {
        double t = 0;
        for (int k = 0; k < col.compte[std::size_t(x)]; ++k) t += col.poids[std::size_t(col.debut[std::size_t(x)] + k)];
        poidsColonnes[std::size_t(x)] = t;
    }
    int derniere = -1;  // the source row held in `ligne`
    for (int y = 0; y < h; ++y) {
        std::fill(somme.begin(), somme.end(), 0.0);
        double poidsLignes = 0;
        const int d = lig.debut[std::size_t(y)], n = lig.compte[std::size_t(y)];
        for (int k = 0; k < n; ++k) {
            const int j = lig.indice[std::size_t(d + k)];
            const double p = lig.poids[std::size_t(d + k)];
            if (j != derniere) {
                sommerLigne<Cm>(image.data.data() + std::size_t(j) * W * C, C, col, w, ligne.data());
                derniere = j;
            }
            for (std::size_t i = 0; i < somme.size(); ++i) somme[i] += p * ligne[i];
            poidsLignes += p;
        }
        float* o = sortie->data.data() + std::size_t(y) * w * C;
        for (int x = 0; x < w; ++x) {
            const double poids = poidsLignes * poidsColonnes[std::size_t(x)];
            if (poids > 0)
                for (int c = 0; c < Cm; ++c) o[std::size_t(x) * C + c] = float(somme[std::size_t(x) * Cm + c] / poids);
        }
    }
}

}  // namespace

PlanF32 reduireAuGrandCote(const PlanF32& image, int cote) {
    if (image.width < 1 || image.height < 1 || image.channels < 1 || cote < 1 ||
        image.data.size() != std::size_t(image.width) * std::size_t(image.height) * std::size_t(image.channels))
        return {};
    const int W = image.width, H = image.height, C = image.channels;
    const int L = std::max(W, H);
    if (L <= cote) return image;
    const double s = double(cote) / double(L);
    const int w = std::max(1, int(std::round(s * W)));
    const int h = std::max(1, int(std::round(s * H)));
    PlanF32 sortie{w, h, C, std::vector<float>(std::size_t(w) * std::size_t(h) * std::size_t(C), 0.0f)};
    // Separable: each source row summed over the output columns, then the
    // rows weighted into each output row; the weights are the products of
    // the overlaps in x and y, as in the two-dimensional mean.
    const Recouvrements colonnes = recouvrements(w, W), lignes = recouvrements(h, H);
    switch (std::min(C, 4)) {
    case 1: reduire<1>(image, colonnes, lignes, &sortie); break;
    case 2: reduire<2>(image, colonnes, lignes, &sortie); break;
    case 3: reduire<3>(image, colonnes, lignes, &sortie); break;
    default: reduire<4>(image, colonnes, lignes, &sortie); break;
    }
    return sortie;
}

void remplirAnalyseSemantique(const float* logits, const float* masques, int requetes, int largeurMasques,
                              int hauteurMasques, int largeur, int hauteur, AnalyseSemantique* analyse) {
    if (analyse == nullptr) return;
    const double duree = analyse->dureeMs;
    *analyse = AnalyseSemantique{};
    analyse->dureeMs = duree;
    constexpr int kClasses = 251, kRien = 250;
    struct Detection {
        int requete, categorie, classe;  // classe -1: in no scene class
        float p;
    };
    std::vector<Detection> gardees;
    for (int q = 0; q < requetes; ++q) {
        const float* l = logits + std::size_t(q) * kClasses;
        int c = 0;
        for (int i = 1; i < kClasses; ++i)
            if (l[i] > l[c]) c = i;
        if (c == kRien) continue;
        const double m = l[c];
        double somme = 0;
        for (int i = 0; i < kClasses; ++i) somme += std::exp(double(l[i]) - m);
        const float p = float(std::exp(double(l[c]) - m) / somme);
        if (!(p > 0.85f)) continue;
        ClasseSemantique classe{};
        gardees.push_back({q, c, classeDeCategorie(c, &classe) ? int(classe) : -1, p});
    }
    const std::size_t K = std::size_t(largeurMasques) * std::size_t(hauteurMasques);
    analyse->largeur = largeur, analyse->hauteur = hauteur;
    analyse->largeurMasques = largeurMasques, analyse->hauteurMasques = hauteurMasques;
    analyse->nombreDetections = int32_t(gardees.size());
    for (auto& p : analyse->probabilites) p.assign(K, 0.0f);
    analyse->segments.assign(K, int16_t(-1));
    for (const Detection& d : gardees) {
        analyse->instances.push_back({d.categorie, d.p});
        const float* l = masques + std::size_t(d.requete) * K;
        analyse->logitsInstances.emplace_back(l, l + K);
        if (d.classe >= 0) {
            float& s = analyse->scores[std::size_t(d.classe)];
            s = std::max(s, d.p);
        }
    }
    if (gardees.empty()) return;
    // Detection by detection over the grid: the largest logit (and 0), the
    // winner, then the softmax's denominator and each class's share.
    std::vector<float> maxi(K, 0.0f), meilleur(K, -std::numeric_limits<float>::infinity());
    std::vector<int16_t> gagnant(K, int16_t(-1));
    for (const Detection& d : gardees) {
        const float* l = analyse->logitsInstances[std::size_t(&d - gardees.data())].data();
        for (std::size_t k = 0; k < K; ++k) {
            maxi[k] = std::max(maxi[k], l[k]);
            if (l[k] > meilleur[k]) meilleur[k] = l[k], gagnant[k] = int16_t(d.categorie);
        }
    }
    std::vector<double> denominateur(K);
    for (std::size_t k = 0; k < K; ++k) {
        const double fond = std::exp(-double(maxi[k]));
        denominateur[k] = fond;
        // The winner's weight is e^0 = 1 when its logit is the maximum.
        if (maxi[k] > 0.0f && 1.0 > fond) analyse->segments[k] = gagnant[k];
    }
    for (const Detection& d : gardees) {
        const float* l = analyse->logitsInstances[std::size_t(&d - gardees.data())].data();
        for (std::size_t k = 0; k < K; ++k) denominateur[k] += std::exp(double(l[k]) - maxi[k]);
    }
    for (const Detection& d : gardees) {
        if (d.classe < 0) continue;
        const float* l = analyse->logitsInstances[std::size_t(&d - gardees.data())].data();
        float* p = analyse->probabilites[std::size_t(d.classe)].data();
        for (std::size_t k = 0; k < K; ++k) p[k] += std::exp(double(l[k]) - maxi[k]) / denominateur[k];
    }
}

bool SegmenteurSemantique::analyser(const PlanF32&, AnalyseSemantique* analyse, ArretSemantique*, std::atomic<int>*,
                                    std::string* erreur) {
    if (analyse) *analyse = AnalyseSemantique{};
    if (erreur) *erreur = messageModelePaysageAbsent();
    return false;
}

}  // namespace vantorel::ai
