#include "engine/render/render_cache.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "engine/ops/camera/adobe_standard.h"
#include "engine/ops/camera/fine_calibration.h"
#include "engine/render/pipeline.h"
#include "engine/render/stages.h"

namespace vantorel::engine {

namespace {

constexpr int kCacheFin = kNombreEtages;

// Versions above 13 render as 11 does; below 1 as 1.
int cacheVersionNormalisee(int rv) { return rv > 13 ? 11 : (rv < 1 ? 1 : rv); }

// The version the stages really run: version 12 falls to 9 without a usable
// profile or with the sigmoid tone mapper.
int cacheVersionEffective(const DevelopParams& p) {
    DevelopParams copie;
    return cacheVersionNormalisee(ops::paramsRenduEffectifs(p, copie).renderVersion);
}

// Stage 0 applies the profile's look table except at version 12 with the
// standard tone mapper, where the base rendering of stage 10 applies it.
bool cacheProfilAvecLook(const DevelopParams& p, int rvEffective) {
    return rvEffective != 12 || p.renderCurveMode != 0;
}

// A visible mask with opacity above 0 whose effect pred holds.
template <class Pred>
bool cacheMasqueActif(const DevelopParams& p, const Pred& pred) {
    return std::any_of(p.masks.begin(), p.masks.end(),
                       [&](const LocalMask& m) { return m.visible && m.opacity > 0 && pred(m.effets); });
}

bool cacheAtmosphereMasque(const LocalMask::Effets& e) { return e.atmosphere.densite > 0; }
bool cacheDeflouMasque(const LocalMask::Effets& e) { return e.deflou.actif && e.deflou.force > 0; }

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
    const int rva = cacheVersionEffective(a), rvb = cacheVersionEffective(b);
    if (rva != rvb) return 0;
    if (!(a.cameraProfile == b.cameraProfile)) {
        // A camera rendering changed only in what its tone and finishing read
        // keeps the work done before the base rendering.
        if (rva != 13 || !ops::renduBoitierDiffereSeulementEnAval(a.cameraProfile, b.cameraProfile)) return 0;
        DevelopParams memeProfil = b;
        memeProfil.cameraProfile = a.cameraProfile;
        return std::min(premierEtageAffecte(a, memeProfil), static_cast<int>(Etage::CourbeBase));
    }
    if (cacheProfilAvecLook(a, rva) != cacheProfilAvecLook(b, rvb)) return 0;
    if (!(a.lcc == b.lcc)) return 1;
    if (!(a.negative == b.negative)) return 2;
    if (a.temperature != b.temperature || a.tint != b.tint) return 3;
    if (!(a.lens == b.lens)) return 4;
    if (a.heals != b.heals) return 5;
    if (!(a.captureSharpen == b.captureSharpen) || a.captureSharpenRadius != b.captureSharpenRadius) return 6;
    if (a.exposure != b.exposure) return 7;
    const bool masques = a.masks != b.masks;
    if (a.profilLookId != b.profilLookId || a.profilLookIntensite != b.profilLookIntensite || a.dehaze != b.dehaze ||
        !(a.lumiereProfondeur == b.lumiereProfondeur) || !(a.atmosphere == b.atmosphere) || !(a.accent == b.accent))
        return 8;
    if (masques && (cacheMasqueActif(a, cacheAtmosphereMasque) || cacheMasqueActif(b, cacheAtmosphereMasque))) return 8;
    if (a.renderCurveMode != b.renderCurveMode || a.sigmoidContrast != b.sigmoidContrast ||
        a.sigmoidSkew != b.sigmoidSkew)
        return 9;
    if (!(a.detail == b.detail)) return 13;
    if (masques && (cacheMasqueActif(a, cacheDeflouMasque) || cacheMasqueActif(b, cacheDeflouMasque))) return 13;
    if (!(a.defringe == b.defringe)) return 14;
    if (a.contrast != b.contrast || a.highlights != b.highlights || a.shadows != b.shadows || a.whites != b.whites ||
        a.blacks != b.blacks)
        return 15;
    if (!(a.parametricCurve == b.parametricCurve) || a.master != b.master || a.red != b.red || a.green != b.green ||
        a.blue != b.blue)
        return 16;
    if (a.shadowTint != b.shadowTint || a.redHue != b.redHue || a.redSaturation != b.redSaturation ||
        a.greenHue != b.greenHue || a.greenSaturation != b.greenSaturation || a.blueHue != b.blueHue ||
        a.blueSaturation != b.blueSaturation)
        return 17;
    if (a.bwEnabled != b.bwEnabled || a.bwMix != b.bwMix || a.hsl != b.hsl || a.vibrance != b.vibrance ||
        a.saturation != b.saturation)
        return 18;
    if (a.targetedColors != b.targetedColors || a.targetedIsolation != b.targetedIsolation) return 19;
    if ((a.accent.intensite > 0 || b.accent.intensite > 0) &&
        (!(a.portrait.peau == b.portrait.peau) || !(a.paysage.masqueCiel == b.paysage.masqueCiel)))
        return 19;
    if (!(a.colorGrading == b.colorGrading) || !(a.splitToning == b.splitToning)) return 20;
    if (!(a.matchLook == b.matchLook)) return 21;
    if (!(a.filmSim == b.filmSim)) return 22;
    if (a.texture != b.texture || a.clarity != b.clarity) return 23;
    if (!(a.portrait == b.portrait) || !(a.relief == b.relief) || !(a.paysage == b.paysage) || masques) return 24;
    if (a.genFills != b.genFills) return 25;
    if (!(a.detourage == b.detourage) || !(a.flouObjectif == b.flouObjectif) || !(a.geometry == b.geometry)) return 26;
    if (!(a.halation == b.halation)) return 27;
    if (!(a.diffusion == b.diffusion)) return 28;
    if (!(a.grain == b.grain)) return 29;
    if (!(a.vignette == b.vignette)) return 30;
    return kCacheFin;
}

bool noeudValide(const NoeudCache& node, const DevelopParams& params, float iso) {
    if (node.etage < 0) return false;
    if (cacheVersionEffective(node.reglages) != cacheVersionEffective(params)) return false;
    // From stage 14 on the snapshot holds the detail stage, which reads the ISO.
    if (node.etage >= static_cast<int>(Etage::Defringe) && node.iso != iso) return false;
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
    looks::LookPrepare local;
    const looks::LookPrepare* record = nullptr;
    std::string message;
    if (!contexteLookRendu(params, PrimairesSortie::Srgb, bench, prepared, local, record, message)) {
        cache.clear();
        RenderOutput refus;
        refus.error = std::move(message);
        return refus;
    }

    // A new look, or the same settings bound to other restored resources
    // (their colour tables and maps feed the stages): nothing carries over.
    const std::string cle = cleLookPrepare(*record);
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
    // What the camera-rendering stages throw is the render's failure.
    try {
        if (reprise != nullptr) {
            // Copied before the run: recording snapshots may move the nodes.
            reprise->tampon = ++cache.horloge;
            cache.image = reprise->image;
            ok = runStages(cache.image, params, f, cancel, &cache, etages, nombre, PrimairesSortie::Srgb, iso,
                           kCacheFin, false, imposedTone, record, &message);
        } else {
            cache.image = toFloat(source, params);
            if (cancelRequested(cancel)) return {};
            ok = runStages(cache.image, params, 0, cancel, &cache, etages, nombre, PrimairesSortie::Srgb, iso,
                           kCacheFin, false, imposedTone, record, &message);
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
