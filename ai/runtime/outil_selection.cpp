/*
 * Turns an image and a set of prompts into a soft mask through two graphs, an encoder and a
 * decoder. The encoder's result is kept with the source size, so further prompts on the same image
 * need only the decoder. Prompts are scaled into the encoder's square, one of the decoder's
 * proposals is chosen, and its logits are resampled to the source size. Both graphs open only if
 * their digests match references that live in process-wide state behind a mutex.
 */
#include "ai/runtime/outil_selection.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "ai/empreintes.h"
#include "ai/model_catalogue.h"
#include "ai/prises_bilineaires.h"
#include "ai/runtime/restauration.h"
#include "ai/runtime/session.h"
#include "ai/pages_fraiches.h"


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
// One mask is 65,536 values; this is also the stride from one proposal to the next in the
// decoder's output.
constexpr std::size_t kPixelsMasqueSelection = std::size_t(kCoteMasqueSelection) * kCoteMasqueSelection;

bool echecOutilSelection(std::string* erreur, std::string message) {
    if (erreur) *erreur = std::move(message);
    return false;
}

bool planRgb(const PlanF32& p) {
    return p.width > 0 && p.height > 0 && p.channels == 3 &&
           p.data.size() == std::size_t(p.width) * std::size_t(p.height) * 3;
}

using Prises = PrisesBilineaires<float>;
// Takes the output length first and the source length second. For each output position the result
// holds the lower and upper source index and the fraction between them.
Prises prisesBilineairesF(int n, int m) { return prisesBilineaires<float>(n, m); }

// a + f * (b - a) over a row.
ARL_SELECTION_CLONES void melangerLignes(const float* __restrict a, const float* __restrict b, float f,
                                         float* __restrict d, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) d[i] = a[i] + f * (b[i] - a[i]);
}

// e^x by range reduction to [-ln2/2, ln2/2] and a degree-6 Taylor form
// (relative error below 2e-7), x clamped to [-87, 88]: written without
// branches so that the loops around it vectorise.
inline float expPolynome(float x) {
    // The clamp keeps the exponent built below in range: at 88, n is 127 and the biased exponent
    // 254, the largest finite one; at -87, n is -126 and it is 1, the smallest normal one.
    x = std::min(std::max(x, -87.0f), 88.0f);
    // Floats near 1.5 * 2^23 are one unit apart, so adding the constant rounds to an integer and
    // subtracting it leaves that integer: for x = 1, 1.4427 becomes 1. Compiler options that
    // reassociate float sums would cancel the two constants and break this.
    const float n = (x * 1.44269504088896341f + 12582912.0f) - 12582912.0f;
    // ln 2 is subtracted in two parts. The first has few enough bits for its product with n to be
    // exact, and the second restores the remainder, so r keeps its precision.
    const float r = (x - n * 0.693145751953125f) - n * 1.42860682030941723e-6f;
    const float p =
        1.0f + r * (1.0f + r * (0.5f + r * (1.0f / 6 + r * (1.0f / 24 + r * (1.0f / 120 + r * (1.0f / 720))))));
    // Writes n straight into the exponent bits, which multiplies by 2^n. For x = 1, n is 1 and p
    // is about 1.35914, giving 2.71828.
    return p * std::bit_cast<float>((int32_t(n) + 127) << 23);
}

// The logistic over a row: 1 / (1 + e^-l) of the vertical lerp of two
// rows already sampled along x.
ARL_SELECTION_CLONES void ligneDeMasque(const float* __restrict a, const float* __restrict b, float f,
                                        float* __restrict d, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const float l = a[i] + f * (b[i] - a[i]);
        // A logit of 0 gives 0.5, and a large positive one tends to 1.
        d[i] = 1.0f / (1.0f + expPolynome(-l));
    }
}

// One row of logits (256 values) sampled at the output's column centres.
void ligneEchantillonnee(const float* v, const std::vector<int32_t>& bas, const std::vector<int32_t>& haut,
                         const std::vector<float>& fraction, float* d) {
    for (std::size_t x = 0; x < fraction.size(); ++x) {
        const float a = v[bas[x]];
        d[x] = a + fraction[x] * (v[haut[x]] - a);
    }
}

