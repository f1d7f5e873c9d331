#include "ai/runtime/outil_selection.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <mutex>

#include "ai/empreintes.h"
#include "ai/runtime/restauration.h"
#include "ai/runtime/session.h"

#ifndef ARL_EMPREINTE_SELECTION_ENCODEUR
#define ARL_EMPREINTE_SELECTION_ENCODEUR ""
#endif
#ifndef ARL_EMPREINTE_SELECTION_DECODEUR
#define ARL_EMPREINTE_SELECTION_DECODEUR ""
#endif

// The row loops are built twice on x86-64 (AVX2 and FMA, and the baseline);
// not under ThreadSanitizer, whose run-time is not ready when the loader
// picks the variant.
#if (defined(__x86_64__) || defined(_M_X64)) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define ARL_SELECTION_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define ARL_SELECTION_CLONES
#endif

namespace vantorel::ai {
namespace {

constexpr ModelId kModeleEncodeurSelection = 3;
constexpr ModelId kModeleDecodeurSelection = 4;
constexpr std::size_t kPixelsMasqueSelection = std::size_t(kCoteMasqueSelection) * kCoteMasqueSelection;

bool echecOutilSelection(std::string* erreur, std::string message) {
    if (erreur) *erreur = std::move(message);
    return false;
}

bool planRgb(const PlanF32& p) {
    return p.width > 0 && p.height > 0 && p.channels == 3 &&
           p.data.size() == std::size_t(p.width) * std::size_t(p.height) * 3;
}

// Bilinear taps of one axis: for output index i of n over a source of m,
// the source position (i + 0.5) * m / n - 0.5 clamped to [0, m - 1], its
// integer part, the next index (clamped) and the fraction.
struct Prises {
    std::vector<int32_t> bas, haut;
    std::vector<float> fraction;
};

Prises prisesBilineaires(int n, int m) {
    Prises p;
    p.bas.resize(std::size_t(n));
    p.haut.resize(std::size_t(n));
    p.fraction.resize(std::size_t(n));
    const double echelle = double(m) / double(n);
    for (int i = 0; i < n; ++i) {
        const double s = std::clamp((i + 0.5) * echelle - 0.5, 0.0, double(m - 1));
        const int r = int(s);
        p.bas[std::size_t(i)] = r;
        p.haut[std::size_t(i)] = std::min(r + 1, m - 1);
        p.fraction[std::size_t(i)] = float(s - r);
    }
    return p;
}

// a + f * (b - a) over a row.
ARL_SELECTION_CLONES void melangerLignes(const float* __restrict a, const float* __restrict b, float f,
                                         float* __restrict d, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) d[i] = a[i] + f * (b[i] - a[i]);
}

// e^x by range reduction to [-ln2/2, ln2/2] and a degree-6 Taylor form
// (relative error below 2e-7), x clamped to [-87, 88]: written without
// branches so that the loops around it vectorise.
inline float expPolynome(float x) {
    x = x < -87.0f ? -87.0f : (x > 88.0f ? 88.0f : x);
    const float n = (x * 1.44269504088896341f + 12582912.0f) - 12582912.0f;
    const float r = (x - n * 0.693145751953125f) - n * 1.42860682030941723e-6f;
    const float p =
        1.0f + r * (1.0f + r * (0.5f + r * (1.0f / 6 + r * (1.0f / 24 + r * (1.0f / 120 + r * (1.0f / 720))))));
    return p * std::bit_cast<float>((int32_t(n) + 127) << 23);
}

// One output row of the mask: the logits of one interpolated source row
// (256 values), sampled along x at the output's centres. Each run of output
// pixels between two logit centres is a contiguous lerp on fraction[].
ARL_SELECTION_CLONES void ligneDeMasque(const float* __restrict v, const float* __restrict fraction,
                                        const int32_t* __restrict debutCellule, float* __restrict d) {
    for (int k = 0; k < kCoteMasqueSelection; ++k) {
        const float a = v[k];
        const float e = v[std::min(k + 1, kCoteMasqueSelection - 1)] - a;
        for (int32_t x = debutCellule[k]; x < debutCellule[k + 1]; ++x) {
            const float l = a + fraction[x] * e;
            d[x] = 1.0f / (1.0f + expPolynome(-l));
        }
    }
}

std::mutex& verrouEmpreintes() {
    static std::mutex m;
    return m;
}
EmpreintesSelection& empreintesCourantes() {
    static EmpreintesSelection e{ARL_EMPREINTE_SELECTION_ENCODEUR, ARL_EMPREINTE_SELECTION_DECODEUR};
    return e;
}

// The graph of one model, accepted when its memoised digest is its
// reference, then opened: CPU-served CoreML request, one thread, no ML
// program, no fast specialisation, all compute units.
std::unique_ptr<Session> chargerGrapheSelection(const std::string& chemin, const std::string& reference,
                                                std::string* erreur) {
    std::string message;
    const std::string digest = empreinteMemorisee(chemin, &message);
    if (digest.empty() || reference.size() != 64 || digest != reference) {
        echecOutilSelection(erreur, messageModeleSelectionRefuse(chemin));
        return nullptr;
    }
    return Session::charger(chemin, Backend::CoreMl, erreur, 1, false, false, "ALL", {});
}

}  // namespace

