#include "engine/render/render_cache.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/compute/compute_backend.h"
#include "engine/compute/row_pool.h"
#include "engine/looks/look_prepare.h"
#include "engine/ops/camera/camera_rendering_validation.h"
#include "engine/stages/camera_stages.h"
#include "engine/render/passes_lignes.h"
#include "engine/render/pipeline.h"
#include "engine/render/stages.h"

namespace vantorel::engine {

namespace {

constexpr int kCacheFin = kNombreEtages;

// The first stage that reads the photo's ISO: a snapshot taken after it
// serves that ISO alone.
int cachePremierEtageIso() {
    for (int s = 0; s < kNombreEtages; ++s)
        if (descripteurEtage(s).litIso) return s;
    return kNombreEtages;
}

// The node of `stage` refreshed unless still valid, `poser` putting the
// picture into its image; then stamped, and the oldest nodes dropped while
// over the budget.
template <class Poser>
void enregistrerNoeudPar(RenderCache& cache, int stage, const DevelopParams& params, float iso, const Poser& poser) {
    auto it = std::find_if(cache.noeuds.begin(), cache.noeuds.end(),
                           [&](const NoeudCache& n) { return n.etage == stage; });
    if (it == cache.noeuds.end() || !noeudValide(*it, params, iso)) {
        if (it == cache.noeuds.end()) {
            cache.noeuds.emplace_back();
            it = cache.noeuds.end() - 1;
        }
        it->etage = -1;
        it->reglages = params;
        it->iso = iso;
        poser(it->image);
        it->etage = stage;
    }
    it->tampon = ++cache.horloge;
    while (!cache.noeuds.empty() && cache.octetsNoeuds() > cache.budgetOctets) {
        auto plusVieux = std::min_element(cache.noeuds.begin(), cache.noeuds.end(),
                                          [](const NoeudCache& x, const NoeudCache& y) { return x.tampon < y.tampon; });
        cache.noeuds.erase(plusVieux);
    }
}

// enregistrerNoeud, the node refreshed by swapping blocks with `image`
// instead of copying it: `image` is left with the node's former block (its
// pixels unspecified, possibly empty), for a caller that writes every pixel
// of it before reading any.
void enregistrerNoeudEchange(RenderCache& cache, int stage, ImageF32& image, const DevelopParams& params, float iso) {
    enregistrerNoeudPar(cache, stage, params, iso, [&](ImageF32& noeud) { std::swap(noeud, image); });
}

// The stages [debut, kNombreEtages) of a run as passes over a row, in order:
// false when one runs on the whole image only. *fin gets the stage after
// the last that has a pass (debut when none). Throws what the stages'
// preparations throw.
bool passesEnLignes(const ContexteRendu& contexte, PrimairesSortie primaries, float iso, int debut, int width,
                    int height, std::vector<PasseLigne>& passes, int* fin) {
    *fin = debut;
    for (int s = debut; s < kNombreEtages; ++s) {
        const FormeEtage forme = formeEtage(s, contexte, primaries, iso, false, width, height, passes);
        if (forme == FormeEtage::Image) return false;
        if (forme == FormeEtage::Lignes) *fin = s + 1;
    }
    return true;
}

// A resumed render in one pass over the rows: each row of the snapshot
// copied into the working image, taken through the passes, then quantised
// into out. False (out untouched) when the run does not qualify: a stage
// without a row form, a GPU backend, a snapshot to record in front of a
// stage that changes the image. Throws RowsCancelled on a cancellation and
// what the preparations throw.
bool rendreEnLignes(RenderCache& cache, const NoeudCache& reprise, const PlanRendu& run, RenderOutput& out) {
    const compute::Backend* backend = computeBackend();
    if (backend != nullptr && backend->kind() != 0) return false;
    if (run.neural || reprise.image.empty()) return false;
    // A profile that does not prepare: the stage loop reports it.
    if (run.contexte.traits.boitier && !ops::validerRenduBoitier(run.contexte.effective->cameraProfile, nullptr))
        return false;
    std::vector<PasseLigne> passes;
    int fin = run.firstStage;
    if (!passesEnLignes(run.contexte, run.primaries, run.iso, run.firstStage, reprise.image.width,
                        reprise.image.height, passes, &fin))
        return false;
    for (int i = 0; i < run.snapshotCount; ++i)
        if (run.snapshotStages[i] < fin) return false;

    const ImageF32& depart = reprise.image;
    if (cache.image.width != depart.width || cache.image.height != depart.height ||
        cache.image.data.size() != depart.data.size())
        cache.image = ImageF32::sansZeros(depart.width, depart.height);
    const std::size_t w = static_cast<std::size_t>(depart.width);
    RenderOutput rendu;
    {
        const image_detail::SansZeros sansZeros;  // every byte is written below
        rendu.rgb.resize(3 * w * static_cast<std::size_t>(depart.height));
    }
    rendu.width = depart.width;
    rendu.height = depart.height;
    {
        const ScopedRowCancel sondage(run.cancel);
        parallelForRows(depart.height, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                float* ligne = cache.image.row(y);
                std::memcpy(ligne, depart.row(y), 3 * w * sizeof(float));
                for (const PasseLigne& passe : passes) passe(ligne, y, w);
                quantifierLigne8(ligne, rendu.rgb.data() + 3 * w * static_cast<std::size_t>(y), 3 * w);
            }
        });
    }
    if (cancelRequested(run.cancel)) throw RowsCancelled();
    // Every stage from `fin` on leaves the image as it is: each snapshot is
    // the result. All but the last are copies; the last takes the block.
    for (int i = 0; i < run.snapshotCount; ++i) {
        if (i + 1 < run.snapshotCount)
            enregistrerNoeud(cache, run.snapshotStages[i], cache.image, *run.contexte.params, run.iso);
        else
            enregistrerNoeudEchange(cache, run.snapshotStages[i], cache.image, *run.contexte.params, run.iso);
    }
    out = std::move(rendu);
    return true;
}

}  // namespace