std::mutex& verrouEmpreintes() {
    // Built on first use, which the language makes safe across threads. Whoever touches
    // empreintesPosees must hold this lock, since that function returns a bare reference and does
    // not lock.
    static std::mutex m;
    return m;
}
// Set by poserEmpreintesSelection; else the catalogue's references.
std::optional<EmpreintesSelection>& empreintesPosees() {
    static std::optional<EmpreintesSelection> e;
    return e;
}
std::string empreinteDuCatalogue(ModelId id) {
    const ModelInfo* info = infoDuModele(id);
    // An unknown id gives an empty reference, which chargerGrapheSelection refuses.
    return info != nullptr ? info->empreinteGraphe : std::string();
}

// The graph of one model, accepted when its memoised digest is its
// reference, then opened: CPU-served CoreML request, one thread, no ML
// program, no fast specialisation, all compute units.
std::unique_ptr<Session> chargerGrapheSelection(const std::string& chemin, const std::string& reference,
                                                std::string* erreur) {
    std::string message;
    const std::string digest = empreinteMemorisee(chemin, &message);
    // The length test also refuses malformed references. The detail in message is dropped: a file
    // that cannot be hashed and one with another digest give the same refusal.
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
    const Prises lignes = prisesBilineairesF(n, h), colonnes = prisesBilineairesF(n, w);
    entree->forme = {1, 3, n, n};
    entree->valeurs.resize(std::size_t(3) * n * n);
    const std::size_t plan = std::size_t(n) * n;
    float* sortie = entree->valeurs.data();
    const std::size_t largeurLigne = std::size_t(w) * 3;
    // Holds one row at the source's width, already blended between two source rows; the columns
    // are then picked from it. One buffer serves all the output rows.
    std::vector<float> ligne(largeurLigne);
    // Per column: the two source offsets and the fraction, premultiplied for
    // the three channels.
    std::vector<int32_t> c0(colonnes.bas.size()), c1(colonnes.bas.size());
    for (int j = 0; j < n; ++j) {
        // Offsets count floats, not pixels: source column 5 starts at 15 in an interleaved RGB
        // row.
        c0[std::size_t(j)] = colonnes.bas[std::size_t(j)] * 3;
        c1[std::size_t(j)] = colonnes.haut[std::size_t(j)] * 3;
    }
    float echelle[3], decalage[3];
    for (int c = 0; c < 3; ++c) {
        // (v - mean) / deviation is rewritten as v * scale + offset, so the inner loop has no
        // division. A value equal to the mean still comes out as 0, within rounding.
        echelle[c] = 1.0f / ecarts[c];
        decalage[c] = -moyennes[c] / ecarts[c];
    }
    for (int i = 0; i < n; ++i) {
        const float* a = image.data.data() + std::size_t(lignes.bas[std::size_t(i)]) * largeurLigne;
        const float* b = image.data.data() + std::size_t(lignes.haut[std::size_t(i)]) * largeurLigne;
        melangerLignes(a, b, lignes.fraction[std::size_t(i)], ligne.data(), largeurLigne);
        // The three pointers address the same output row in three consecutive planes, each 1024 *
        // 1024 floats after the last.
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
    // A zero or negative side gives an empty plane, though width and height still record the
    // values passed in.
    const std::size_t n = largeur > 0 && hauteur > 0 ? std::size_t(largeur) * std::size_t(hauteur) : 0;
    // A plane reused at the same or a smaller size keeps its buffer and skips this. Otherwise the
    // old buffer is freed first, so that the two never coexist and reserve has no old values to
    // move. The pages must be asked for before resize, which writes to every one of them.
    if (masque->data.capacity() < n) {
        // A fresh plane: its pages are backed in one call rather than one
        // fault at a time (where refused, they fault in as usual).
        std::vector<float>().swap(masque->data);
        masque->data.reserve(n);
        pagesDAvance(masque->data.data(), n);
    }
    masque->data.resize(n);
    if (n == 0) return;
    const Prises lignes = prisesBilineairesF(hauteur, m), colonnes = prisesBilineairesF(largeur, m);
    // Separable: the two logit rows an output row needs are first sampled
    // along x (kept while the next output rows use them), then mixed and
    // passed through the logistic in one contiguous pass.
    const std::size_t w = std::size_t(largeur);
    std::vector<float> echantillons(2 * w);
    // The source row held by each slot, -1 while it is empty.
    int rang[2] = {-1, -1};
    auto rangee = [&](int r) -> const float* {
        for (int k = 0; k < 2; ++k)
            if (rang[k] == r) return echantillons.data() + std::size_t(k) * w;
        // An empty slot is taken first, then the one with the lower row. With rows 3 and 4 held,
        // an output row needing 4 and 5 finds 4 and overwrites 3.
        const int k = rang[0] == -1 ? 0 : (rang[1] == -1 ? 1 : (rang[0] < rang[1] ? 0 : 1));
        rang[k] = r;
        float* d = echantillons.data() + std::size_t(k) * w;
        ligneEchantillonnee(logits + std::size_t(r) * m, colonnes.bas, colonnes.haut, colonnes.fraction, d);
        return d;
    };
    for (int y = 0; y < hauteur; ++y) {
        const int r0 = lignes.bas[std::size_t(y)], r1 = lignes.haut[std::size_t(y)];
        // Rows come in increasing order: fetching r1 evicts the older slot,
        // never r0's.
        const float* a = rangee(r0);
        // The pointer a stays valid across this call because the buffer is never resized. At the
        // edges r0 and r1 can be the same row, and both pointers then name one slot.
        const float* b = rangee(r1);
        ligneDeMasque(a, b, lignes.fraction[std::size_t(y)], masque->data.data() + std::size_t(y) * w, w);
    }
}

EmpreintesSelection empreintesSelection() {
    std::lock_guard<std::mutex> l(verrouEmpreintes());
    // The pair is returned by value under the lock, so a caller keeps a consistent copy whatever
    // is set afterwards.
    if (empreintesPosees()) return *empreintesPosees();
    return {empreinteDuCatalogue(kModeleEncodeurSelection), empreinteDuCatalogue(kModeleDecodeurSelection)};
}

void poserEmpreintesSelection(const EmpreintesSelection& empreintes) {
    std::lock_guard<std::mutex> l(verrouEmpreintes());
    empreintesPosees() = empreintes;
}

void oublierEmpreintesSelection() {
    std::lock_guard<std::mutex> l(verrouEmpreintes());
    empreintesPosees().reset();
}

std::string messageModeleSelectionRefuse(const std::string& chemin) {
    return "Le modele de selection automatique est refuse (empreinte inattendue pour " + chemin +
           "). Reinstallez-le depuis les preferences.";
}

// Defined here so that the header needs no session type; the constructor and destructor are in
// this file because they need the complete struct.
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
    // Both references are read in one call, so a concurrent change cannot pair an old encoder
    // digest with a new decoder one.
    const EmpreintesSelection references = empreintesSelection();
    // The constructor is private, which rules out make_unique. If either graph fails below, s
    // releases whatever was already opened.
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
    // The count is checked before indexing, as the reordering below reads outputs 0 to 2.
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
    // The source size travels with the tensors: segmenter needs it to scale the prompts and to
    // size the mask.
    return std::make_unique<ImageEncodee>(image.width, image.height, std::move(gardes));
}

