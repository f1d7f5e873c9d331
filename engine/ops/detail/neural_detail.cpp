/*
 * Runs a denoising or a deblurring model over an RGB float image in place and blends the result
 * with the input by a percentage strength. Both public operations go through neuralAppliquer,
 * which looks in a one-entry cache per operation, runs the model on a miss, blends, then stores
 * the raw output. The cache holds the output before blending, so a new strength on the same pixels
 * costs only a blend. On failure the image is left untouched, the message goes to the caller and a
 * counter is raised.
 */
#include "engine/ops/detail/neural_detail.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "ai/image_tools.h"
#include "engine/compute/row_pool.h"

namespace vantorel::engine::ops {

namespace {

struct NeuralCache {
    std::mutex mutex;
    int32_t width = 0, height = 0;
    EmpreintesNeurales empreintes;
    std::string chemin;
    std::vector<float> sortie;

    // Call with mutex held. The size test on sortie guarantees that neuralMelanger can read one
    // cached value for each image sample.
    bool correspond(const ImageF32& img, const EmpreintesNeurales& e, const std::string& c) const {
        return width == img.width && height == img.height && empreintes.fnv == e.fnv &&
               empreintes.splitmix == e.splitmix && chemin == c && sortie.size() == img.data.size();
    }
    void vider() {
        std::lock_guard lock(mutex);
        width = height = 0;
        empreintes = {};
        chemin.clear();
        // Swapping with an empty vector gives the memory back, whereas clear() would keep the
        // capacity of a full image.
        std::vector<float>().swap(sortie);
    }
};

NeuralCache& neuralCacheDebruitage() {
    static NeuralCache c;
    return c;
}
NeuralCache& neuralCacheDeflou() {
    static NeuralCache c;
    return c;
}

std::atomic<uint64_t> gInferencesDebruitage{0};
std::atomic<uint64_t> gInferencesDeflou{0};
std::atomic<uint64_t> gEchecsDeflou{0};
// Per thread, so a caller can compare the count before and after its own call without seeing
// failures from other threads.
thread_local uint64_t tEchecsDebruitage = 0;

// traite must hold width * height * 3 tightly packed floats. Rows are independent, so they can be
// blended in parallel.
void neuralMelanger(ImageF32& image, const float* traite, float force) {
    const std::size_t ligne = std::size_t(image.width) * 3;
    const auto lignes = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* p = image.row(y);
            const float* t = traite + std::size_t(y) * ligne;
            for (std::size_t i = 0; i < ligne; ++i) p[i] = melangeEchantillonDebruite(p[i], t[i], force);
        }
    };
    parallelForRows(image.height, lignes);
}