bool entreeEncodeurSelection(const PlanF32& image, TensorF32* entree, std::string* erreur) {
    if (!planRgb(image)) return echecOutilSelection(erreur, "image source incoherente (RGB attendu)");
    constexpr int n = kCoteEncodeurSelection;
    constexpr float moyennes[3] = {0.485f, 0.456f, 0.406f};
    constexpr float ecarts[3] = {0.229f, 0.224f, 0.225f};
    const int w = image.width, h = image.height;
    const Prises lignes = prisesBilineaires(n, h), colonnes = prisesBilineaires(n, w);
    entree->forme = {1, 3, n, n};
    entree->valeurs.resize(std::size_t(3) * n * n);
    const std::size_t plan = std::size_t(n) * n;
    float* sortie = entree->valeurs.data();
    const std::size_t largeurLigne = std::size_t(w) * 3;
    std::vector<float> ligne(largeurLigne);
    // Per column: the two source offsets and the fraction, premultiplied for
    // the three channels.
    std::vector<int32_t> c0(colonnes.bas.size()), c1(colonnes.bas.size());
    for (int j = 0; j < n; ++j) {
        c0[std::size_t(j)] = colonnes.bas[std::size_t(j)] * 3;
        c1[std::size_t(j)] = colonnes.haut[std::size_t(j)] * 3;
    }
    float echelle[3], decalage[3];
    for (int c = 0; c < 3; ++c) {
        echelle[c] = 1.0f / ecarts[c];
        decalage[c] = -moyennes[c] / ecarts[c];
    }
    for (int i = 0; i < n; ++i) {
        const float* a = image.data.data() + std::size_t(lignes.bas[std::size_t(i)]) * largeurLigne;
        const float* b = image.data.data() + std::size_t(lignes.haut[std::size_t(i)]) * largeurLigne;
        melangerLignes(a, b, lignes.fraction[std::size_t(i)], ligne.data(), largeurLigne);
        float* r = sortie + std::size_t(i) * n;
        float* g = r + plan;
        float* bl = g + plan;
        for (int j = 0; j < n; ++j) {
            const float* p = ligne.data() + c0[std::size_t(j)];
            const float* q = ligne.data() + c1[std::size_t(j)];
            const float f = colonnes.fraction[std::size_t(j)];
            r[j] = (p[0] + f * (q[0] - p[0])) * echelle[0] + decalage[0];
            g[j] = (p[1] + f * (q[1] - p[1])) * echelle[1] + decalage[1];
            bl[j] = (p[2] + f * (q[2] - p[2])) * echelle[2] + decalage[2];
        }
    }
    return true;
}

