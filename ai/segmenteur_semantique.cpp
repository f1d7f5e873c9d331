#include "ai/segmenteur_semantique.h"

#include <emmintrin.h>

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

// 2^(j/64) for j = 0..63.
const double* puissancesDeDeux() {
    static const std::array<double, 64> t = [] {
        std::array<double, 64> v{};
        for (int j = 0; j < 64; ++j) v[std::size_t(j)] = std::exp2(j / 64.0);
        return v;
    }();
    return t.data();
}

// e^x for two arguments at most 0, within 1e-13 relative: x = (64 e + j)
// ln 2 / 64 + r with |r| <= ln 2 / 128, so e^x = 2^e 2^(j/64) e^r, e^r by its
// Taylor series to r^4; 0 below -708. e^0 is exactly 1.
inline __m128d expNegatif(__m128d x, const double* table) {
    const __m128d borne = _mm_set1_pd(-708.0);
    const __m128d dessous = _mm_cmplt_pd(x, borne);
    x = _mm_max_pd(x, borne);
    const __m128d decalage = _mm_set1_pd(6755399441055744.0);  // 1.5 x 2^52: rounds to an integer
    const __m128d t = _mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(92.332482616893656768)), decalage);
    const __m128d n = _mm_sub_pd(t, decalage);
    const __m128d r = _mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(n, _mm_set1_pd(6.93147180369123816490e-01 / 64))),
                                 _mm_mul_pd(n, _mm_set1_pd(1.90821492927058770002e-10 / 64)));
    __m128d p = _mm_add_pd(_mm_mul_pd(r, _mm_set1_pd(1.0 / 24)), _mm_set1_pd(1.0 / 6));
    p = _mm_add_pd(_mm_mul_pd(p, r), _mm_set1_pd(0.5));
    p = _mm_add_pd(_mm_mul_pd(p, r), _mm_set1_pd(1.0));
    p = _mm_add_pd(_mm_mul_pd(p, r), _mm_set1_pd(1.0));
    // n is at least -65371: biased by 2048 x 64 it is positive, so the
    // logical shift gives e + 2048.
    const __m128i biais = _mm_add_epi64(_mm_sub_epi64(_mm_castpd_si128(t), _mm_castpd_si128(decalage)),
                                        _mm_set1_epi64x(131072));
    const __m128i j = _mm_and_si128(biais, _mm_set1_epi64x(63));
    const __m128d deux = _mm_castsi128_pd(_mm_slli_epi64(_mm_sub_epi64(_mm_srli_epi64(biais, 6), _mm_set1_epi64x(1025)), 52));
    const __m128d fraction = _mm_set_pd(table[_mm_cvtsi128_si32(_mm_srli_si128(j, 8))], table[_mm_cvtsi128_si32(j)]);
    return _mm_andnot_pd(dessous, _mm_mul_pd(_mm_mul_pd(p, fraction), deux));
}

// Two floats widened.
inline __m128d deuxFlottants(const float* v) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v))));
}

}  // namespace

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