void RenderCache::clear() {
    valide = false;
    image = ImageF32();
    signature = 0;
    noeuds.clear();
    noeuds.shrink_to_fit();
    cleLook.clear();
    horloge = 0;
}

uint64_t RenderCache::octetsNoeuds() const {
    uint64_t total = 0;
    for (const NoeudCache& n : noeuds) total += uint64_t(n.image.data.size()) * sizeof(float);
    return total;
}

int premierEtageAffecte(const DevelopParams& a, const DevelopParams& b) {
    for (int s = 0; s < kNombreEtages; ++s)
        if (descripteurEtage(s).differe(a, b)) return s;
    return kCacheFin;
}

bool noeudValide(const NoeudCache& node, const DevelopParams& params, float iso) {
    if (node.etage < 0) return false;
    // The source's conversion to the working space reads the version too.
    if (ops::versionRendue(node.reglages) != ops::versionRendue(params)) return false;
    static const int premierIso = cachePremierEtageIso();
    if (node.etage > premierIso && node.iso != iso) return false;
    return premierEtageAffecte(node.reglages, params) >= node.etage;
}

void enregistrerNoeud(RenderCache& cache, int stage, const ImageF32& image, const DevelopParams& params, float iso) {
    enregistrerNoeudPar(cache, stage, params, iso, [&](ImageF32& noeud) { noeud = image; });
}

std::string cleLookPrepare(const looks::LookPrepare& record) {
    std::string cle = record.reglagesSource.profilLookId;
    cle += '\x1f';
    cle += record.cleRessources;
    cle += '\x1f';
    cle += std::to_string(record.generation);
    cle += record.profil != nullptr ? "\x1f" "donnees" : "";
    return cle;
}

RenderOutput renderCached(const ImageBuffer& source, const DevelopParams& params, RenderCache& cache,
                          unsigned long long signature, const CancelToken* cancel, float iso,
                          const looks::ContexteBancRgb* bench, const looks::LookPrepare* prepared) {
    return renderCachedImpose(source, params, cache, signature, cancel, iso, bench, prepared, nullptr);
}