// Reads the encoding without changing it and keeps nothing between calls. sortie is written only
// once every check has passed, so a failure leaves the caller's previous mask intact.
bool SegmenteurOnnx::segmenter(const ImageEncodee& image, const std::vector<PointDeSelection>& points,
                               MasqueSelection* sortie, std::string* erreur) {
    if (sortie == nullptr) return echecOutilSelection(erreur, "sortie nulle");
    if (!verifierPrompts(points, erreur)) return false;
    const std::vector<PointDeSelection> ordonnes = ordonnerPourSam(points);
    const std::vector<TensorF32>& encodage = image.tenseurs();
    if (encodage.size() != 3 || image.largeurOrigine() <= 0 || image.hauteurOrigine() <= 0)
        return echecOutilSelection(erreur, "l'encodage de l'image est vide");
    // Counted after ordering, since it is the ordered list that fills the tensors and their shapes
    // must agree with it.
    const int64_t n = int64_t(ordonnes.size());
    const float w = image.largeurOrigine() < 2 ? 1.0f : float(image.largeurOrigine());
    const float h = image.hauteurOrigine() < 2 ? 1.0f : float(image.hauteurOrigine());
    // The three encoder outputs are lent, not copied (16 MB per click).
    std::vector<TensorF32> entrees(7);
    entrees[3].forme = {1, n, 2};
    entrees[4].forme = {1, n};
    for (const PointDeSelection& p : ordonnes) {
        // Each axis has its own scale, matching the stretched encoder input: in a 2048 x 512
        // image, the point (500, 100) becomes (250, 200).
        entrees[3].valeurs.push_back(p.x * float(kCoteEncodeurSelection) / w);
        entrees[3].valeurs.push_back(p.y * float(kCoteEncodeurSelection) / h);
        // Kinds 2 and 3 pass through as labels whatever inclus says; for other kinds it decides
        // between 1 and 0.
        entrees[4].valeurs.push_back(p.genre == 2 ? 2.0f : p.genre == 3 ? 3.0f : p.inclus ? 1.0f : 0.0f);
    }
    entrees[5].forme = {1, 1, kCoteMasqueSelection, kCoteMasqueSelection};
    // This tensor and the next are the same at each call, so nothing from an earlier mask is
    // carried into this one.
    entrees[5].valeurs.assign(kPixelsMasqueSelection, 0.0f);
    entrees[6].forme = {1};
    entrees[6].valeurs = {0.0f};
    std::vector<TensorF32> sorties;
    // The order is the decoder's input order. Slots 0 to 2 of entrees stay empty, as the
    // encoding's tensors are pointed to directly and must outlive the run.
    const std::vector<const TensorF32*> pretes = {&encodage[0], &encodage[1], &encodage[2], &entrees[3],
                                                  &entrees[4],  &entrees[5],  &entrees[6]};
    if (!p_->decodeur->executerMulti(pretes, &sorties, erreur)) return false;
    if (sorties.size() != 2)
        return echecOutilSelection(erreur, "le decodeur a rendu " + std::to_string(sorties.size()) +
                                               " sorties, 2 etaient attendues");
    const std::vector<float>& masques = sorties[0].valeurs;
    const std::vector<float>& scores = sorties[1].valeurs;
    // Whole masks only: 196,608 values make 3 proposals, and fewer than 65,536 make none, which is
    // refused.
    const int k = int(masques.size() / kPixelsMasqueSelection);
    if (k < 1) return echecOutilSelection(erreur, "le decodeur n'a rendu aucun masque exploitable");
    const int choisi = choisirProposition(masques, k, kPixelsMasqueSelection, scores, int(n));
    // A score list shorter than the proposals gives 0 instead of a read past its end.
    const float score = std::size_t(choisi) < scores.size() ? scores[std::size_t(choisi)] : 0.0f;
    masqueDepuisLogits(masques.data() + std::size_t(choisi) * kPixelsMasqueSelection, image.largeurOrigine(),
                       image.hauteurOrigine(), &sortie->masque);
    // NaN is tested first because clamp would let it through: its comparisons are all false.
    sortie->score = std::isnan(score) ? 0.0f : std::clamp(score, 0.0f, 1.0f);
    return true;
}

std::shared_ptr<Segmenteur> FabriqueOutilsOnnx::segmenteur(const ModelStore& store, std::string* erreur,
                                                        const std::atomic<bool>* annule) {
    // Checked once before the digests and loads, which then run to their end; a cancel returns
    // null with no message.
    if (annule != nullptr && annule->load()) return nullptr;
    return SegmenteurOnnx::creer(store, erreur);
}

}  // namespace vantorel::ai