void masqueDepuisLogits(const float* logits, int largeur, int hauteur, PlanF32* masque) {
    constexpr int m = kCoteMasqueSelection;
    masque->width = largeur;
    masque->height = hauteur;
    masque->channels = 1;
    masque->data.resize(std::size_t(largeur) * std::size_t(hauteur));
    if (largeur <= 0 || hauteur <= 0) return;
    const Prises lignes = prisesBilineaires(hauteur, m), colonnes = prisesBilineaires(largeur, m);
    // The first output column of each logit cell; the columns clamped to the
    // first centre belong to cell 0 with fraction 0.
    std::vector<int32_t> debutCellule(std::size_t(m) + 1, largeur);
    for (int x = largeur - 1; x >= 0; --x) debutCellule[std::size_t(colonnes.bas[std::size_t(x)])] = x;
    for (int k = m - 1; k >= 0; --k)
        debutCellule[std::size_t(k)] = std::min(debutCellule[std::size_t(k)], debutCellule[std::size_t(k) + 1]);
    std::vector<float> v(kCoteMasqueSelection);
    for (int y = 0; y < hauteur; ++y) {
        const float* a = logits + std::size_t(lignes.bas[std::size_t(y)]) * m;
        const float* b = logits + std::size_t(lignes.haut[std::size_t(y)]) * m;
        melangerLignes(a, b, lignes.fraction[std::size_t(y)], v.data(), std::size_t(m));
        ligneDeMasque(v.data(), colonnes.fraction.data(), debutCellule.data(),
                      masque->data.data() + std::size_t(y) * std::size_t(largeur));
    }
}

EmpreintesSelection empreintesSelection() {
    std::lock_guard<std::mutex> l(verrouEmpreintes());
    return empreintesCourantes();
}

void poserEmpreintesSelection(const EmpreintesSelection& empreintes) {
    std::lock_guard<std::mutex> l(verrouEmpreintes());
    empreintesCourantes() = empreintes;
}

std::string messageModeleSelectionRefuse(const std::string& chemin) {
    return "Le modele de selection automatique est refuse (empreinte inattendue pour " + chemin +
           "). Reinstallez-le depuis les preferences.";
}

struct SegmenteurOnnx::Prive {
    std::unique_ptr<Session> encodeur;
    std::unique_ptr<Session> decodeur;
};

SegmenteurOnnx::SegmenteurOnnx() : p_(std::make_unique<Prive>()) {}
SegmenteurOnnx::~SegmenteurOnnx() = default;

std::unique_ptr<SegmenteurOnnx> SegmenteurOnnx::creer(const ModelStore& store, std::string* erreur) {
    if (!store.present(kModeleEncodeurSelection) || !store.present(kModeleDecodeurSelection)) {
        echecOutilSelection(erreur, messageModeleSelectionAbsent());
        return nullptr;
    }
    const EmpreintesSelection references = empreintesSelection();
    std::unique_ptr<SegmenteurOnnx> s(new SegmenteurOnnx());
    s->p_->encodeur = chargerGrapheSelection(store.chemin(kModeleEncodeurSelection), references.encodeur, erreur);
    if (!s->p_->encodeur) return nullptr;
    s->p_->decodeur = chargerGrapheSelection(store.chemin(kModeleDecodeurSelection), references.decodeur, erreur);
    if (!s->p_->decodeur) return nullptr;
    return s;
}