bool neuralEchec(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

// The steps shared by both operations; `deflou` selects the deblur's model,
// counters and messages.
bool neuralAppliquer(ImageF32& image, bool actif, double forcePct, bool deflou, const CancelToken* annuler,
                     std::string* erreur) {
    // Written as !(x > 0) so that a NaN strength also counts as nothing to do, which is a success
    // and not a failure.
    if (!actif || !(forcePct > 0) || image.width <= 0 || image.height <= 0) return true;
    const auto echec = [&](const std::string& message) {
        if (deflou)
            gEchecsDeflou.fetch_add(1, std::memory_order_relaxed);
        else
            ++tEchecsDebruitage;
        return neuralEchec(erreur, message);
    };
    // A cancellation takes the failure path too: it returns false and raises the counter.
    if (cancelRequested(annuler)) return echec("traitement annule");
    const ai::ModelStore store(ai::ModelStore::racineParDefaut());
    const std::string chemin = deflou ? ai::cheminModeleDeflou(store) : store.chemin(ai::kModeleDebruitage);
    if (deflou && chemin.empty()) return echec(ai::messageModeleDeflouAbsent());
    // Taken before any blending, because the image is overwritten in place and the key must
    // describe the input.
    const EmpreintesNeurales cle = empreintesNeurales(image);
    // Percent to fraction, capped at the top: 40 gives 0.4 and 150 gives 1. The early return has
    // already excluded zero and below.
    const float force = static_cast<float>(std::min(forcePct, 100.0) / 100.0);
    NeuralCache& cache = deflou ? neuralCacheDeflou() : neuralCacheDebruitage();
    {
        std::lock_guard lock(cache.mutex);
        // A cached denoise result is used only while its model is present; otherwise the call goes
        // on to ai::restaurer. The deblur has already returned if its path was empty.
        const bool utilisable = deflou || (store.present(ai::kModeleDebruitage) && !chemin.empty());
        if (utilisable && cache.correspond(image, cle, chemin)) {
            neuralMelanger(image, cache.sortie.data(), force);
            return true;
        }
    }
    // A copy, since the blend still needs the original samples after the model has run. The cache
    // lock is not held during inference, so two threads missing together both run the model and
    // the last one to finish fills the cache.
    ai::PlanF32 entree{image.width, image.height, 3, std::vector<float>(image.data.begin(), image.data.end())};
    ai::PlanF32 sortie;
    std::string message;
    const bool ok = deflou ? ai::deflouter(store, entree, &sortie, &message, annuler)
                           : ai::restaurer(store, ai::kModeleDebruitage, entree, &sortie, &message, annuler);
    if (!ok) return echec(message);
    // Must precede the blend, which reads through a raw pointer with the image's own dimensions.
    if (sortie.width != image.width || sortie.height != image.height || sortie.channels != 3 ||
        sortie.data.size() != image.data.size())
        return echec(deflou ? "le défloutage a changé les dimensions de l'image"
                            : "le debruitage a change les dimensions de l'image");
    (deflou ? gInferencesDeflou : gInferencesDebruitage).fetch_add(1, std::memory_order_relaxed);
    // Blend first: the move into the cache below empties sortie.data.
    neuralMelanger(image, sortie.data.data(), force);
    std::lock_guard lock(cache.mutex);
    cache.width = image.width;
    cache.height = image.height;
    cache.empreintes = cle;
    cache.chemin = chemin;
    cache.sortie = std::move(sortie.data);
    return true;
}

}  // namespace

float melangeEchantillonDebruite(float brut, float traite, float force) {
    // A non-finite model value falls back to the input sample. Example: brut 0.4, traite 0.8,
    // force 0.5 gives 0.6; the result is then clamped to 0..1.
    const float v = std::isfinite(traite) ? brut + force * (traite - brut) : brut;
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;  // NaN gives 0
}

// Two different 64-bit hashes over the same samples, both compared on lookup, so a false hit needs
// both to collide at once. Each step depends on the previous state, so sample order matters.
EmpreintesNeurales empreintesNeurales(const ImageF32& image) {
    uint64_t fnv = 0x14650fb0739d0383ull, sm = 0x9e3779b97f4a7c15ull;
    const float* p = image.data.data();
    const std::size_t n = image.data.size();
    for (std::size_t i = 0; i < n; ++i) {
        uint32_t w;
        // Hashes the bit pattern, not the value: 0.0 and -0.0 give different keys, which at worst
        // costs another inference.
        std::memcpy(&w, p + i, 4);
        fnv = (fnv ^ w) * 0x100000001b3ull;
        sm = sm + 0x9e3779b97f4a7c15ull + w;
        uint64_t z = (sm ^ (sm >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        sm = z ^ (z >> 31);
    }
    return {fnv, sm};
}

bool applyDenoiseNeural(ImageF32& image, const DetailSettings& d, const CancelToken* annuler, std::string* erreur) {
    return neuralAppliquer(image, d.neuralNoise, d.neuralStrength, false, annuler, erreur);
}

bool applyDeblurNeural(ImageF32& image, const DetailSettings& d, const CancelToken* annuler, std::string* erreur) {
    return neuralAppliquer(image, d.neuralDeblur, d.neuralDeblurStrength, true, annuler, erreur);
}

bool modeleDebruitageDisponible() {
    return ai::ModelStore(ai::ModelStore::racineParDefaut()).present(ai::kModeleDebruitage);
}

bool modeleDeflouDisponible() { return ai::modeleDeflouPresent(ai::ModelStore(ai::ModelStore::racineParDefaut())); }

uint64_t inferencesDebruitage() { return gInferencesDebruitage.load(); }
uint64_t inferencesDeflou() { return gInferencesDeflou.load(); }
uint64_t echecsDeflou() { return gEchecsDeflou.load(); }
uint64_t echecsDebruitageSurCeFil() { return tEchecsDebruitage; }

void viderCacheDebruitage() { neuralCacheDebruitage().vider(); }
void viderCacheDeflou() { neuralCacheDeflou().vider(); }

}  // namespace vantorel::engine::ops