RenderOutput renderCachedImpose(const ImageBuffer& source, const DevelopParams& params, RenderCache& cache,
                                unsigned long long signature, const CancelToken* cancel, float iso,
                                const looks::ContexteBancRgb* bench, const looks::LookPrepare* prepared,
                                const ContexteTuile* imposedTone) {
    if (!sourceRenduValide(source, params)) return {};
    ContexteRendu contexte;
    std::string message;
    if (!contexteLookRendu(params, PrimairesSortie::Srgb, bench, prepared, contexte, message)) {
        cache.clear();
        RenderOutput refus;
        refus.error = std::move(message);
        return refus;
    }

    // A new look, or the same settings bound to other restored resources
    // (their colour tables and maps feed the stages): nothing carries over.
    const std::string cle = cleLookPrepare(*contexte.look);
    if (cle != cache.cleLook || (cache.valide && cache.derniersReglages.catalogResources != params.catalogResources)) {
        cache.clear();
        cache.cleLook = cle;
    }
    if (!(cache.valide && cache.signature == signature)) {
        cache.noeuds.clear();
        cache.valide = false;
    }

    // Resume point: the valid node of the largest stage, the first of equals.
    NoeudCache* reprise = nullptr;
    for (NoeudCache& n : cache.noeuds)
        if (noeudValide(n, params, iso) && (reprise == nullptr || n.etage > reprise->etage)) reprise = &n;
    const int f = reprise != nullptr ? reprise->etage : 0;
    const int g = cache.valide ? premierEtageAffecte(cache.derniersReglages, params) : 0;

    int etages[3];
    int nombre = 0;
    if (g > f && g != kCacheFin) etages[nombre++] = g;
    if (f <= static_cast<int>(Etage::TextureClarte) && g != static_cast<int>(Etage::Masques))
        etages[nombre++] = static_cast<int>(Etage::Masques);
    if (reprise == nullptr) etages[nombre++] = 0;

    if (reprise != nullptr) ++cache.succes; else ++cache.rates;
    if (timingActif())
        std::fprintf(stderr, "[ARL_TIMING] cache_noeud %s reprise=%s noeuds=%zu mem=%.0f Mo hits=%llu rates=%llu\n",
                     reprise != nullptr ? "hit " : "miss", reprise != nullptr ? nomEtage(f) : "debut",
                     cache.noeuds.size(), static_cast<double>(cache.octetsNoeuds()) / 1048576.0,
                     static_cast<unsigned long long>(cache.succes), static_cast<unsigned long long>(cache.rates));

    bool ok = false;
    message.clear();
    PlanRendu run{.contexte = contexte, .cancel = cancel, .iso = iso, .cache = &cache, .snapshotStages = etages,
                  .snapshotCount = nombre, .imposedTone = imposedTone};
    run.endStage = kCacheFin;
    // What the camera-rendering stages throw is the render's failure.
    try {
        if (reprise != nullptr) {
            run.firstStage = f;
            reprise->tampon = ++cache.horloge;
            RenderOutput sortie;
            const auto t0 = std::chrono::steady_clock::now();
            bool fait = false;
            try {
                fait = rendreEnLignes(cache, *reprise, run, sortie);
            } catch (const RowsCancelled&) {
                cache.clear();
                return {};
            }
            if (fait) {
                ++cache.enLignes;
                if (timingActif())
                    std::fprintf(stderr, "[ARL_TIMING] en_lignes %s..fin %8.1f ms (%dx%d)\n", nomEtage(f),
                                 std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(),
                                 sortie.width, sortie.height);
                cache.valide = true;
                cache.signature = signature;
                cache.derniersReglages = params;
                return sortie;
            }
        }
        if (reprise != nullptr) {
            // Copied before the run: recording snapshots may move the nodes.
            reprise->tampon = ++cache.horloge;
            cache.image = reprise->image;
            run.firstStage = f;
            ok = runStages(cache.image, run, &message);
        } else {
            cache.image = toFloat(source, params);
            if (cancelRequested(cancel)) return {};
            ok = runStages(cache.image, run, &message);
        }
    } catch (const std::runtime_error& e) {
        message = e.what();
        ok = false;
    }
    if (!ok) {
        cache.clear();
        RenderOutput echec;
        echec.error = std::move(message);
        return echec;
    }
    cache.valide = true;
    cache.signature = signature;
    cache.derniersReglages = params;
    return quantize(cache.image);
}

}  // namespace vantorel::engine