std::unique_ptr<ImageEncodee> SegmenteurOnnx::encoder(const PlanF32& image, std::string* erreur) {
    std::vector<TensorF32> entrees(1);
    if (!entreeEncodeurSelection(image, &entrees[0], erreur)) return nullptr;
    std::vector<TensorF32> sorties;
    if (!p_->encodeur->executerMulti(entrees, &sorties, erreur)) return nullptr;
    if (sorties.size() != 3) {
        echecOutilSelection(erreur, "l'encodeur a rendu " + std::to_string(sorties.size()) +
                                        " sorties, 3 etaient attendues");
        return nullptr;
    }
    // The decoder takes the third output first, then the first and second.
    std::vector<TensorF32> gardes;
    gardes.reserve(3);
    gardes.push_back(std::move(sorties[2]));
    gardes.push_back(std::move(sorties[0]));
    gardes.push_back(std::move(sorties[1]));
    return std::make_unique<ImageEncodee>(image.width, image.height, std::move(gardes));
}

bool SegmenteurOnnx::segmenter(const ImageEncodee& image, const std::vector<PointDeSelection>& points,
                               MasqueSelection* sortie, std::string* erreur) {
    if (sortie == nullptr) return echecOutilSelection(erreur, "sortie nulle");
    if (!verifierPrompts(points, erreur)) return false;
    const std::vector<PointDeSelection> ordonnes = ordonnerPourSam(points);
    const std::vector<TensorF32>& encodage = image.tenseurs();
    if (encodage.size() != 3 || image.largeurOrigine() <= 0 || image.hauteurOrigine() <= 0)
        return echecOutilSelection(erreur, "l'encodage de l'image est vide");
    const int64_t n = int64_t(ordonnes.size());
    const float w = image.largeurOrigine() < 2 ? 1.0f : float(image.largeurOrigine());
    const float h = image.hauteurOrigine() < 2 ? 1.0f : float(image.hauteurOrigine());
    std::vector<TensorF32> entrees(7);
    for (std::size_t k = 0; k < 3; ++k) entrees[k] = encodage[k];
    entrees[3].forme = {1, n, 2};
    entrees[4].forme = {1, n};
    for (const PointDeSelection& p : ordonnes) {
        entrees[3].valeurs.push_back(p.x * float(kCoteEncodeurSelection) / w);
        entrees[3].valeurs.push_back(p.y * float(kCoteEncodeurSelection) / h);
        entrees[4].valeurs.push_back(p.genre == 2 ? 2.0f : p.genre == 3 ? 3.0f : p.inclus ? 1.0f : 0.0f);
    }
    entrees[5].forme = {1, 1, kCoteMasqueSelection, kCoteMasqueSelection};
    entrees[5].valeurs.assign(kPixelsMasqueSelection, 0.0f);
    entrees[6].forme = {1};
    entrees[6].valeurs = {0.0f};
    std::vector<TensorF32> sorties;
    if (!p_->decodeur->executerMulti(entrees, &sorties, erreur)) return false;
    if (sorties.size() != 2)
        return echecOutilSelection(erreur, "le decodeur a rendu " + std::to_string(sorties.size()) +
                                               " sorties, 2 etaient attendues");
    const std::vector<float>& masques = sorties[0].valeurs;
    const std::vector<float>& scores = sorties[1].valeurs;
    const int k = int(masques.size() / kPixelsMasqueSelection);
    if (k < 1) return echecOutilSelection(erreur, "le decodeur n'a rendu aucun masque exploitable");
    const int choisi = choisirProposition(masques, k, kPixelsMasqueSelection, scores, int(n));
    const float score = std::size_t(choisi) < scores.size() ? scores[std::size_t(choisi)] : 0.0f;
    masqueDepuisLogits(masques.data() + std::size_t(choisi) * kPixelsMasqueSelection, image.largeurOrigine(),
                       image.hauteurOrigine(), &sortie->masque);
    sortie->score = std::isnan(score) ? 0.0f : std::clamp(score, 0.0f, 1.0f);
    return true;
}

std::shared_ptr<Segmenteur> FabriqueOutilsOnnx::segmenteur(const ModelStore& store, std::string* erreur,
                                                        const std::atomic<bool>* annule) {
    if (annule != nullptr && annule->load()) return nullptr;
    return SegmenteurOnnx::creer(store, erreur);
}

}  // namespace vantorel::ai
