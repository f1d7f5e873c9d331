#include "engine/render/render_cache.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "engine/stages/camera_stages.h"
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
        it->image = image;
        it->etage = stage;
    }
    it->tampon = ++cache.horloge;
    while (!cache.noeuds.empty() && cache.octetsNoeuds() > cache.budgetOctets) {
        auto plusVieux = std::min_element(cache.noeuds.begin(), cache.noeuds.end(),
                                          [](const NoeudCache& x, const NoeudCache& y) { return x.tampon < y.tampon; });
        cache.noeuds.erase(plusVieux);
    }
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