// Output rows [debut, fin): the source rows weighted into one row in
// double (contiguous, so it vectorises), then each output column's overlap
// summed from it.
template <int Cm>
void reduire(const PlanF32& image, const Recouvrements& col, const Recouvrements& lig, PlanF32* sortie, int debut,
             int fin) {
    const int W = image.width, C = image.channels, w = sortie->width;
    std::vector<double> somme(std::size_t(W) * Cm);
    for (int y = debut; y < fin; ++y) {
        std::fill(somme.begin(), somme.end(), 0.0);
        double poidsLignes = 0;
        const int d = lig.debut[std::size_t(y)], n = lig.compte[std::size_t(y)];
        for (int k = 0; k < n; ++k) {
            const float* ligne = image.data.data() + std::size_t(lig.indice[std::size_t(d + k)]) * W * C;
            const double p = lig.poids[std::size_t(d + k)];
            double* s = somme.data();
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
            const double poids = poidsLignes * poidsColonnes;
            if (poids > 0)
                for (int c = 0; c < Cm; ++c) o[std::size_t(x) * C + c] = float(t[c] / poids);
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
    // Separable: the weights are the products of the overlaps in x and y,
    // as in the two-dimensional mean. Bands of output rows run in parallel.
    const Recouvrements colonnes = recouvrements(w, W), lignes = recouvrements(h, H);
    parBandes(h, 32, [&](int debut, int fin) {
        switch (std::min(C, 4)) {
        case 1: reduire<1>(image, colonnes, lignes, &sortie, debut, fin); break;
        case 2: reduire<2>(image, colonnes, lignes, &sortie, debut, fin); break;
        case 3: reduire<3>(image, colonnes, lignes, &sortie, debut, fin); break;
        default: reduire<4>(image, colonnes, lignes, &sortie, debut, fin); break;
        }
    });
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
    // Detection by detection over bands of the grid: the largest logit (and
    // 0), the winner, then the softmax's denominator and each class's share.
    // The weights e^(l - M) come two at a time from expNegatif.
    std::vector<float> maxi(K, 0.0f), meilleur(K, -std::numeric_limits<float>::infinity());
    std::vector<int16_t> gagnant(K, int16_t(-1));
    std::vector<double> denominateur(K + 1);
    const std::size_t D = gardees.size();
    const double* table = puissancesDeDeux();
    std::array<std::vector<double>, kNombreClassesSemantiques> sommesClasses;
    for (const Detection& d : gardees)
        if (d.classe >= 0) sommesClasses[std::size_t(d.classe)].assign(K + 1, 0.0);
    parBandes(int(K), 4096, [&](int debutBande, int finBande) {
        const std::size_t b0 = std::size_t(debutBande), b1 = std::size_t(finBande);
        for (std::size_t d = 0; d < D; ++d) {
            const float* l = analyse->logitsInstances[d].data();
            const int16_t c = int16_t(gardees[d].categorie);
            for (std::size_t k = b0; k < b1; ++k) {
                const float v = l[k];
                const bool plus = v > meilleur[k];
                maxi[k] = std::max(maxi[k], v);
                meilleur[k] = plus ? v : meilleur[k];
                gagnant[k] = plus ? c : gagnant[k];
            }
        }
        for (std::size_t k = b0; k < b1; ++k) {
            const double fond = std::exp(-double(maxi[k]));
            denominateur[k] = fond;
            // The winner's weight is e^0 = 1 when its logit is the maximum.
            if (maxi[k] > 0.0f && 1.0 > fond) analyse->segments[k] = gagnant[k];
        }
        // Pairs of pixels; an odd last one is read beside a copy of itself.
        const auto paire = [&](const float* l, std::size_t k, float* duo, float* duoMax) -> const float* {
            if (k + 1 < b1) return l + k;
            duo[0] = duo[1] = l[k];
            duoMax[0] = duoMax[1] = maxi[k];
            return duo;
        };
        // Each class's weights summed beside the denominator, then divided once.
        for (std::size_t d = 0; d < D; ++d) {
            const float* l = analyse->logitsInstances[d].data();
            double* classe = gardees[d].classe >= 0 ? sommesClasses[std::size_t(gardees[d].classe)].data() : nullptr;
            for (std::size_t k = b0; k < b1; k += 2) {
                float duo[2], duoMax[2];
                const float* v = paire(l, k, duo, duoMax);
                const float* m = v == duo ? duoMax : maxi.data() + k;
                const __m128d e = expNegatif(_mm_sub_pd(deuxFlottants(v), deuxFlottants(m)), table);
                if (k + 1 < b1) {
                    _mm_storeu_pd(denominateur.data() + k, _mm_add_pd(_mm_loadu_pd(denominateur.data() + k), e));
                    if (classe != nullptr) _mm_storeu_pd(classe + k, _mm_add_pd(_mm_loadu_pd(classe + k), e));
                } else {
                    denominateur[k] += _mm_cvtsd_f64(e);
                    if (classe != nullptr) classe[k] += _mm_cvtsd_f64(e);
                }
            }
        }
        for (int c = 0; c < kNombreClassesSemantiques; ++c) {
            if (sommesClasses[std::size_t(c)].empty()) continue;
            const double* somme = sommesClasses[std::size_t(c)].data();
            float* p = analyse->probabilites[std::size_t(c)].data();
            for (std::size_t k = b0; k < b1; ++k) p[k] = float(somme[k] / denominateur[k]);
        }
    });
}

bool SegmenteurSemantique::analyser(const PlanF32&, AnalyseSemantique* analyse, ArretSemantique*, std::atomic<int>*,
                                    std::string* erreur) {
    if (analyse) *analyse = AnalyseSemantique{};
    if (erreur) *erreur = messageModelePaysageAbsent();
    return false;
}

}  // namespace vantorel::ai
